#include "reports/JournalReport.h"

#include "platform/report/CsvExport.h"

using namespace report;

namespace reports {

namespace {

// A4 across; the column rules, in mm from the printable area's left edge (277 mm wide).
const std::vector<double> kRules{30, 52, 72, 94, 134, 150, 162, 175, 185, 209, 243};

QString columnName(int column)
{
    return QStringLiteral("F%1").arg(column);
}

} // namespace

QString journalFilterText(const journal::Filter& filter)
{
    const auto day = [](QDate d) { return d.toString(QStringLiteral("dd.MM.yyyy")); };
    QStringList parts;
    if (filter.from.isValid() || filter.to.isValid())
        parts << QStringLiteral("Periood %1 – %2")
                     .arg(filter.from.isValid() ? day(filter.from) : QString(),
                          filter.to.isValid() ? day(filter.to) : QString());
    if (!filter.user.isEmpty())
        parts << QStringLiteral("kasutaja %1").arg(filter.user);
    if (filter.institutionId > 0)
        parts << QStringLiteral("asutus %1").arg(filter.institutionId);
    if (filter.month.isValid())
        parts << QStringLiteral("kuu %1").arg(filter.month.toString(QStringLiteral("MM.yyyy")));
    if (!filter.table.isEmpty())
        parts << QStringLiteral("tabel %1").arg(filter.table);
    return parts.isEmpty() ? QStringLiteral("Kõik muudatused") : parts.join(QStringLiteral(", "));
}

JournalReport::JournalReport(const std::vector<journal::Entry>& entries, const QString& filterText, QObject* owner)
    : ReportTemplate(QStringLiteral("Muudatuste logi"), QStringLiteral("Arial"), owner)
{
    QStringList names;
    for (int c = 0; c < journal::kColumnCount; ++c)
        names << columnName(c);
    m_rows = std::make_unique<MemoryRecordSource>(names);
    for (const journal::Line& line : journal::linesOf(entries)) {
        QVariantList values;
        for (int c = 0; c < journal::kColumnCount; ++c)
            values << journal::fieldText(line, journal::Column(c));
        m_rows->addRow(values);
    }
    QReport.setSource(m_rows.get());
    QReport.page.paper = QSizeF(297, 210);
    QReport.page.margins = QMarginsF(10, 10, 10, 10);
    QReport.font.pointSize = 8;

    fillHeader(QReport.titleBand(15), 0, [filterText](QString& t) { t = filterText; });
    QStringList captions;
    for (int c = 0; c < journal::kColumnCount; ++c)
        captions << journal::caption(journal::Column(c));
    ruledColumnHeader(6, kRules, captions);

    Band& row = QReport.detail(4.5);
    columnRules(row, kRules);
    row.ruleBottom();
    const double right = QReport.page.printableWidth();
    for (int c = 0; c < journal::kColumnCount; ++c) {
        const double from = c == 0 ? 0 : kRules[size_t(c - 1)];
        const double to = size_t(c) < kRules.size() ? kRules[size_t(c)] : right;
        const bool number = c == journal::Institution || c == journal::Rows;
        Element& e = number ? row.valueEndingAt(to - 1, 0.6, columnName(c), to - from - 2)
                            : row.value(from + 1, 0.6, columnName(c), to - from - 2);
        if (c == journal::When || number)
            e.whole();
    }
}

JournalReport::~JournalReport() = default;

Document journalDocument(const std::vector<journal::Entry>& entries, const QString& filterText)
{
    return JournalReport(entries, filterText).generate();
}

void saveJournalCsv(const std::vector<journal::Entry>& entries, const QString& filterText, const QString& fileName)
{
    // Laid out without measuring: nothing is shortened to fit.
    LayoutOptions options;
    options.textWidth = {};
    saveCsv(JournalReport(entries, filterText).generate(options), fileName);
}

} // namespace reports
