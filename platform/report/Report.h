#pragma once

#include "platform/report/RecordSource.h"

#include <QLineF>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace report {

// All lengths are millimetres. Inside a band, x is measured from the left edge of the printable
// area and y from the top of the band.

struct PageSetup {
    QSizeF paper{210, 297}; // A4 portrait
    QMarginsF margins{25, 20, 10, 10}; // left, top, right, bottom
    double printableWidth() const { return paper.width() - margins.left() - margins.right(); }
    double printableBottom() const { return paper.height() - margins.bottom(); }
};

struct Font {
    QString family = QStringLiteral("Arial");
    double pointSize = 9;
    bool bold = false;
    bool operator==(const Font&) const = default;
};

enum class Align { Left, Right, Center };

class SubDetail;

// One thing printed in a band: a text, a value, a rule or a frame.
struct Element {
    enum class Kind { Text, Value, Line, Frame };

    Kind kind = Kind::Text;
    // Text, value, frame: a width below 0 reaches the right edge; a height of 0 is one line of the
    // font (for a frame: down to the band's foot).
    QRectF box;
    QLineF line;  // a rule; x2 below 0 is the right edge, y2 below 0 the bottom of the band
    QString text; // the static text, or the value's expression
    QString mask; // "0", "0.00", "0.000"; empty: as the value comes
    Align align = Align::Left;
    // Unset parts of the font come from the report's font.
    std::optional<QString> fontFamily;
    std::optional<double> fontSize;
    std::optional<bool> fontBold;
    double lineWidth = 0; // 0: the report's rule width
    // Which rows the value's sum() and count() add up: the rows of this sub-detail instead of the
    // main rows. In a sub-detail's own bands that is the default.
    const SubDetail* sumOver = nullptr;
    // Replaces the text just before it is printed (a caption filled in at print time).
    std::function<void(QString& text)> onPrint;
    // What a text too wide for its box gives up. Whole: its size, then room beside it (numbers,
    // dates, codes: never a character less). Shortened: at most two points, then its end for "…"
    // (names). As it comes: a value that is text is a name, everything else is whole.
    enum class Fit { AsItComes, Whole, Shortened };
    Fit fit = Fit::AsItComes;

    Element& right() { align = Align::Right; return *this; }
    Element& center() { align = Align::Center; return *this; }
    Element& withMask(const QString& m) { mask = m; return *this; }
    Element& height(double h) { box.setHeight(h); return *this; }
    Element& family(const QString& f) { fontFamily = f; return *this; }
    Element& size(double points) { fontSize = points; return *this; }
    Element& bold(bool on = true) { fontBold = on; return *this; }
    Element& thickness(double mm) { lineWidth = mm; return *this; }
    Element& over(const SubDetail& sub) { sumOver = &sub; return *this; }
    Element& printing(std::function<void(QString&)> handler) { onPrint = std::move(handler); return *this; }
    Element& whole() { fit = Fit::Whole; return *this; }
    Element& shortened() { fit = Fit::Shortened; return *this; }
};

enum class BandKind { Title, PageHeader, ColumnHeader, GroupHeader, Detail, SubDetail, SubDetailFooter, GroupFooter, Summary };

QString bandKindName(BandKind kind);

class Band {
public:
    Band(BandKind kind, double height);
    Band(const Band&) = delete;
    Band& operator=(const Band&) = delete;

    BandKind kind() const { return m_kind; }
    double height() const { return m_height; }
    // Shown in the text dump; by default the kind's name.
    QString name;

    // A text from x to x + width (to the right edge when width is left out).
    Element& text(double x, double y, const QString& text, double width = -1);
    // A value: an expression over the current row, e.g. "KOGUS", "hind*kogus", "sum(hind)".
    Element& value(double x, double y, const QString& expression, double width = -1);
    // A value right-aligned so that it ends at x, the way number columns are laid out.
    Element& valueEndingAt(double x, double y, const QString& expression, double width);
    Element& hline(double y, double x1 = 0, double x2 = -1);
    Element& vline(double x, double y1 = 0, double y2 = -1);
    Element& frame(const QRectF& box);
    // Rules along the top or the bottom of the band, and vertical rules over its full height.
    void ruleTop() { hline(0); }
    void ruleBottom() { hline(m_height); }
    void columnRules(std::initializer_list<double> xs);

    // The band prints only where the rest of the page also holds the other band (and whatever
    // that one keeps room for); else it moves to the next page.
    void keepRoomFor(const Band& other) { m_keepRoomFor = &other; }
    const Band* keepsRoomFor() const { return m_keepRoomFor; }

    const std::deque<Element>& elements() const { return m_elements; }

private:
    Element& add(Element e);

    BandKind m_kind;
    double m_height;
    const Band* m_keepRoomFor = nullptr;
    std::deque<Element> m_elements;
};

// A new group starts with the first row and whenever the expression's value changes from the
// row before: its footer prints after the group's last row, its header before the first.
class Group {
public:
    explicit Group(const QString& expression);
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;

    const QString& expression() const { return m_expression; }
    // The header starts a new page unless the page holds nothing but its page and column headers
    // yet, so every group but the report's first begins a page of its own.
    bool newPage = false;

    Band& header(double height);
    Band& footer(double height);
    const Band* headerBand() const { return m_header.get(); }
    const Band* footerBand() const { return m_footer.get(); }

private:
    QString m_expression;
    std::unique_ptr<Band> m_header, m_footer;
};

// Rows printed under each main row, one band each, then a footer (also when there are none).
class SubDetail {
public:
    explicit SubDetail(DetailRows rows);
    SubDetail(const SubDetail&) = delete;
    SubDetail& operator=(const SubDetail&) = delete;

    const DetailRows& rows() const { return m_rows; }
    Band& band(double height);
    Band& footer(double height);
    const Band* bandOf() const { return m_band.get(); }
    const Band* footerBand() const { return m_footer.get(); }

private:
    DetailRows m_rows;
    std::unique_ptr<Band> m_band, m_footer;
};

// A report template: page set-up, bands, groups and sub-details, bound to its main rows.
// The engine never changes it, so one template lays out as often as it is asked to.
class Report {
public:
    Report() = default;
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    QString reportTitle; // the print job's and the PDF's title
    PageSetup page;
    Font font;
    double lineWidth = 0.15;

    void setSource(const RecordSource* source) { m_source = source; }
    const RecordSource* source() const { return m_source; }

    // At most one of each: asking again gives the same band (with the same height).
    Band& titleBand(double height);   // top of the first page
    Band& pageHeader(double height);  // top of every page
    Band& columnHeader(double height); // under those, on every page
    Band& detail(double height);      // once per main row
    Band& summary(double height);     // once after the last row
    const Band* band(BandKind kind) const;

    Group& addGroup(const QString& expression); // outermost first
    SubDetail& addSubDetail(DetailRows rows);
    const std::deque<Group>& groups() const { return m_groups; }
    const std::deque<SubDetail>& subDetails() const { return m_subDetails; }

private:
    const RecordSource* m_source = nullptr;
    std::unique_ptr<Band> m_title, m_pageHeader, m_columnHeader, m_detail, m_summary;
    std::deque<Group> m_groups;
    std::deque<SubDetail> m_subDetails;
};

} // namespace report
