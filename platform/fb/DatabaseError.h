#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>
#include <utility>
#include <vector>

namespace fb {

// Base of every error the client layer raises; message() is the text shown to the user.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message);
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// A failure reported by Firebird. The message holds every line of the status vector.
class DatabaseError : public Error {
public:
    // arguments: the texts the status vector gives with each code (a file, a host), as pairs of
    // code and text; osError: the operating system's error number it gives (errno), 0 if none.
    DatabaseError(const QString& message, int sqlCode, const QString& sqlState, std::vector<long> gdsCodes,
                  std::vector<std::pair<long, QString>> arguments = {}, long osError = 0);

    int sqlCode() const { return m_sqlCode; }
    const QString& sqlState() const { return m_sqlState; }
    // The first error code of the status vector (an isc_* number), 0 when there is none.
    long errorCode() const { return m_gdsCodes.empty() ? 0 : m_gdsCodes.front(); }
    bool hasCode(long gdsCode) const;
    // The texts given with that code, in order.
    QStringList argumentsOf(long gdsCode) const;
    long osError() const { return m_osError; }
    // Another connection holds or has just written the same rows: a lock conflict, a deadlock,
    // an update conflict, or the same key stored by two at once.
    bool isConflict() const;
    // The server refused the user name or the password.
    bool isLoginRefused() const;
    // What happened in the program's words, for the user: the engine's own text is English.
    QString plainText() const;

private:
    QString connectionText() const;
    QString privilegeText() const;

    int m_sqlCode;
    QString m_sqlState;
    std::vector<long> m_gdsCodes;
    std::vector<std::pair<long, QString>> m_arguments;
    long m_osError;
};

// Text holding a character that the database's character set (Windows-1252) cannot store.
class EncodingError : public Error {
public:
    explicit EncodingError(char32_t character);
    char32_t character() const { return m_character; }

private:
    char32_t m_character;
};

// The program was asked to end while a job ran; the job's unit of work is rolled back.
class Interrupted : public Error {
public:
    Interrupted();
};

// Wrong use of the client layer by the program itself (unknown parameter, wrong column...).
class UsageError : public Error {
public:
    using Error::Error;
};

} // namespace fb
