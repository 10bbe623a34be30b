/*
 * Saves an institution's account and notice text, reads the month's figures of its eaters and
 * turns them into printed pages. Both ways out, a document in memory and a PDF file, take the same
 * path: rows are read and refused when empty, the bank details are read, and one report is built
 * and passed to a callback that lays it out. Amounts stay whole cents until they enter the
 * report's record source. Headings and figures both come from modul's selection, so it must not
 * change between reading the rows and laying them out.
 */
#include "billing/Statements.h"

#include "data/ReferenceNumber.h"
#include "data/database.h"
#include "platform/fb/DatabaseError.h"
#include "platform/fb/Statement.h"
#include "platform/report/Layout.h"
#include "platform/report/PagePainter.h"
#include "platform/report/Report.h"

namespace billing {

namespace {

// Unset stays an invalid QVariant and so differs from a real zero; 1230 cents become 12.3.
QVariant money(const std::optional<qint64>& cents)
{
    return cents ? QVariant(double(*cents) / 100.0) : QVariant();
}

// The query has already multiplied by 100, so the value is taken as whole cents; an invalid one
// stays unset.
std::optional<qint64> centsOf(const QVariant& v)
{
    return v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt;
}

// The order is that of the values given to addRow in withStatementReport, matched by position: a
// column added here needs its value at the same place there. The report's expressions and its
// group use these names.
const QStringList kColumns = {QStringLiteral("LAPSID"),  QStringLiteral("NIMI"),     QStringLiteral("GRUPP"),
                              QStringLiteral("H"),       QStringLiteral("L"),        QStringLiteral("O"),
                              QStringLiteral("U"),       QStringLiteral("TASU"),     QStringLiteral("VOLG"),
                              QStringLiteral("TASUTUD"), QStringLiteral("TASUDA"),   QStringLiteral("VIITENR"),
                              QStringLiteral("VOLGSILT"), QStringLiteral("TASUDASILT")};

// What the foot of a page holds of the institution's text.
constexpr int kTextLines = 8;
constexpr int kTextLineLength = 100;

} // namespace

// Unset when the fee or the carried debt is, since a sum without them would mislead; a missing
// payment counts as zero. A carried credit is a negative debt: fee 4500, debt -500 and paid 1000
// give 3000. A negative result is a credit for the next month.
std::optional<qint64> StatementRow::due() const
{
    if (!fee || !debt)
        return std::nullopt;
    return *fee + *debt - paid.value_or(0);
}

// An institution with no row yet gives empty details, not an error.
BankDetails readBankDetails(TDModul& modul, int institutionId)
{
    fb::Transaction& t = modul.Trans.current();
    fb::Statement st(t, QStringLiteral("select iban, teate_tekst from asutus_pank where asutusid = ?"));
    st.setParam(0, institutionId);
    fb::Cursor c = st.open(t);
    if (!c.next())
        return {};
    return {c.value(0).toString(), c.value(1).toString()};
}

// All checks come before the unit of work begins, so refused input writes nothing.
void saveBankDetails(TDModul& modul, int institutionId, const BankDetails& details)
{
    const QString iban = normalizedIban(details.iban);
    // normalizedIban answers a bad number with an empty string, as it may a blank one; the trimmed
    // input tells the two apart, and only the bad number is refused.
    if (!details.iban.trimmed().isEmpty() && iban.isEmpty())
        throw fb::Error(QStringLiteral("Arveldusarve „%1“ ei ole korrektne IBAN (kontrollnumbrid ei klapi).")
                            .arg(details.iban));
    // Empty parts count too: a text ending in a line break has one line more than it seems, and an
    // empty text is one empty line.
    const QStringList lines = details.text.split(u'\n');
    if (lines.size() > kTextLines)
        throw fb::Error(QStringLiteral("Teatise tekstis on %1 rida: teatisele mahub %2.").arg(lines.size()).arg(kTextLines));
    for (const QString& line : lines)
        if (line.size() > kTextLineLength)
            throw fb::Error(QStringLiteral("Teatise teksti rida on %1 märki pikk: reale mahub %2.")
                                .arg(line.size())
                                .arg(kTextLineLength));
    UnitOfWork work(modul.Trans);
    modul.Trans.noteWrite();
    fb::Transaction& t = modul.Trans.current();
    // Matching on the institution keeps saving repeatable: a second save replaces the account and
    // text of the first.
    fb::Statement st(t, QStringLiteral("update or insert into asutus_pank (asutusid, iban, teate_tekst) "
                                       "values (?, ?, ?) matching (asutusid)"));
    st.setParam(0, institutionId);
    st.setParam(1, iban.isEmpty() ? QVariant() : QVariant(iban));
    st.setParam(2, details.text.isEmpty() ? QVariant() : QVariant(details.text));
    st.execute(t);
    work.commit();
}

// Gives a row for each eater chosen, also for one without a fee row in the month: the left join
// keeps the eater, and the amounts then stay unset.
std::vector<StatementRow> readStatementRows(TDModul& modul, const StatementChoice& choice)
{
    // The days are summed in subqueries because joining them would repeat the fee row once per
    // day. The month runs from k1 up to but not including k2. TASU is left null when there is no
    // fee, while a null debt or payment becomes 0; 12.30 is read as 1230.
    QString sql = QStringLiteral(
        "select l.id, l.nimi, l.grupp, "
        "(select coalesce(sum(p.h), 0) from soogipaevad p where p.lapsid = l.id and p.kuup >= :k1 and p.kuup < :k2), "
        "(select coalesce(sum(p.l), 0) from soogipaevad p where p.lapsid = l.id and p.kuup >= :k1 and p.kuup < :k2), "
        "(select coalesce(sum(p.o), 0) from soogipaevad p where p.lapsid = l.id and p.kuup >= :k1 and p.kuup < :k2), "
        "(select coalesce(sum(p.u), 0) from soogipaevad p where p.lapsid = l.id and p.kuup >= :k1 and p.kuup < :k2), "
        "cast(t.tasu * 100 as bigint), cast(coalesce(t.volg, 0) * 100 as bigint), "
        "cast(coalesce(t.tasutud, 0) * 100 as bigint), t.lapsid "
        "from laps l left join tasu t on t.lapsid = l.id and t.kuup = :k1 where l.asutusid = :a");
    // Each condition added to the text has its parameter bound below under the same test; the two
    // must change together. With both a group and an eater given, both must match.
    if (!choice.group.isEmpty())
        sql += QStringLiteral(" and l.grupp = :g");
    if (choice.eaterId)
        sql += QStringLiteral(" and l.id = :id");
    sql += QStringLiteral(" order by l.grupp, l.nimi, l.id");
    fb::Transaction& t = modul.Trans.current();
    fb::Statement st(t, sql);
    st.setParam(u"k1", modul.monthStart());
    st.setParam(u"k2", modul.monthEnd());
    st.setParam(u"a", modul.InstitutionId);
    if (!choice.group.isEmpty())
        st.setParam(u"g", choice.group);
    if (choice.eaterId)
        st.setParam(u"id", choice.eaterId);
    fb::Cursor c = st.open(t);
    std::vector<StatementRow> rows;
    while (c.next()) {
        StatementRow r;
        r.eaterId = c.value(0).toInt();
        r.name = c.value(1).toString();
        r.group = c.value(2).toString();
        for (int k = 0; k < 4; ++k)
            r.days[k] = c.value(3 + k).toInt();
        // Column 10 is the joined row's own key, null when the join found nothing. The debt and
        // payment can't show this, as coalesce makes them 0 in either case.
        if (c.value(10).isValid()) { // the month's row exists
            r.fee = centsOf(c.value(7));
            r.debt = centsOf(c.value(8));
            r.paid = centsOf(c.value(9));
        }
        rows.push_back(r);
    }
    return rows;
}

namespace {

// The statements' report over rows, handed to use while its rows exist.
void withStatementReport(const TDModul& modul, const BankDetails& bank, const std::vector<StatementRow>& rows,
                         const std::function<void(const report::Report&)>& use)
{
    using namespace report;
    MemoryRecordSource source(kColumns);
    for (const StatementRow& r : rows) {
        const std::optional<qint64> due = r.due();
        // Amounts are printed without a sign and the caption carries the meaning. Fee 4500, debt
        // -6000 and nothing paid make -1500 due: the page shows 60.00 and 15.00, both captioned as
        // credit. A due of exactly zero keeps the plain caption, and an unset one says that the
        // fee is not calculated.
        source.addRow({r.eaterId, r.name, r.group, r.days[0], r.days[1], r.days[2], r.days[3], money(r.fee),
                       money(r.debt ? std::optional<qint64>(*r.debt < 0 ? -*r.debt : *r.debt) : std::nullopt),
                       money(r.paid), money(due ? std::optional<qint64>(*due < 0 ? -*due : *due) : std::nullopt),
                       eaterReference(r.eaterId),
                       r.debt && *r.debt < 0 ? QStringLiteral("Ettemaks eelmisest kuust") : QStringLiteral("Võlg eelmisest kuust"),
                       !due ? QStringLiteral("Tasuda (kuu toiduraha on arvutamata)")
                       : *due < 0 ? QStringLiteral("Ettemaks järgmiseks kuuks")
                                  : QStringLiteral("Tasuda")});
    }

    Report rep;
    rep.reportTitle = QStringLiteral("Toiduraha teatis");
    rep.font = Font{QStringLiteral("Arial"), 10, false};
    // The report gets the address of a local source, so it can't be used after this function
    // returns.
    rep.setSource(&source);

    Band& head = rep.pageHeader(24);
    head.text(0, 0, modul.InstitutionName, 120).bold();
    head.text(0, 6, rep.reportTitle).center().size(14).bold();
    head.text(0, 13, modul.PeriodText).center();
    head.hline(21);

    // Each eater starts a page of their own.
    Group& eater = rep.addGroup(QStringLiteral("LAPSID"));
    // Rows come one per eater, so a change of LAPSID starts a page for each row.
    eater.newPage = true;
    eater.header(1);

    Band& page = rep.detail(200);
    const double label = 0, value = 60, amounts = 120;
    double y = 0;
    // Moves y down by 6 at each call, so the order of the calls is the order on the page. Without
    // a mask the value starts at 60 as text; with one it ends at 120, which lines the numbers up.
    auto line = [&](const QString& caption, const QString& expression, const QString& mask = {}) {
        page.text(label, y, caption, 58);
        if (mask.isEmpty())
            page.value(value, y, expression, 110);
        else
            page.valueEndingAt(amounts, y, expression, 40).withMask(mask);
        y += 6;
    };
    line(QStringLiteral("Sööja"), QStringLiteral("NIMI"));
    line(QStringLiteral("Rühm"), QStringLiteral("GRUPP"));
    line(QStringLiteral("Viitenumber"), QStringLiteral("VIITENR"));
    y += 4;
    page.text(label, y, QStringLiteral("Söödud päevad")).bold();
    y += 6;
    line(QStringLiteral("Hommikusöök"), QStringLiteral("H"), QStringLiteral("0"));
    line(QStringLiteral("Lõunasöök"), QStringLiteral("L"), QStringLiteral("0"));
    line(QStringLiteral("Oode"), QStringLiteral("O"), QStringLiteral("0"));
    line(QStringLiteral("Õhtusöök"), QStringLiteral("U"), QStringLiteral("0"));
    y += 4;
    page.hline(y, 0, amounts);
    y += 2;
    line(QStringLiteral("Kuu toiduraha"), QStringLiteral("TASU"), QStringLiteral("0.00"));
    // Written out instead of through line, because this caption is itself a column that depends on
    // the sign of the debt.
    page.value(label, y, QStringLiteral("VOLGSILT"), 58);
    page.valueEndingAt(amounts, y, QStringLiteral("VOLG"), 40).withMask(QStringLiteral("0.00"));
    y += 6;
    line(QStringLiteral("Tasutud"), QStringLiteral("TASUTUD"), QStringLiteral("0.00"));
    page.hline(y, 0, amounts);
    y += 2;
    page.value(label, y, QStringLiteral("TASUDASILT"), 90).bold();
    page.valueEndingAt(amounts, y, QStringLiteral("TASUDA"), 40).withMask(QStringLiteral("0.00")).bold();
    y += 12;
    page.text(label, y, QStringLiteral("Saaja"), 58);
    page.text(value, y, modul.InstitutionName, 110);
    y += 6;
    page.text(label, y, QStringLiteral("Arveldusarve"), 58);
    page.text(value, y, bank.iban.isEmpty() ? QStringLiteral("(asutuse arveldusarve on sisestamata)") : bank.iban, 110);
    y += 6;
    page.text(label, y, QStringLiteral("Viitenumber"), 58);
    page.value(value, y, QStringLiteral("VIITENR"), 110).bold();
    // y is 112 after this, so the eight text lines that saveBankDetails allows, 5 apart, end at
    // 152 of the band's 200.
    y += 10;
    // The institution's own text, a line per line it holds.
    for (const QString& text : bank.text.split(u'\n')) {
        page.text(label, y, text.trimmed(), 170).whole();
        y += 5;
    }
    use(rep);
}

// Throws before any layout starts, so an empty choice makes neither a document nor a file.
std::vector<StatementRow> rowsToPrint(TDModul& modul, const StatementChoice& choice)
{
    std::vector<StatementRow> rows = readStatementRows(modul, choice);
    if (rows.empty())
        throw fb::Error(QStringLiteral("Valitud asutusel, rühmal või sööjal ei ole kedagi, kellele teatist teha."));
    return rows;
}

} // namespace

report::Document layoutStatements(const TDModul& modul, const BankDetails& bank, const std::vector<StatementRow>& rows)
{
    // The document is filled inside the callback, while the report and its source still exist, and
    // outlives them both.
    report::Document document;
    withStatementReport(modul, bank, rows, [&](const report::Report& rep) { document = report::layoutReport(rep); });
    return document;
}

report::Document makeStatements(TDModul& modul, const StatementChoice& choice)
{
    const std::vector<StatementRow> rows = rowsToPrint(modul, choice);
    return layoutStatements(modul, readBankDetails(modul, modul.InstitutionId), rows);
}

int saveStatementsPdf(TDModul& modul, const QString& fileName, const StatementChoice& choice)
{
    const std::vector<StatementRow> rows = rowsToPrint(modul, choice);
    int pages = 0;
    withStatementReport(modul, readBankDetails(modul, modul.InstitutionId), rows, [&](const report::Report& rep) {
        // savePdf supplies the sink and layoutReport sends its pages there instead of collecting
        // them; its result is the page count returned below.
        report::savePdf(rep.reportTitle, rep.page, fileName,
                        [&](const report::PageSink& sink) { pages = report::layoutReport(rep, sink); });
    });
    return pages;
}

} // namespace billing
