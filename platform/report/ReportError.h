#pragma once

#include <QString>

#include <stdexcept>

namespace report {

// A template that cannot be printed: a bad expression or mask, an unknown column, a value that
// cannot be computed, a file that cannot be written. The text is for the user.
class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

} // namespace report
