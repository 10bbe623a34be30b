/*
 * Reads an INI file into m_lines, answers look-ups from those lines and writes them all back.
 * reload() finds the encoding and the line ending and keeps both for save(). Look-ups go through
 * findSection() and findKey(), which return line indexes or -1. setValue() and removeSection()
 * change m_lines only, so nothing reaches the disk before save().
 */
#include "platform/ini/IniFile.h"

#include "platform/fb/DatabaseError.h"
#include "platform/fb/Win1252.h"
#include "platform/files/WholeFile.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <limits>

namespace {

// Text after the closing bracket is ignored: "[ Main ] x" gives Main. Without that bracket the
// line is no header, and name stays untouched.
bool isSectionHeader(QStringView line, QString* name = nullptr)
{
    const QStringView t = line.trimmed();
    if (!t.startsWith(u'['))
        return false;
    const qsizetype close = t.indexOf(u']');
    if (close < 0)
        return false;
    if (name)
        *name = t.mid(1, close - 1).trimmed().toString();
    return true;
}

// A key line splits at its first '='; comment lines (';') carry no key.
bool splitKey(QStringView line, QStringView* key, QStringView* value)
{
    const QStringView t = line.trimmed();
    if (t.isEmpty() || t.startsWith(u';'))
        return false;
    // For "a = b=c" the key is a and the value is b=c.
    const qsizetype eq = t.indexOf(u'=');
    if (eq < 0)
        return false;
    *key = t.left(eq).trimmed();
    *value = t.mid(eq + 1).trimmed();
    return true;
}

struct Decoded {
    QString text;
    IniFile::Encoding encoding = IniFile::Encoding::Utf8;
    bool ok = true;
};

QString decodeStrictly(QStringConverter::Encoding encoding, QByteArrayView bytes, bool* ok)
{
    // Stateless makes a sequence cut off at the end an error instead of holding it back for a next
    // call.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    // The conversion runs when the result becomes a QString, so hasError() can be asked only after
    // this line.
    QString text = decoder(bytes);
    *ok = !decoder.hasError() && text.isValidUtf16();
    return text;
}

Decoded decode(const QByteArray& data)
{
    Decoded d;
    const QByteArrayView bytes(data);
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        d.encoding = IniFile::Encoding::Utf8WithBom;
        d.text = decodeStrictly(QStringConverter::Utf8, bytes.sliced(3), &d.ok);
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const bool little = bytes.front() == '\xFF';
        d.encoding = little ? IniFile::Encoding::Utf16LE : IniFile::Encoding::Utf16BE;
        d.text = decodeStrictly(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE, bytes.sliced(2), &d.ok);
        d.ok = d.ok && bytes.size() % 2 == 0;
    } else {
        // UTF-8 is tried before Windows-1252 because the latter accepts any bytes here. A lone
        // 0xF5 (õ) fails as UTF-8 and is then read as Windows-1252.
        d.text = decodeStrictly(QStringConverter::Utf8, bytes, &d.ok);
        if (!d.ok) {
            d.encoding = IniFile::Encoding::Windows1252;
            d.text = fb::win1252::decode(data);
            d.ok = true;
        }
    }
    // No text file holds a NUL: this is UTF-16 without its mark, or no text at all.
    d.ok = d.ok && !d.text.contains(QChar(0));
    return d;
}

QByteArray encode(const QString& text, IniFile::Encoding encoding)
{
    switch (encoding) {
    case IniFile::Encoding::Utf8WithBom:
        return "\xEF\xBB\xBF" + text.toUtf8();
    case IniFile::Encoding::Utf16LE:
        return "\xFF\xFE" + QStringEncoder(QStringConverter::Utf16LE)(text);
    case IniFile::Encoding::Utf16BE:
        return "\xFE\xFF" + QStringEncoder(QStringConverter::Utf16BE)(text);
    case IniFile::Encoding::Windows1252:
        try {
            return fb::win1252::encode(text);
        } catch (const fb::EncodingError&) {
            return text.toUtf8(); // read back as UTF-8, nothing lost
        }
    case IniFile::Encoding::Utf8:
        break;
    }
    return text.toUtf8();
}

QString unquote(QStringView v)
{
    // Only a matching pair is removed; the size check keeps a lone quote from counting as both
    // ends.
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        return v.mid(1, v.size() - 2).toString();
    return v.toString();
}

} // namespace

IniFile::IniFile(QString path)
    : m_path(std::move(path))
{
    reload();
}

