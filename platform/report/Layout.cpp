/*
 * Turns a report template and its rows into pages of positioned items. The constructor compiles
 * the bands, which checks expressions, masks and main-row columns before a page exists; run() then
 * walks the rows, compares group keys and sends bands through place(). place() decides on page
 * breaks, startPage() hands the full page to the sink and puts the new page's headers, and put()
 * writes a band's items and resets its sums. They share the page being filled, the height used so
 * far and the fresh flag. A row must be accumulated before the band that prints its sum is placed.
 */
#include "platform/report/Layout.h"

#include "platform/report/Expression.h"
#include "platform/report/ReportError.h"

#include <map>
#include <memory>
#include <utility>

namespace report {

namespace {

constexpr double kTolerance = 1e-6; // mm: sums of band heights are not exact

// The box of a text whose height the template leaves open: one line of the font.
double lineHeight(double points)
{
    // Points become millimetres (72 points to 25.4 mm) with a quarter added for line spacing: 10
    // pt gives about 4.41 mm.
    return points * 25.4 / 72 * 1.25;
}

EvalContext rowOf(const RecordSource* source, int row, const EvalContext* parent = nullptr)
{
    EvalContext c;
    c.source = source;
    c.row = row;
    c.parent = parent;
    return c;
}

struct CompiledElement {
    const Element* def = nullptr;
    Expression expression; // values only
    int level = 0;         // whose rows the aggregates add up: 0 the main rows, k + 1 sub-detail k
    FreeSpan free;         // texts: where a whole value may grow to
};

// Between a grown text and what stands beside it.
constexpr double kGap = 0.5;

struct CompiledBand {
    const Band* def = nullptr;
    std::vector<CompiledElement> elements;
    double roomNeeded = 0;
};

// Serves one run: page, position and page count are not set back at its end. The report, the
// options and the sink are held by reference and must outlive it.
class Layouter {
public:
    Layouter(const Report& report, const LayoutOptions& options, const PageSink& sink)
        : m_report(report)
        , m_options(options)
        , m_sink(sink)
        , m_source(report.source())
        , m_aggregates(report.subDetails().size() + 1)
    {
        compileAll();
    }

    int run()
    {
        const int rows = m_source ? m_source->rowCount() : 0;
        const EvalContext noRow = rowOf(m_source, -1);
        // The first page is opened even without rows, so an empty report still prints its headers,
        // title and summary. Header values come from the first row.
        startPage(rows > 0 ? rowOf(m_source, 0) : noRow);

        std::vector<QVariant> previousKeys;
        for (int row = 0; row < rows; ++row) {
            const EvalContext current = rowOf(m_source, row);
            std::vector<QVariant> keys;
            for (const Expression& g : m_groupKeys)
                keys.push_back(g.evaluate(current));
            // Index of the outermost group whose key differs from the previous row's; it and the
            // groups inside it restart. Keys (A, 1) then (A, 2) give 1, so just the inner group
            // changes; equal keys give the group count, which closes and opens nothing. Row 0
            // stays at 0 and opens them all.
            size_t changed = 0;
            if (row > 0) {
                while (changed < keys.size() && keys[changed] == previousKeys[changed])
                    ++changed;
                // Footers go out before the new row is accumulated, so their sums stop at the old
                // group's last row, which is also the row they are evaluated against.
                closeGroups(changed, rowOf(m_source, row - 1));
            }
            openGroups(changed, current);

            accumulate(0, current);
            place(compiled(m_report.band(BandKind::Detail)), current);
            printSubDetails(current);
            previousKeys = std::move(keys);
        }
        const EvalContext last = rows > 0 ? rowOf(m_source, rows - 1) : noRow;
        if (rows > 0)
            closeGroups(0, last);
        place(compiled(m_report.band(BandKind::Summary)), last);
        // startPage() hands on a page when the next one begins; the last page has no successor and
        // goes out here.
        m_sink(std::move(m_page));
        return m_pageCount;
    }

private:
    void compileAll()
    {
        for (BandKind k : {BandKind::Title, BandKind::PageHeader, BandKind::ColumnHeader, BandKind::Detail, BandKind::Summary})
            compile(m_report.band(k), 0);
        for (const Group& g : m_report.groups()) {
            Expression key(g.expression());
            if (key.hasAggregates())
                throw ReportError(QStringLiteral("Grupi avaldises „%1“ ei saa olla summat.").arg(g.expression()));
            checkColumns(key, key.columns(false), m_source);
            m_groupKeys.push_back(std::move(key));
            compile(g.headerBand(), 0);
            compile(g.footerBand(), 0);
        }
        // Levels follow the order of subDetails(), as in levelOf() and printSubDetails(). The
        // three must number alike, or sums would add up the wrong lines.
        int level = 1;
        for (const SubDetail& s : m_report.subDetails()) {
            compile(s.bandOf(), level);
            compile(s.footerBand(), level);
            ++level;
        }
    }

