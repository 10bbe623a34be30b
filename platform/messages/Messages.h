#pragma once
// Messages and questions of the program: ErrorBox and MsgBox, shown through a replaceable
// presenter (message boxes in the program, a script in tests, the console in kelvo-admin).

#include <QString>
#include <QVariant>

#include <vector>

// Results of MsgBox, one per way of closing the box.
enum MsgResult { mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrYes = 6, mrNo = 7 };

class MessagePresenter {
public:
    virtual ~MessagePresenter() = default;
    // The error box: title "Error", one OK button.
    virtual void error(const QString& text) = 0;
    // The information box with the buttons of the style (0 Yes/No, 1 OK/Cancel, 2 Abort/Retry,
    // 3 OK); returns an MsgResult.
    virtual int ask(int style, const QString& text) = 0;
    // The standard box for an error no handler caught: title "Kelvo", error icon.
    virtual void standardError(const QString& text) = 0;
};

// Everything on stderr, for a program nobody watches: the default until the program installs its
// own (questions agreed to: Yes, OK, Retry), and the program's own once it is ending (questions
// declined: No, Cancel, Abort).
class ConsolePresenter : public MessagePresenter {
public:
    explicit ConsolePresenter(bool agree = true)
        : m_agree(agree)
    {
    }
    void error(const QString& text) override;
    int ask(int style, const QString& text) override;
    void standardError(const QString& text) override;

private:
    bool m_agree;
};

// The presenter in force; the program, tests and kelvo-admin each install their own.
void setMessagePresenter(MessagePresenter* presenter);
MessagePresenter& messagePresenter();

// printf-style formatting that cannot overrun anything: "%s" takes a text, "%c" one character,
// "%d" a whole number, "%%" a per cent sign; values are shown whole, whatever their length.
QString formatMessage(const QString& format, const std::vector<QVariant>& values);

// The text of the standard error box: a full stop is appended when the last character sorts
// after "." (so a text already ending in "." gets none).
QString standardErrorText(const QString& text);

template <class... Values>
void ErrorBox(const QString& format, const Values&... values)
{
    messagePresenter().error(formatMessage(format, {QVariant::fromValue(values)...}));
}

int msgBoxShow(int style, const QString& text);

template <class... Values>
int MsgBox(int style, const QString& format, const Values&... values)
{
    return msgBoxShow(style, formatMessage(format, {QVariant::fromValue(values)...}));
}

// Shows an error's own text unchanged: it is passed as a value, never as the format.
inline void ErrorBoxText(const QString& text)
{
    ErrorBox(QStringLiteral("%s"), text);
}

void showStandardError(const QString& text);
