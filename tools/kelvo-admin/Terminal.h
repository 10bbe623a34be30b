#pragma once
// Passwords asked on the terminal: never an argument, never echoed, never printed.

#include <QString>

namespace admin {

// Asks on the terminal with the echo off. Throws TerminalError when there is no terminal to ask
// on (standard input is a pipe or a file) or it cannot be read.
QString askSecret(const QString& prompt);

class TerminalError {
public:
    explicit TerminalError(QString reason)
        : m_reason(std::move(reason))
    {
    }
    const QString& reason() const { return m_reason; }

private:
    QString m_reason;
};

// A leading "--user NAME" (before the command) signs in as NAME with a password asked on the
// terminal; ISC_USER and ISC_PASSWORD otherwise. The name and password are handed to every
// connection of this process through the engine's own variables.
void signInFromArguments(QStringList& args);

} // namespace admin