    // Matches by address, so sumOver must point at an entry of this very report's list; a pointer
    // to an equal copy throws.
    int levelOf(const SubDetail* sub) const
    {
        int level = 1;
        for (const SubDetail& s : m_report.subDetails()) {
            if (&s == sub)
                return level;
            ++level;
        }
        throw ReportError(QStringLiteral("Summa viitab teise aruande alamridadele."));
    }

    void checkColumns(const Expression& e, const QStringList& columns, const RecordSource* source) const
    {
        for (const QString& c : columns)
            if (!source || !source->hasColumn(c))
                throw ReportError(QStringLiteral("Aruande avaldises „%1“ on tundmatu veerg %2.").arg(e.text(), c));
    }

    void compile(const Band* band, int defaultLevel)
    {
        if (!band)
            return;
        auto cb = std::make_unique<CompiledBand>();
        cb->def = band;
        cb->roomNeeded = roomNeeded(*band);
        for (const Element& e : band->elements()) {
            CompiledElement ce;
            ce.def = &e;
            ce.level = e.sumOver ? levelOf(e.sumOver) : defaultLevel;
            if (e.kind == Element::Kind::Value) {
                maskDecimals(e.mask); // a bad mask fails now, not on the first row
                ce.expression = Expression(e.text);
                // Rows of the main source can be checked now; a sub-detail's rows only when they come.
                if (defaultLevel == 0)
                    checkColumns(ce.expression, ce.expression.columns(false), m_source);
                if (ce.level == 0)
                    checkColumns(ce.expression, ce.expression.columns(true), m_source);
            }
            cb->elements.push_back(std::move(ce));
        }
        // Pointers are taken once the vector is complete, since push_back can move the elements.
        // Moving cb into m_bands moves just the owning pointer, so they stay valid.
        for (CompiledElement& ce : cb->elements)
            if (ce.expression.hasAggregates())
                m_aggregates[size_t(ce.level)].push_back(&ce);
        findFreeSpans(*cb);
        m_bands[band] = std::move(cb);
    }

    // A text's box across the printable area, and from its top down to its foot.
    QRectF boxOf(const Element& e) const
    {
        // A negative width runs to the right edge of the printable area: x 20 on a width of 180
        // gives 160. A height of 0 or less means one line of the element's font.
        const double w = e.box.width() < 0 ? m_report.page.printableWidth() - e.box.x() : e.box.width();
        const double h = e.box.height() > 0 ? e.box.height() : lineHeight(fontOf(e).pointSize);
        return QRectF(e.box.x(), e.box.y(), w, h);
    }

    // For each text: the room on its line up to the nearest text, rule or frame edge beside it.
    void findFreeSpans(CompiledBand& band) const
    {
        const double bandHeight = band.def->height();
        struct Upright {
            double x, top, bottom;
        };
        std::vector<Upright> uprights;
        std::vector<QRectF> texts;
        for (const CompiledElement& ce : band.elements) {
            const Element& e = *ce.def;
            switch (e.kind) {
            case Element::Kind::Text:
            case Element::Kind::Value:
                texts.push_back(boxOf(e));
                break;
            case Element::Kind::Line:
                // Only vertical lines bound a text sideways. A negative y2 means the band's foot,
                // and min/max put the ends in order for a line drawn upwards.
                if (e.line.x1() == e.line.x2())
                    uprights.push_back({e.line.x1(), std::min(e.line.y1(), e.line.y2() < 0 ? bandHeight : e.line.y2()),
                                        std::max(e.line.y1(), e.line.y2() < 0 ? bandHeight : e.line.y2())});
                break;
            case Element::Kind::Frame: {
                const double w = e.box.width() < 0 ? m_report.page.printableWidth() - e.box.x() : e.box.width();
                const double bottom = e.box.height() > 0 ? e.box.bottom() : bandHeight;
                uprights.push_back({e.box.x(), e.box.y(), bottom});
                uprights.push_back({e.box.x() + w, e.box.y(), bottom});
                break;
            }
            }
        }
        size_t t = 0;
        for (CompiledElement& ce : band.elements) {
            if (ce.def->kind != Element::Kind::Text && ce.def->kind != Element::Kind::Value)
                continue;
            // t counts texts in the order the first loop stored them, so both loops must pick the
            // same element kinds.
            const size_t self = t++;
            const QRectF box = texts[self];
            FreeSpan span{0, m_report.page.printableWidth()};
            // Narrows the span from the side x lies on and ignores an x inside the box. For a box
            // from 50 to 80, a rule at 40 sets left to 40.5 and one at 100 sets right to 99.5.
            const auto beside = [&](double x) {
                if (x <= box.left() + kTolerance)
                    span.left = std::max(span.left, x + kGap);
                else if (x >= box.right() - kTolerance)
                    span.right = std::min(span.right, x - kGap);
            };
            for (const Upright& u : uprights)
                if (u.top < box.bottom() && u.bottom > box.top())
                    beside(u.x);
            for (size_t o = 0; o < texts.size(); ++o) {
                const QRectF& other = texts[o];
                if (o == self || other.top() >= box.bottom() || other.bottom() <= box.top())
                    continue;
                if (other.right() <= box.left() + kTolerance)
                    beside(other.right());
                else if (other.left() >= box.right() - kTolerance)
                    beside(other.left());
            }
            ce.free = span;
        }
    }

