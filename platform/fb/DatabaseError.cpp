/*
 * Builds the client layer's exceptions: the specific constructors hand a finished text to Error,
 * which keeps it as UTF-8 for what() and as a QString for message().
 */
#include "platform/fb/DatabaseError.h"

#include <algorithm>

namespace fb {

Error::Error(const QString& message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

DatabaseError::DatabaseError(const QString& message, int sqlCode, const QString& sqlState, std::vector<long> gdsCodes,
                             std::vector<std::pair<long, QString>> arguments, long osError)
    : Error(message)
    , m_sqlCode(sqlCode)
    , m_sqlState(sqlState)
    , m_gdsCodes(std::move(gdsCodes))
    , m_arguments(std::move(arguments))
    , m_osError(osError)
{
}

// Scans every pair, since a code may occur more than once; the list is empty when none matches.
QStringList DatabaseError::argumentsOf(long gdsCode) const
{
    QStringList texts;
    for (const auto& [code, text] : m_arguments)
        if (code == gdsCode)
            texts << text;
    return texts;
}

// Looks through all the codes, not just the first one that errorCode() returns.
bool DatabaseError::hasCode(long gdsCode) const
{
    return std::find(m_gdsCodes.begin(), m_gdsCodes.end(), gdsCode) != m_gdsCodes.end();
}

Interrupted::Interrupted()
    : Error(QStringLiteral("Katkestatud"))
{
}

static QString encodingMessage(char32_t c)
{
    // The hex code is padded to at least four digits: 0x416 gives U+0416, while 0x1F600 keeps its
    // five as U+1F600.
    return QStringLiteral("Märki „%1“ (U+%2) ei saa andmebaasi salvestada: lubatud on ainult "
                          "Windows-1252 märgistiku märgid.")
        .arg(QString::fromUcs4(&c, 1), QString::number(uint(c), 16).toUpper().rightJustified(4, u'0'));
}

EncodingError::EncodingError(char32_t character)
    : Error(encodingMessage(character))
    , m_character(character)
{
}

} // namespace fb
