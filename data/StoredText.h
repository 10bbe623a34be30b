#pragma once
// Text from outside (a bank file, a supplier's invoice) as the database's columns hold it.

#include <QString>

namespace storedtext {

// A value of a file inside a message: whole when short, else its start and "…".
QString shortened(const QString& text, int length = 20);

// Text the database can hold, at most length characters: a character outside its character set
// is written as its code ("[U+0117]") and a longer text ends in "…", so the record shows that it
// was cut.
QString storable(const QString& text, int length);

// Whether the text goes into a column of that length as it is.
bool fits(const QString& text, int length);

} // namespace storedtext
