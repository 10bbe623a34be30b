#include "platform/report/Layout.h"

#include "platform/report/Expression.h"
#include "platform/report/ReportError.h"

#include <map>
#include <memory>

namespace report {

namespace {

constexpr double kTolerance = 1e-6; // mm: sums of band heights are not exact

// The box of a text whose height the template leaves open: one line of the font.
double lineHeight(double points)
{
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
};

struct CompiledBand {
    const Band* def = nullptr;
    std::vector<CompiledElement> elements;
    double roomNeeded = 0;
};

class Layouter {
public:
    Layouter(const Report& report, const LayoutOptions& options)
        : m_report(report)
        , m_options(options)
        , m_source(report.source())
        , m_aggregates(report.subDetails().size() + 1)
    {
        m_document.title = report.reportTitle;
        m_document.page = report.page;
        compileAll();
    }

    Document run()
    {
        const int rows = m_source ? m_source->rowCount() : 0;
        const EvalContext noRow = rowOf(m_source, -1);
        startPage(rows > 0 ? rowOf(m_source, 0) : noRow);

        std::vector<QVariant> previousKeys;
        for (int row = 0; row < rows; ++row) {
            const EvalContext current = rowOf(m_source, row);
            std::vector<QVariant> keys;
            for (const Expression& g : m_groupKeys)
                keys.push_back(g.evaluate(current));
            size_t changed = 0;
            if (row > 0) {
                while (changed < keys.size() && keys[changed] == previousKeys[changed])
                    ++changed;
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
        return std::move(m_document);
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
        int level = 1;
        for (const SubDetail& s : m_report.subDetails()) {
            compile(s.bandOf(), level);
            compile(s.footerBand(), level);
            ++level;
        }
    }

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
        for (CompiledElement& ce : cb->elements)
            if (ce.expression.hasAggregates())
                m_aggregates[size_t(ce.level)].push_back(&ce);
        m_bands[band] = std::move(cb);
    }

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

    void closeGroups(size_t from, const EvalContext& lastRow)
    {
        const auto& groups = m_report.groups();
        for (size_t i = groups.size(); i-- > from;)
            place(compiled(groups[i].footerBand()), lastRow);
    }

    void openGroups(size_t from, const EvalContext& firstRow)
    {
        const auto& groups = m_report.groups();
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
            line.row = count > 0 ? count - 1 : -1;
            place(compiled(s.footerBand()), line);
            ++level;
        }
    }

    void startPage(const EvalContext& row)
    {
        m_document.pages.emplace_back();
        m_y = m_report.page.margins.top();
        put(compiled(m_report.band(BandKind::PageHeader)), row);
        if (m_document.pages.size() == 1)
            put(compiled(m_report.band(BandKind::Title)), row);
        put(compiled(m_report.band(BandKind::ColumnHeader)), row);
        m_fresh = true;
    }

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

    void put(CompiledBand* band, const EvalContext& row)
    {
        if (!band)
            return;
        const Band& def = *band->def;
        Page& page = m_document.pages.back();
        const int index = int(page.bands.size());
        page.bands.push_back(PlacedBand{def.kind(), def.name, m_y, def.height()});

        EvalContext context = row;
        context.page = m_document.pageCount();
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
                item.text = e.kind == Element::Kind::Text
                                ? e.text
                                : formatValue(ce.expression.evaluate(context), e.mask, m_options.format);
                if (e.onPrint)
                    e.onPrint(item.text);
                if (item.text.isEmpty())
                    continue;
                item.font = fontOf(e);
                item.align = e.align;
                const double w = e.box.width() < 0 ? width - e.box.x() : e.box.width();
                const double h = e.box.height() > 0 ? e.box.height() : lineHeight(item.font.pointSize);
                item.rect = QRectF(left + e.box.x(), m_y + e.box.y(), w, h);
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
    const RecordSource* m_source;
    std::map<const Band*, std::unique_ptr<CompiledBand>> m_bands;
    std::vector<std::vector<CompiledElement*>> m_aggregates; // by level
    std::vector<Expression> m_groupKeys;
    Document m_document;
    double m_y = 0;
    bool m_fresh = true; // nothing but the page's own headers on it yet
};

} // namespace

Document layoutReport(const Report& report, const LayoutOptions& options)
{
    return Layouter(report, options).run();
}

} // namespace report
