/*
 * Builds the template that a layout reads: bands are created when first asked for, and each
 * collects its elements in the order they are added. The adding methods return the stored element
 * itself, so calls such as right() or withMask() can be chained onto them. Elements, groups and
 * sub-details sit in deques that grow only at the end, and bands behind unique_ptr, so references
 * handed out stay valid while more are added. Heights and row sources are checked here;
 * expressions and masks are stored as given.
 */
#include "platform/report/Report.h"

#include "platform/report/ReportError.h"

namespace report {

namespace {

// Each of these bands exists once; asking again gives it back, but not with another height.
Band& single(std::unique_ptr<Band>& slot, BandKind kind, double height)
{
    // Heights are compared exactly: 6.9 asked for twice gives the same band, 6.9 and then 6.91
    // throws.
    if (!slot)
        slot = std::make_unique<Band>(kind, height);
    else if (slot->height() != height)
        throw ReportError(QStringLiteral("Aruande ribal „%1“ on juba teine kõrgus.").arg(slot->name));
    return *slot;
}

} // namespace

QString bandKindName(BandKind kind)
{
    switch (kind) {
    case BandKind::Title:
        return QStringLiteral("title");
    case BandKind::PageHeader:
        return QStringLiteral("pageHeader");
    case BandKind::ColumnHeader:
        return QStringLiteral("columnHeader");
    case BandKind::GroupHeader:
        return QStringLiteral("groupHeader");
    case BandKind::Detail:
        return QStringLiteral("detail");
    case BandKind::SubDetail:
        return QStringLiteral("subDetail");
    case BandKind::SubDetailFooter:
        return QStringLiteral("subDetailFooter");
    case BandKind::GroupFooter:
        return QStringLiteral("groupFooter");
    case BandKind::Summary:
        return QStringLiteral("summary");
    }
    // Reached only by a value outside the enum. Without a default label the compiler can warn when
    // a new kind has no name here.
    return {};
}

Band::Band(BandKind kind, double height)
    : name(bandKindName(kind))
    , m_kind(kind)
    , m_height(height)
{
    if (height < 0)
        throw ReportError(QStringLiteral("Aruande riba kõrgus ei saa olla negatiivne."));
}

Element& Band::add(Element e)
{
    m_elements.push_back(std::move(e));
    return m_elements.back();
}

Element& Band::text(double x, double y, const QString& text, double width)
{
    Element e;
    e.kind = Element::Kind::Text;
    e.box = QRectF(x, y, width, 0);
    e.text = text;
    return add(std::move(e));
}

Element& Band::value(double x, double y, const QString& expression, double width)
{
    Element e;
    e.kind = Element::Kind::Value;
    e.box = QRectF(x, y, width, 0);
    e.text = expression;
    return add(std::move(e));
}

Element& Band::valueEndingAt(double x, double y, const QString& expression, double width)
{
    // With x = 175 and width = 20 the box runs from 155 to 175. The width has to be a real one: -1
    // would start the box at 176.
    return value(x - width, y, expression, width).right();
}

Element& Band::hline(double y, double x1, double x2)
{
    Element e;
    e.kind = Element::Kind::Line;
    // A negative x2 is stored as it is, since a band does not know the page's width.
    e.line = QLineF(x1, y, x2, y);
    return add(std::move(e));
}

Element& Band::vline(double x, double y1, double y2)
{
    Element e;
    e.kind = Element::Kind::Line;
    e.line = QLineF(x, y1, x, y2);
    return add(std::move(e));
}

Element& Band::frame(const QRectF& box)
{
    Element e;
    e.kind = Element::Kind::Frame;
    e.box = box;
    return add(std::move(e));
}

void Band::columnRules(std::initializer_list<double> xs)
{
    for (double x : xs)
        vline(x);
}

Group::Group(const QString& expression)
    : m_expression(expression)
{
}

Band& Group::header(double height)
{
    return single(m_header, BandKind::GroupHeader, height);
}

Band& Group::footer(double height)
{
    return single(m_footer, BandKind::GroupFooter, height);
}

SubDetail::SubDetail(DetailRows rows)
    : m_rows(std::move(rows))
{
}

Band& SubDetail::band(double height)
{
    return single(m_band, BandKind::SubDetail, height);
}

Band& SubDetail::footer(double height)
{
    return single(m_footer, BandKind::SubDetailFooter, height);
}

Band& Report::titleBand(double height)
{
    return single(m_title, BandKind::Title, height);
}

Band& Report::pageHeader(double height)
{
    return single(m_pageHeader, BandKind::PageHeader, height);
}

Band& Report::columnHeader(double height)
{
    return single(m_columnHeader, BandKind::ColumnHeader, height);
}

Band& Report::detail(double height)
{
    return single(m_detail, BandKind::Detail, height);
}

Band& Report::summary(double height)
{
    return single(m_summary, BandKind::Summary, height);
}

const Band* Report::band(BandKind kind) const
{
    // Groups and sub-details can each occur several times, so their bands are reached through
    // groups() and subDetails() and give null here, as does a band that was never asked for.
    switch (kind) {
    case BandKind::Title:
        return m_title.get();
    case BandKind::PageHeader:
        return m_pageHeader.get();
    case BandKind::ColumnHeader:
        return m_columnHeader.get();
    case BandKind::Detail:
        return m_detail.get();
    case BandKind::Summary:
        return m_summary.get();
    default:
        return nullptr;
    }
}

Group& Report::addGroup(const QString& expression)
{
    // Built in place, because a Group can be neither copied nor moved.
    return m_groups.emplace_back(expression);
}

SubDetail& Report::addSubDetail(DetailRows rows)
{
    // An empty function would otherwise throw std::bad_function_call only once it is called for a
    // main row.
    if (!rows)
        throw ReportError(QStringLiteral("Alamread vajavad oma andmeallikat."));
    return m_subDetails.emplace_back(std::move(rows));
}

} // namespace report
