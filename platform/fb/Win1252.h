#pragma once

#include <QByteArray>
#include <QString>

// Windows-1252, the character set of the database, and QString (UTF-16) in the program.
namespace fb::win1252 {

QString decode(const char* data, qsizetype size);
inline QString decode(const QByteArray& bytes) { return decode(bytes.constData(), bytes.size()); }

// Throws EncodingError naming the first character that Windows-1252 cannot hold.
QByteArray encode(QStringView text);

// The first character of text that Windows-1252 cannot hold, or 0 when every one fits.
char32_t firstUnencodable(QStringView text);

} // namespace fb::win1252
