#include "platform/fb/Win1252.h"

#include "platform/fb/DatabaseError.h"

#include <QList>

#include <array>

namespace fb::win1252 {
namespace {

// 0x80..0x9F; 0 marks the five codes that Windows-1252 leaves undefined.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Returns the byte for c, or -1 when c has none.
int byteFor(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return int(c);
    if (c >= 0x80 && c < 0xA0 && kHigh[c - 0x80] == 0)
        return int(c); // an undefined code read from the database goes back unchanged
    for (int i = 0; i < int(kHigh.size()); ++i)
        if (kHigh[i] != 0 && kHigh[i] == c)
            return 0x80 + i;
    return -1;
}

} // namespace

QString decode(const char* data, qsizetype size)
{
    QString out(size, Qt::Uninitialized);
    QChar* dst = out.data();
    for (qsizetype i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        // The undefined codes map to the C1 controls of the same value, as Windows does.
        dst[i] = (b >= 0x80 && b < 0xA0 && kHigh[b - 0x80] != 0) ? QChar(kHigh[b - 0x80]) : QChar(b);
    }
    return out;
}

char32_t firstUnencodable(QStringView text)
{
    for (char32_t c : text.toUcs4())
        if (byteFor(c) < 0)
            return c;
    return 0;
}

QByteArray encode(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch.unicode() < 0x80) {
            out.append(char(ch.unicode()));
            continue;
        }
        char32_t c = ch.unicode();
        if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(ch, text[i + 1]);
        const int b = byteFor(c);
        if (b < 0)
            throw EncodingError(c);
        out.append(char(b));
    }
    return out;
}

} // namespace fb::win1252
