#pragma once
// The current selection of institution and month: what the selection dialog offers and what
// confirming it sets. Windows and kelvo-admin use the same code.

#include <QString>

#include <vector>

class TDModul;

// The years the selection offers; a month outside them is refused.
constexpr int kFirstYear = 2000;
constexpr int kLastYear = 2100;

struct InstitutionEntry {
    int id = 0;
    QString name;
};

// The institutions the user may touch (every one before the roles, or with onlyAllowed false), in
// the order the database returns them. Read through a query of its own, so that an open
// institutions register keeps its rows and any row being edited in it.
std::vector<InstitutionEntry> readInstitutions(TDModul& modul, bool onlyAllowed = true);

// Makes the choice current: InstitutionId, InstitutionName, Month, Year, PeriodText, and the
// institution's meal and day patterns as stored now (kept as they were when the institution is
// gone). Month must be 1..12.
void confirmSelection(TDModul& modul, int institutionId, const QString& institutionName, int month, int year);