    // Adds up the heights along the keepsRoomFor() chain: a band of 5 mm that keeps room for one
    // of 8 mm needs 13. A chain of more than 100 bands is taken as a circle, which would otherwise
    // loop forever.
    double roomNeeded(const Band& band) const
    {
        double room = 0;
        int chain = 0;
        for (const Band* b = &band; b; b = b->keepsRoomFor()) {
            if (++chain > 100)
                throw ReportError(QStringLiteral("Aruande ribad hoiavad ruumi üksteise jaoks ringiratast."));
            room += b->height();
        }
        return room;
    }

    // A missing band comes back as null, which place() and put() skip, so their callers need not
    // test for it. A band that was not compiled makes at() throw.
    CompiledBand* compiled(const Band* band) const
    {
        if (!band)
            return nullptr;
        return m_bands.at(band).get();
    }

    void accumulate(int level, const EvalContext& row)
    {
        for (CompiledElement* ce : m_aggregates[size_t(level)])
            ce->expression.accumulate(row);
    }

    // Counts down, so inner footers print before outer ones: with three groups and from = 1 it
    // places footer 2, then footer 1; with from = 3 it places none.
    void closeGroups(size_t from, const EvalContext& lastRow)
    {
        const auto& groups = m_report.groups();
        for (size_t i = groups.size(); i-- > from;)
            place(compiled(groups[i].footerBand()), lastRow);
    }

    void openGroups(size_t from, const EvalContext& firstRow)
    {
        const auto& groups = m_report.groups();
        // The headers keep the group's first row with them: none of them ends a page.
        double room = 0;
        for (size_t i = from; i < groups.size(); ++i)
            if (const Band* header = groups[i].headerBand())
                room += header->height();
        // Headers of 6 and 6 mm with a detail row needing 5 ask for 17 mm; with 15 left they move
        // to the next page together. Without headers the detail band makes its own check in
        // place().
        if (room > 0) {
            if (const CompiledBand* row = compiled(m_report.band(BandKind::Detail)))
                room += row->roomNeeded;
            if (!m_fresh && m_y + room > m_report.page.printableBottom() + kTolerance)
                startPage(firstRow);
        }
        for (size_t i = from; i < groups.size(); ++i) {
            // The report's first group finds its page still empty.
            if (groups[i].newPage && !m_fresh)
                startPage(firstRow);
            place(compiled(groups[i].headerBand()), firstRow);
        }
    }

    void printSubDetails(const EvalContext& master)
    {
        int level = 1;
        for (const SubDetail& s : m_report.subDetails()) {
            const RecordSource& lines = s.rows()(master.row);
            EvalContext line = rowOf(&lines, -1, &master);
            const int count = lines.rowCount();
            for (int r = 0; r < count; ++r) {
                line.row = r;
                accumulate(level, line);
                place(compiled(s.bandOf()), line);
            }
            // The footer sees the last line, or no row when there were none; it is placed in both
            // cases.
            line.row = count > 0 ? count - 1 : -1;
            place(compiled(s.footerBand()), line);
            ++level;
        }
    }

    // Uses put() and not place() for the headers, because place() can itself start a page and
    // would call back into here. The row supplies the values the headers print.
    void startPage(const EvalContext& row)
    {
        if (m_pageCount > 0)
            m_sink(std::exchange(m_page, Page()));
        ++m_pageCount;
        m_y = m_report.page.margins.top();
        put(compiled(m_report.band(BandKind::PageHeader)), row);
        if (m_pageCount == 1)
            put(compiled(m_report.band(BandKind::Title)), row);
        put(compiled(m_report.band(BandKind::ColumnHeader)), row);
        m_fresh = true;
    }

    // Breaks the page before a band that lacks room: at 270 mm with the bottom at 280, a band
    // needing 13 starts a new page. A fresh page is not broken again, since that would gain no
    // room and leave a page with headers alone.
    void place(CompiledBand* band, const EvalContext& row)
    {
        if (!band)
            return;
        if (!m_fresh && m_y + band->roomNeeded > m_report.page.printableBottom() + kTolerance)
            startPage(row);
        put(band, row);
        m_fresh = false;
    }

