#include "data/ReferenceNumber.h"

namespace billing {

namespace {

bool allDigits(const QString& s)
{
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return !s.isEmpty();
}

QString withoutSpaces(const QString& text)
{
    QString out;
    for (QChar c : text)
        if (!c.isSpace())
            out += c;
    return out;
}

} // namespace

int checkDigit731(const QString& base)
{
    static const int weights[] = {7, 3, 1};
    int sum = 0;
    int k = 0;
    for (qsizetype i = base.size() - 1; i >= 0; --i, ++k)
        sum += (base[i].unicode() - u'0') * weights[k % 3];
    return (10 - sum % 10) % 10;
}

QString eaterReference(int eaterId)
{
    const QString base = QStringLiteral("1") + QString::number(eaterId);
    return base + QString::number(checkDigit731(base));
}

ReferenceCheck checkEaterReference(const QString& reference)
{
    QString digits = withoutSpaces(reference);
    // Zeros in front change neither the number nor its check digit; some payers' banks add them.
    while (digits.size() > 2 && digits.startsWith(u'0'))
        digits.remove(0, 1);
    if (!allDigits(digits) || digits.size() < 2 || digits.size() > 20)
        return {};
    const QString base = digits.left(digits.size() - 1);
    if (checkDigit731(base) != digits.back().unicode() - u'0')
        return {};
    // A valid reference that we never hand out: another creditor's, or one typed short.
    const QString id = base.mid(1);
    bool ok = false;
    const int eaterId = id.toInt(&ok);
    if (!base.startsWith(u'1') || id.isEmpty() || id.startsWith(u'0') || !ok || eaterId <= 0)
        return {ReferenceCheck::NotAnEater, 0};
    return {ReferenceCheck::Valid, eaterId};
}

QString normalizedIban(const QString& text)
{
    const QString iban = withoutSpaces(text).toUpper();
    if (iban.size() < 15 || iban.size() > 34)
        return {};
    for (qsizetype i = 0; i < iban.size(); ++i) {
        const QChar c = iban[i];
        const bool letter = c >= u'A' && c <= u'Z';
        const bool digit = c >= u'0' && c <= u'9';
        if ((i < 2 && !letter) || (i >= 2 && i < 4 && !digit) || (!letter && !digit))
            return {};
    }
    if (iban.startsWith(QLatin1String("EE")) && iban.size() != 20)
        return {};
    // The country and check digits move to the end, letters count as 10..35, and the number
    // mod 97 is taken a digit at a time.
    const QString moved = iban.mid(4) + iban.left(4);
    int rest = 0;
    for (QChar c : moved) {
        const int v = c.isDigit() ? c.unicode() - u'0' : c.unicode() - u'A' + 10;
        rest = v >= 10 ? (rest * 100 + v) % 97 : (rest * 10 + v) % 97;
    }
    return rest == 1 ? iban : QString();
}

} // namespace billing
