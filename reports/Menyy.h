#pragma once
// "Menüü": a week of one institution's meals for the notice board and the parents, one line per
// meal per day with what was served and the allergens of the foodstuffs the kitchen used for it
// that day. The allergens are derived from the menu sheets, never typed; a meal that used a
// foodstuff whose allergens nobody has given says so rather than leave a cell that reads as none.

#include "platform/report/PageModel.h"
#include "reports/ReportTemplate.h"

#include <QDate>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QWidget;
class TDModul;

namespace report {
class MemoryRecordSource;
}

namespace reports {

struct WeekData;

// The institution's days of the week that starts on `monday`, by the day letters E T K N R L P
// (Monday to Sunday); Monday to Friday when the pattern names none.
std::vector<QDate> institutionDays(const QString& dayPattern, QDate monday);
// The Mondays of the weeks with one of the institution's days in the month: a week across the
// month's edge belongs to both months.
std::vector<QDate> weeksOfMonth(const QString& dayPattern, QDate month);
// "Nädal 10: 04.03.–08.03.2024", from the first to the last of the days (the year on both ends
// when the week crosses one).
QString weekText(QDate monday, const std::vector<QDate>& days);
// The Monday of ISO week "2024-W10" (also "2024-w10", "2024-W1"); nullopt for a text of another
// form, a year outside the program's or a week the year does not have.
std::optional<QDate> mondayOfWeek(const QString& text);

// The week the dialog offers for the month: the current one when one of the institution's days
// in it lies in the month, else the first week with a menu sheet of the month, else the month's
// first week.
QDate defaultWeek(TDModul& modul, int institutionId, QDate month, QDate today = QDate::currentDate());

// The week's menu to preview, print and save as PDF: the institution's days and any other day
// that has a meal on a sheet, the meals the institution serves and any other that has one. A long
// dish name is printed whole over as many lines as it takes. Throws fb::Error for an institution
// that is not there.
std::shared_ptr<const report::Document> weekMenu(TDModul& modul, int institutionId, QDate monday);
// The same week as a table for a spreadsheet (report::saveCsv): a row per meal, each with its date,
// the dishes whole and the allergens by their short names.
report::Document weekMenuTable(TDModul& modul, int institutionId, QDate monday);

// kelvo-admin report menyy: the week read once and written as a PDF and/or a CSV file (an empty
// name: not that one). Throws fb::Error and report::ReportError.
void saveWeekMenu(TDModul& modul, int institutionId, QDate monday, const QString& pdfFile, const QString& csvFile);

// "Aruanded" → "Menüü" for the selected institution: asks for the week of the selected month,
// then shows its preview. Errors are thrown to the caller's guard.
void showWeekMenu(QWidget* parent, TDModul& modul);

// The template behind both, read when it is made.
class TRMenyy : public ReportTemplate {
    Q_OBJECT

public:
    enum class Form { Paper, Table };
    TRMenyy(TDModul& modul, int institutionId, QDate monday, Form form = Form::Paper, QObject* owner = nullptr);
    TRMenyy(const WeekData& week, Form form, QObject* owner = nullptr);
    ~TRMenyy() override;

private:
    void buildPaper(const WeekData& week);
    void buildTable(const WeekData& week);

    std::unique_ptr<report::MemoryRecordSource> m_rows;
};

} // namespace reports
