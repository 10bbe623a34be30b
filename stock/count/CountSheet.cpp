#include "stock/count/CountSheet.h"

#include "platform/report/CsvExport.h"

using namespace report;

namespace stocktake {

namespace {

// A4 upright, 175 mm to print on; the column rules from its left edge. Without the books the
// name is wider and so is the count, written by hand.
const std::vector<double> kRules{16.5, 96, 113, 138};
const std::vector<double> kBlindRules{16.5, 111, 128};

} // namespace

CountSheetReport::CountSheetReport(const Sheet& sheet, const QString& institutionName, bool signatures, QObject* owner)
    : ReportTemplate(QStringLiteral("Inventuuri loendusleht"), QStringLiteral("Arial"), owner)
{
    InstitutionName = institutionName;
    PeriodText
        = QStringLiteral("Inventuur %1 päeva lõpu seisuga").arg(sheet.day.toString(QStringLiteral("dd.MM.yyyy")));
    m_rows = std::make_unique<MemoryRecordSource>(
        QStringList{QStringLiteral("KAUP"), QStringLiteral("NIMI"), QStringLiteral("YHIK"), QStringLiteral("ARVEL")});
    for (const Line& l : sheet.lines)
        m_rows->addRow({l.foodstuff, l.name, l.unit, l.books});
    QReport.setSource(m_rows.get());

    Band& page = QReport.pageHeader(5);
    page.value(0, 0, QStringLiteral("'Lk. ' + page()")).right();

    Band& title = QReport.titleBand(sheet.blind ? 19 : 15);
    fillHeader(
        title, Institution, [this](QString& t) { t = PeriodText; }, [this](QString& t) { t = InstitutionName; });
    if (sheet.blind)
        title.text(0, 14, QStringLiteral("Pime loendus: arvestuslikke koguseid lehel ei ole")).center();

    const std::vector<double>& rules = sheet.blind ? kBlindRules : kRules;
    QStringList captions{QStringLiteral("Kood"), QStringLiteral("Toiduaine"), QStringLiteral("Ühik")};
    if (!sheet.blind)
        captions << QStringLiteral("Arvel");
    captions << QStringLiteral("Loetud");
    ruledColumnHeader(6.9, rules, captions);

    // Rows tall enough to write a count in by hand.
    Band& row = QReport.detail(7);
    columnRules(row, rules);
    row.ruleBottom();
    row.value(1, 1.5, QStringLiteral("KAUP"), rules[0] - 2).whole();
    row.value(rules[0] + 1, 1.5, QStringLiteral("NIMI"), rules[1] - rules[0] - 2);
    row.value(rules[1] + 1, 1.5, QStringLiteral("YHIK"), rules[2] - rules[1] - 2);
    if (!sheet.blind)
        row.valueEndingAt(rules[3] - 1, 1.5, QStringLiteral("ARVEL"), rules[3] - rules[2] - 2)
            .withMask(QStringLiteral("0.000"));

    if (!signatures)
        return;
    Band& sign = QReport.summary(50);
    sign.text(0, 8, QStringLiteral("Inventuurikomisjon:"), 80).bold();
    for (int i = 0; i < 3; ++i) {
        const double y = 16 + i * 11;
        if (!sheet.committee[i].isEmpty())
            sign.text(0, y, sheet.committee[i], 80);
        sign.hline(y + 4.5, 0, 80);
        sign.hline(y + 4.5, 95);
        sign.text(0, y + 5, QStringLiteral("nimi"), 80).size(7);
        sign.text(95, y + 5, QStringLiteral("allkiri")).size(7);
    }
}

CountSheetReport::~CountSheetReport() = default;

Document countSheetDocument(const Sheet& sheet, const QString& institutionName, const LayoutOptions& options)
{
    return CountSheetReport(sheet, institutionName).generate(options);
}

void saveCountSheetCsv(const Sheet& sheet, const QString& institutionName, const QString& fileName)
{
    // Laid out without measuring: no name is shortened to fit.
    LayoutOptions options;
    options.textWidth = {};
    saveCsv(CountSheetReport(sheet, institutionName, false).generate(options), fileName);
}

} // namespace stocktake