void IniFile::reload()
{
    m_lines.clear();
    m_error.clear();
    m_encoding = Encoding::Utf8;
    QFile f(m_path);
    m_exists = f.exists();
    // A missing file is no error: m_error stays empty, so save() can create it.
    if (!m_exists)
        return;
    if (!f.open(QIODevice::ReadOnly)) {
        // A set m_error makes save() refuse, so a file that could not be read is not replaced by
        // an empty one.
        m_error = QStringLiteral("Seadistusfaili %1 ei saa lugeda.").arg(m_path);
        return;
    }
    const QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        m_error = QStringLiteral("Seadistusfaili %1 ei saa lugeda.").arg(m_path);
        return;
    }
    Decoded decoded = decode(data);
    if (!decoded.ok) {
        m_error = QStringLiteral("Seadistusfail %1 ei ole loetav tekst (UTF-8, UTF-16 ega Windows-1252).").arg(m_path);
        return;
    }
    m_encoding = decoded.encoding;
    QString& text = decoded.text;
    // One CRLF is enough: a file with mixed endings gets CRLF on every line at save().
    m_crlf = text.contains(QStringLiteral("\r\n"));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_lines = text.split(u'\n');
    // A final line break leaves an empty last piece: "a\nb\n" splits into a, b and an empty
    // string. save() ends each line itself, so keeping that piece would add a blank line to the
    // file.
    if (!m_lines.isEmpty() && m_lines.back().isEmpty())
        m_lines.removeLast();
}

int IniFile::findSection(QStringView section) const
{
    QString name;
    // With two sections of one name the first is used.
    for (int i = 0; i < m_lines.size(); ++i)
        if (isSectionHeader(m_lines[i], &name) && name.compare(section, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int IniFile::sectionEnd(int sectionLine) const
{
    int i = sectionLine + 1;
    while (i < m_lines.size() && !isSectionHeader(m_lines[i]))
        ++i;
    return i;
}

int IniFile::findKey(int sectionLine, QStringView key) const
{
    // Takes the -1 of findSection(), so callers can chain the two without a check.
    if (sectionLine < 0)
        return -1;
    const int end = sectionEnd(sectionLine);
    for (int i = sectionLine + 1; i < end; ++i) {
        QStringView k, v;
        if (splitKey(m_lines[i], &k, &v) && k.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool IniFile::contains(QStringView section, QStringView key) const
{
    return findKey(findSection(section), key) >= 0;
}

QString IniFile::value(QStringView section, QStringView key, const QString& defaultValue) const
{
    const int line = findKey(findSection(section), key);
    // The default stands in for a missing key only; "key=" gives an empty string.
    if (line < 0)
        return defaultValue;
    QStringView k, v;
    splitKey(m_lines[line], &k, &v);
    return unquote(v);
}

int IniFile::parseInt(QStringView text)
{
    const QStringView t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        negative = t[i++] == u'-';
    qint64 n = 0;
    // Reading stops at the first character that is no ASCII digit: "12px" gives 12, while "abc"
    // and an empty text give 0.
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i) {
        n = n * 10 + (t[i].unicode() - u'0');
        // Checked after each digit, so n cannot overflow. "-2147483648" also ends here and still
        // gets its exact value.
        if (n > std::numeric_limits<int>::max())
            return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    }
    return int(negative ? -n : n);
}

int IniFile::intValue(QStringView section, QStringView key, int defaultValue) const
{
    if (!contains(section, key))
        return defaultValue;
    return parseInt(value(section, key));
}

QStringList IniFile::keys(QStringView section) const
{
    QStringList out;
    const int s = findSection(section);
    if (s < 0)
        return out;
    const int end = sectionEnd(s);
    for (int i = s + 1; i < end; ++i) {
        QStringView k, v;
        if (splitKey(m_lines[i], &k, &v))
            out << k.toString();
    }
    return out;
}

void IniFile::setValue(QStringView section, QStringView key, const QString& value)
{
    const QString line = key.toString() + u'=' + value;
    int s = findSection(section);
    if (s < 0) {
        if (!m_lines.isEmpty() && !m_lines.back().trimmed().isEmpty())
            m_lines << QString();
        m_lines << u'[' + section.toString() + u']' << line;
        return;
    }
    const int k = findKey(s, key);
    if (k >= 0) {
        m_lines[k] = line;
        return;
    }
    // After the section's last non-blank line, so a blank separator stays in place.
    int at = sectionEnd(s);
    // With the header at 3, a key at 4, a blank at 5 and the next header at 6, the position goes
    // from 6 to 5 and the new line lands before the blank. In an empty section it stops right
    // below the header.
    while (at > s + 1 && m_lines[at - 1].trimmed().isEmpty())
        --at;
    m_lines.insert(at, line);
}

void IniFile::removeSection(QStringView section)
{
    const int s = findSection(section);
    if (s < 0)
        return;
    // Comments and blank lines up to the next header go with the section.
    m_lines.erase(m_lines.begin() + s, m_lines.begin() + sectionEnd(s));
}

bool IniFile::save() const
{
    if (!m_error.isEmpty())
        return false;
    QString text;
    for (const QString& l : m_lines)
        text += l + (m_crlf ? QStringLiteral("\r\n") : QStringLiteral("\n"));
    return writeWholeFile(m_path, encode(text, m_encoding)) == WholeFileResult::Written;
}
