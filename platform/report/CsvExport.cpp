/*
 * Turns laid-out pages back into a table of separated fields. tableOf() first derives the column
 * bounds from the rules and text positions of the whole document, so that rows on different pages
 * share the same columns. csvText() then makes a line of each band it keeps through cells(), drops
 * the columns that stayed empty and passes the rest through field(). Bounds are in mm from the
 * left margin, so the margin is subtracted from page coordinates before they are compared.
 */
#include "platform/report/CsvExport.h"

#include "platform/report/ReportFile.h"
#include "platform/text/Printable.h"

#include <QIODevice>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace report {

namespace {

constexpr double kSame = 0.05; // mm: positions closer than this are the same

// Just inside the text's box, so that a value ending on a rule falls into the cell left of it.
double anchor(const PageItem& text)
{
    switch (text.align) {
    case Align::Right:
        // With a rule at 50, a text ending at 50 is anchored at 49.9 and stays left of the rule.
        return text.rect.right() - 0.1;
    case Align::Center:
        return text.rect.center().x();
    case Align::Left:
        break;
    }
    return text.rect.left() + 0.1;
}

struct Table {
    std::vector<double> bounds; // column i runs from bounds[i] to bounds[i + 1]

    // Upper bounds are exclusive. A position left of the first bound gives column 0 and one beyond
    // the last bound gives the last column, so a text outside the rules is still written. This
    // needs at least two bounds, which tableOf() provides.
    int column(double x) const
    {
        for (size_t i = 0; i + 1 < bounds.size(); ++i)
            if (x < bounds[i + 1])
                return int(i);
        return int(bounds.size()) - 2;
    }
};

// Keeps the first of nearly equal positions: 20.00 followed by 20.03 leaves 20.00, so a rule drawn
// again on the next row adds no sliver of a column.
void addUnique(std::vector<double>& xs, double x)
{
    for (double v : xs)
        if (std::abs(v - x) < kSame)
            return;
    xs.push_back(x);
}

Table tableOf(const Document& document)
{
    bool hasSubDetail = false;
    for (const Page& p : document.pages)
        hasSubDetail = hasSubDetail || !p.bandsOf(BandKind::SubDetail).empty();
    // One sub-detail band on any page makes sub-detail the body of the whole document; detail
    // bands then have no say in the columns, though their texts are still written into them.
    const BandKind body = hasSubDetail ? BandKind::SubDetail : BandKind::Detail;

    // The edges of the printable area act as outer rules, so a table without vertical lines still
    // has one cell to split.
    std::vector<double> rules{0, document.page.printableWidth()};
    std::vector<double> anchors, headerAnchors;
    const double left = document.page.margins.left();
    for (const Page& p : document.pages) {
        for (const PageItem& item : p.items) {
            const BandKind kind = p.bands[size_t(item.band)].kind;
            if (kind != body && kind != BandKind::ColumnHeader)
                continue;
            if (item.kind == PageItem::Kind::Line && std::abs(item.line.x1() - item.line.x2()) < kSame)
                addUnique(rules, item.line.x1() - left);
            else if (item.kind == PageItem::Kind::Text)
                addUnique(kind == body ? anchors : headerAnchors, anchor(item) - left);
        }
    }
    // Without body texts the captions decide where cells are split.
    if (anchors.empty())
        anchors = headerAnchors;
    std::sort(rules.begin(), rules.end());
    std::sort(anchors.begin(), anchors.end());

    // Several values between two rules: split the cell halfway between them.
    Table t;
    for (size_t i = 0; i + 1 < rules.size(); ++i) {
        t.bounds.push_back(rules[i]);
        // -1 means no anchor seen in this cell yet. Rules at 0 and 50 with anchors at 10 and 30
        // give the bounds 0, 20, 50: the first anchor adds nothing, the second adds the midpoint.
        double previous = -1;
        for (double a : anchors) {
            if (a < rules[i] || a >= rules[i + 1])
                continue;
            if (previous >= 0)
                t.bounds.push_back((previous + a) / 2);
            previous = a;
        }
    }
    t.bounds.push_back(rules.back());
    return t;
}

QStringList cells(const Page& page, int band, const Table& table, double left)
{
    std::vector<const PageItem*> texts;
    for (const PageItem& item : page.items)
        if (item.band == band && item.kind == PageItem::Kind::Text)
            texts.push_back(&item);
    // Texts sharing a cell are joined in reading order, top to bottom and then left to right.
    std::stable_sort(texts.begin(), texts.end(), [](const PageItem* a, const PageItem* b) {
        if (std::abs(a->rect.top() - b->rect.top()) >= kSame)
            return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    QStringList out(qsizetype(table.bounds.size() - 1));
    for (const PageItem* t : texts) {
        QString& cell = out[table.column(anchor(*t) - left)];
        cell += cell.isEmpty() ? t->text : u' ' + t->text;
    }
    return out;
}

QString marker(BandKind kind)
{
    switch (kind) {
    case BandKind::GroupHeader:
        return QStringLiteral("grupp");
    case BandKind::GroupFooter:
    case BandKind::SubDetailFooter:
        return QStringLiteral("vahesumma");
    case BandKind::Summary:
        return QStringLiteral("kokku");
    default:
        return {};
    }
}

// A number as printed, the decimal comma or point included: "-12,50" stays a number.
bool isNumber(const QString& s)
{
    static const QRegularExpression number(QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+([.,][0-9]+)?")));
    return number.match(s).hasMatch();
}

// A text a spreadsheet would take for a formula gets the apostrophe that makes it text; control
// characters become spaces, so a stored name can neither run a formula nor end the line.
QString field(QString s)
{
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    // The first character is tested before withoutControls() runs, which would hide a leading tab
    // or CR. "=A1" becomes "'=A1", while "-5" passes as a number.
    if (!s.isEmpty() && formulaStarts.contains(s.front()) && !isNumber(s))
        s.prepend(u'\'');
    s = withoutControls(s);
    // A separator or quote inside the text requires quoting, with inner quotes doubled: a;"b"
    // becomes "a;""b""".
    if (!s.contains(u';') && !s.contains(u'"') && !s.contains(u'\n') && !s.contains(u'\r'))
        return s;
    return u'"' + QString(s).replace(u'"', QLatin1String("\"\"")) + u'"';
}

} // namespace

QByteArray csvText(const Document& document)
{
    const Table table = tableOf(document);
    const double left = document.page.margins.left();
    std::vector<QStringList> lines;
    bool captions = false;
    for (const Page& page : document.pages) {
        for (int b = 0; b < int(page.bands.size()); ++b) {
            const BandKind kind = page.bands[size_t(b)].kind;
            if (kind == BandKind::Title || kind == BandKind::PageHeader)
                continue;
            if (kind == BandKind::ColumnHeader) {
                if (captions)
                    continue;
                captions = true;
            }
            lines.push_back(QStringList{marker(kind)} + cells(page, b, table, left));
        }
    }
    // Cells that stay empty on every line (between two adjacent rules) are no column.
    std::vector<bool> used(table.bounds.size(), false);
    // Index 0 holds the marker, so table column i sits at i + 1 and a line has as many fields as
    // the table has bounds. The marker is written even when it is empty.
    for (const QStringList& l : lines)
        for (qsizetype i = 1; i < l.size(); ++i)
            used[size_t(i)] = used[size_t(i)] || !l[i].isEmpty();

    QByteArray out("\xEF\xBB\xBF");
    for (const QStringList& l : lines) {
        QStringList kept{field(l[0])};
        for (qsizetype i = 1; i < l.size(); ++i)
            if (used[size_t(i)])
                kept << field(l[i]);
        out += kept.join(u';').toUtf8() + "\r\n";
    }
    return out;
}

void saveCsv(const Document& document, const QString& fileName)
{
    // The text is complete before writeReportFile() is called, so an exception while building it
    // comes before any writing.
    const QByteArray text = csvText(document);
    writeReportFile(fileName, [&](QIODevice& device) { device.write(text); });
}

} // namespace report
