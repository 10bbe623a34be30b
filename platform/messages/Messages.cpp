/*
 * Builds the text of a message and hands it to the presenter in force. ErrorBox and MsgBox format
 * their values through formatMessage() first; the finished text then goes to messagePresenter(),
 * which yields the installed presenter or a built-in console one. The presenter is one
 * process-wide pointer, so installing another redirects the messages of all callers from then on.
 */
#include "platform/messages/Messages.h"

#include "platform/text/Printable.h"

#include <QTextStream>

namespace {

MessagePresenter* g_presenter = nullptr;

// A number is taken as a code point, so 213 gives "Õ"; a type not listed gives the first character
// of its text, or nothing when that text is empty.
QString charOf(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QChar:
        return QString(v.toChar());
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        // A single byte from the program's own texts is a Windows-1252 character, as 'Õ' (0xD5).
        return QString(QChar(static_cast<unsigned char>(v.value<char>())));
    case QMetaType::Char32:
    case QMetaType::UInt:
    case QMetaType::Int: {
        const char32_t c = char32_t(v.toUInt());
        return QString::fromUcs4(&c, 1);
    }
    default:
        return v.toString().left(1);
    }
}

} // namespace

void ConsolePresenter::error(const QString& text)
{
    QTextStream(stderr) << withoutControls(text, true) << '\n';
}

int ConsolePresenter::ask(int style, const QString& text)
{
    QTextStream(stderr) << withoutControls(text, true) << '\n';
    // Declining answers Cancel to styles 1 and 3 and to unknown styles; agreeing answers Retry to
    // unknown ones.
    if (!m_agree)
        return style == 0 ? mrNo : style == 2 ? mrAbort : mrCancel;
    return style == 0 ? mrYes : style == 2 || style > 3 || style < 0 ? mrRetry : mrOk;
}

void ConsolePresenter::standardError(const QString& text)
{
    QTextStream(stderr) << withoutControls(standardErrorText(text), true) << '\n';
}

void setMessagePresenter(MessagePresenter* presenter)
{
    // The pointer is not owned: the presenter must stay alive while installed, and null brings the
    // console back.
    g_presenter = presenter;
}

MessagePresenter& messagePresenter()
{
    static ConsolePresenter console;
    return g_presenter ? *g_presenter : console;
}

QString formatMessage(const QString& format, const std::vector<QVariant>& values)
{
    QString out;
    out.reserve(format.size() + 32);
    size_t next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        // A per cent sign that ends the format, as in "100%", has no conversion and is written as
        // it stands.
        if (c != u'%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        const QChar conversion = format[i + 1];
        if (conversion == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        if (conversion != u's' && conversion != u'c' && conversion != u'd') {
            out += c; // not ours: shown as written
            continue;
        }
        ++i;
        if (next >= values.size())
            continue; // a missing value shows as nothing
        // Values are used up in order; "%%" and unknown conversions take none, and values left
        // over are ignored.
        const QVariant& v = values[next++];
        if (conversion == u'c')
            out += charOf(v);
        else if (conversion == u'd')
            out += QString::number(v.toLongLong());
        else // a name in a message stays on its line, in a box and on a terminal alike
            out += withoutControls(v.toString());
    }
    return out;
}

QString standardErrorText(const QString& text)
{
    // "Viga" becomes "Viga.", while "Viga!" stays, because "!" sorts before the full stop.
    if (!text.isEmpty() && text.back() > QChar(u'.'))
        return text + u'.';
    return text;
}

int msgBoxShow(int style, const QString& text)
{
    // Only the text is replaced; the presenter still gets the unknown style and picks the answer.
    if (style < 0 || style > 3)
        return messagePresenter().ask(style, QStringLiteral("Vale MsgBox-i stiil"));
    return messagePresenter().ask(style, text);
}

void showStandardError(const QString& text)
{
    messagePresenter().standardError(text);
}