    Font fontOf(const Element& e) const
    {
        Font f = m_report.font;
        if (e.fontFamily)
            f.family = *e.fontFamily;
        if (e.fontSize)
            f.pointSize = *e.fontSize;
        if (e.fontBold)
            f.bold = *e.fontBold;
        return f;
    }

    // Writes the band at m_y without asking whether it fits; that question belongs to place().
    void put(CompiledBand* band, const EvalContext& row)
    {
        if (!band)
            return;
        const Band& def = *band->def;
        Page& page = m_page;
        const int index = int(page.bands.size());
        page.bands.push_back(PlacedBand{def.kind(), def.name, m_y, def.height()});

        EvalContext context = row;
        context.page = m_pageCount;
        context.date = m_options.printDate;
        const double left = m_report.page.margins.left();
        const double width = m_report.page.printableWidth();

        for (CompiledElement& ce : band->elements) {
            const Element& e = *ce.def;
            PageItem item;
            item.band = index;
            switch (e.kind) {
            case Element::Kind::Text:
            case Element::Kind::Value: {
                item.kind = PageItem::Kind::Text;
                bool isName = false;
                if (e.kind == Element::Kind::Text) {
                    item.text = e.text;
                } else {
                    const QVariant value = ce.expression.evaluate(context);
                    isName = value.typeId() == QMetaType::QString;
                    item.text = formatValue(value, e.mask, m_options.format);
                }
                if (e.onPrint)
                    e.onPrint(item.text);
                // An empty text leaves no item, yet the band keeps its full height.
                if (item.text.isEmpty())
                    continue;
                item.font = fontOf(e);
                item.align = e.align;
                const QRectF box = boxOf(e);
                // Under AsItComes a string result is not kept whole, while other results and fixed
                // texts are; the other settings decide regardless of type.
                const bool whole = e.fit == Element::Fit::AsItComes ? !isName : e.fit == Element::Fit::Whole;
                const FittedText fitted = fitText(m_options.textWidth, item.text, item.font, item.align, box.left(),
                                                  box.right(), whole, ce.free);
                item.text = fitted.text;
                item.font.pointSize = fitted.pointSize;
                // Element boxes are relative to the printable area and the band; the left margin
                // and m_y turn them into paper positions.
                item.rect = QRectF(left + fitted.left, m_y + box.y(), fitted.right - fitted.left, box.height());
                break;
            }
            case Element::Kind::Line: {
                item.kind = PageItem::Kind::Line;
                QLineF l = e.line;
                if (l.x2() < 0)
                    l.setP2(QPointF(width, l.y2()));
                if (l.y2() < 0)
                    l.setP2(QPointF(l.x2(), def.height()));
                item.line = l.translated(left, m_y);
                item.lineWidth = e.lineWidth > 0 ? e.lineWidth : m_report.lineWidth;
                break;
            }
            case Element::Kind::Frame: {
                item.kind = PageItem::Kind::Frame;
                const double w = e.box.width() < 0 ? width - e.box.x() : e.box.width();
                // Without a height the frame runs from its top to the band's foot: y 2 in a band
                // of 12 mm gives 10.
                const double h = e.box.height() > 0 ? e.box.height() : def.height() - e.box.y();
                item.rect = QRectF(left + e.box.x(), m_y + e.box.y(), w, h);
                item.lineWidth = e.lineWidth > 0 ? e.lineWidth : m_report.lineWidth;
                break;
            }
            }
            page.items.push_back(std::move(item));
        }
        m_y += def.height();
        // A sum covers the rows since it was last printed.
        for (CompiledElement& ce : band->elements)
            ce.expression.reset();
    }

    const Report& m_report;
    const LayoutOptions& m_options;
    const PageSink& m_sink;
    const RecordSource* m_source;
    std::map<const Band*, std::unique_ptr<CompiledBand>> m_bands;
    std::vector<std::vector<CompiledElement*>> m_aggregates; // by level
    std::vector<Expression> m_groupKeys;
    Page m_page; // the one being filled; the finished ones have gone to m_sink
    int m_pageCount = 0;
    double m_y = 0;
    bool m_fresh = true; // nothing but the page's own headers on it yet
};

} // namespace

Document layoutReport(const Report& report, const LayoutOptions& options)
{
    Document document;
    document.title = report.reportTitle;
    document.page = report.page;
    layoutReport(
        report, [&](Page&& page) { document.pages.push_back(std::move(page)); }, options);
    return document;
}

// The constructor's checks throw before the sink has seen a page; an unknown sub-detail column
// shows up during run(), when finished pages may already have been handed over.
int layoutReport(const Report& report, const PageSink& sink, const LayoutOptions& options)
{
    return Layouter(report, options, sink).run();
}

} // namespace report
