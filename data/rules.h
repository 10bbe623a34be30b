#pragma once

#include <QString>

class DataSet;
class TDModul;
namespace fb {
class DatabaseError;
}

// Binds the rules of the shared datasets to their events: the selection into the queries, the
// defaults of new rows, the pattern checks, the deletion of documents with their lines, the unit
// and the total of purchase lines, and the program's own words for refused deletions.
void bindRules(TDModul& modul);

// A menu sheet's line: no meal's quantity is negative; refused in words when the line is saved.
void checkMenuSheetLine(DataSet& line);

// The program's own words for a write the database refused (a code no foodstuff has, a row that
// is still referred to); empty when it has none. For the line datasets of the windows.
QString explainWriteError(const fb::DatabaseError& e);
