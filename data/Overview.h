#pragma once
// What the database holds, institution by institution and month by month: the ids and months
// that the month jobs and reports take.

#include <QString>

#include <vector>

class TDModul;

struct InstitutionSummary {
    int id = 0;
    QString name;
    int eaters = 0;
};

// Every institution by id, with its number of eaters.
std::vector<InstitutionSummary> institutionSummaries(TDModul& modul);

struct MonthSummary {
    int year = 0;
    int month = 0;
    int documents = 0;      // purchase and menu sheet documents
    int eatingDays = 0;     // eating day rows of the institution's eaters
    int fees = 0;           // fee rows of the institution's eaters
    bool openingBalance = false;
    bool calculated = false; // the calculation's daily portion costs are stored
    bool closed = false;
};

// The months of the institution that hold documents, eating days or fees, oldest first.
std::vector<MonthSummary> monthSummaries(TDModul& modul, int institutionId);
