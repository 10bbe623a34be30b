#pragma once
// Reference numbers (viitenumber) of the eaters and the check of a bank account number.
//
// An eater's reference number is "1", the eater's id and the 7-3-1 check digit: the leading 1
// makes every base at least two digits long and keeps a leading zero out of it (banks drop
// those), and it is the same whichever institution the eater belongs to, so it never changes.

#include <QString>

#include <optional>

namespace billing {

// The check digit of a base of digits by the 7-3-1 method: the digits from the right weighted
// 7, 3, 1, 7, 3, 1, …; the digit is (10 - sum mod 10) mod 10.
int checkDigit731(const QString& base);

// The eater's reference number; ids are positive.
QString eaterReference(int eaterId);

// What a reference number as the payer typed it says.
struct ReferenceCheck {
    enum Result { Valid, Malformed, NotAnEater };
    Result result = Malformed;
    int eaterId = 0; // when Valid
};
// Spaces (of any kind) and zeros in front are ignored; anything else must be 2..20 digits with a right check digit, and
// for an eater the form above.
ReferenceCheck checkEaterReference(const QString& reference);

// An IBAN without spaces, upper case; empty when the text is no valid IBAN (ISO 13616: letters
// and digits, 15..34 characters, the country's length for Estonia, mod 97 = 1).
QString normalizedIban(const QString& text);

} // namespace billing
