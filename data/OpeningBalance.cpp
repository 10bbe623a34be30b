#include "data/OpeningBalance.h"

#include "platform/messages/Messages.h"
#include "data/MonthClosing.h"
#include "data/Journal.h"
#include "data/WorkLock.h"
#include "data/database.h"
#include "platform/dataset/Abort.h"
#include "platform/dataset/ValueText.h"
#include "platform/fb/DatabaseError.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <QPointer>

#include <cmath>
#include <functional>
#include <iterator>
#include <optional>
#include <utility>

namespace {

// QOstD must show the lines of QOstM's current row, so that the lines written belong to the new
// document. Without the purchases window there is no source to follow: the job lends QOstD one
// and gives the previous link back when it ends.
class LinesFollowDocuments {
public:
    explicit LinesFollowDocuments(TDModul& m)
        : m_lines(m.QOstD)
    {
        DataSource* master = m_lines.masterSource();
        if (master && master->dataSet() == &m.QOstM)
            return;
        m_previous = master;
        m_own.emplace();
        m_own->setDataSet(&m.QOstM);
        m_lines.close();
        m_lines.setMasterLink(&*m_own, QStringLiteral("MASTER"), QStringLiteral("ID"));
    }
    ~LinesFollowDocuments()
    {
        if (!m_own)
            return;
        m_lines.close();
        m_lines.setMasterLink(m_previous, QStringLiteral("MASTER"), QStringLiteral("ID"));
    }
    LinesFollowDocuments(const LinesFollowDocuments&) = delete;
    LinesFollowDocuments& operator=(const LinesFollowDocuments&) = delete;

private:
    DataSet& m_lines;
    QPointer<DataSource> m_previous;
    std::optional<DataSource> m_own;
};

// The stock of one foodstuff while its rows are summed, valued as CRT_M_RAPORT values it: an
// incoming row always moves the price to the weighted average of what was there and what came
// (a stock that comes to nothing is worth nothing), an outgoing row leaves at that price. The
// operations are the procedure's own, in its order, so both arrive at the same figures.
struct Group {
    QString foodstuff;
    double stock = 0;
    double price = 0;

    void start(const QString& code)
    {
        foodstuff = code;
        stock = 0;
        price = 0;
    }

    // kogus: stock coming in is negative; hind: the value coming in. A purchase line is incoming
    // whatever its sign (a return lowers the stock at its own value).
    void add(bool incoming, double kogus, double hind)
    {
        if (incoming) {
            const double bought = -kogus;
            const double newStock = stock + bought;
            const double value = price * stock + hind;
            price = std::abs(newStock) >= 0.001 ? value / newStock : 0;
            stock = newStock;
        } else {
            stock = stock - kogus;
        }
    }
};

class Job {
public:
    explicit Job(TDModul& m)
        : m(m)
    {
    }

    OpeningBalanceResult run()
    {
        LinesFollowDocuments linked(m);
        UnitOfWork work(m.Trans);
        try {
            // Another seat may have answered the same question: the check is made again under
            // the institution's lock, in this unit of work, so that only one document is stored.
            worklock::acquire(m, {worklock::institution(m.InstitutionId)});
            monthclose::refuseIfClosed(m, m.InstitutionId, m.monthStart()); // closed by another seat meanwhile
            if (storedMeanwhile()) {
                work.rollback();
                m.QOstM.refresh();
                m.QOstM.first();
                MsgBox(3, QStringLiteral("Teine töökoht on selle kuu algsaldo vahepeal arvutanud."));
                return {OpeningBalanceResult::Present};
            }
            journal::startJob(m, QStringLiteral("OST_M"), m.InstitutionId, m.monthStart(),
                              QStringLiteral("Algsaldo arvutus"));
            compute();
            journal::endJob(m);
            work.commit();
            return {OpeningBalanceResult::Stored, m_lines, m_total};
        } catch (const Abort&) {
            // The rule that refused has spoken already.
        } catch (const fb::Error& e) {
            ErrorBoxText(worklock::errorText(e));
        } catch (const std::exception& e) {
            ErrorBoxText(QString::fromLocal8Bit(e.what()));
        }
        giveUp(work);
        return {OpeningBalanceResult::Failed};
    }

private:
    // What the other seats have committed, read in this unit of work.
    bool storedMeanwhile()
    {
        ScratchQuery& q = m.Query1;
        q.setSql(QStringLiteral("select count(*) as N from ost_m where asutusid=:asutus and kuup>=:kuup1 "
                                "and kuup<:kuup2 and laojaak<>0"));
        q.setParam(QStringLiteral("asutus"), m.InstitutionId);
        q.setParam(QStringLiteral("kuup1"), m.monthStart());
        q.setParam(QStringLiteral("kuup2"), m.monthEnd());
        const bool found = q.run() && q.value(QStringLiteral("N")).toInt() > 0;
        q.unprepare();
        return found;
    }

    void compute()
    {
        m.QOstD.open();
        // The document's total rule sums every stored line: run after each of thousands of lines
        // it would make the job grow with their square. It runs once, after the last line.
        std::function<void(DataSet&)> totalRule = std::exchange(m.QOstD.afterPost, nullptr);
        struct Restore {
            DataSet& lines;
            std::function<void(DataSet&)>& rule;
            ~Restore() { lines.afterPost = std::move(rule); }
        } restore{m.QOstD, totalRule};
        const QDate thisMonth = m.monthStart();
        const QDate previousMonth = thisMonth.addMonths(-1);

        DataSet& document = m.QOstM;
        document.insert();
        document.setValue(QStringLiteral("LAOJAAK"), 1);
        document.setValue(QStringLiteral("KUUP"), thisMonth);
        document.setValue(QStringLiteral("FIRMA"), QStringLiteral("Laojääk"));

        ForwardCursor& rows = m.CLaojaak;
        rows.setParam(QStringLiteral("asutus"), m.InstitutionId);
        rows.setParam(QStringLiteral("KUUP1"), previousMonth);
        rows.setParam(QStringLiteral("KUUP2"), thisMonth);
        // The cursor delivers the rows sorted by foodstuff, then by date, a day's incoming rows
        // before its outgoing ones: the groups below depend on that order.
        Group group;
        for (rows.open(); !rows.eof(); rows.next()) {
            const QString code = rows.value(QStringLiteral("KAUP")).toString();
            if (code != group.foodstuff) {
                if (!group.foodstuff.isEmpty())
                    writeLine(group);
                group.start(code);
            }
            group.add(rows.value(QStringLiteral("LIIK")).toInt() == 0, rows.value(QStringLiteral("KOGUS")).toDouble(),
                      rows.value(QStringLiteral("HIND")).toDouble());
        }
        if (!group.foodstuff.isEmpty())
            writeLine(group);
        rows.close();
        if (m_lines > 0 && totalRule)
            totalRule(m.QOstD);

        document.setValue(QStringLiteral("SUMMA"), m_total);
        document.post();
        m.QOstD.close();
    }

    void writeLine(const Group& group)
    {
        DataSet& lines = m.QOstD;
        // Sums of many movements carry float noise (0.5999999…): the quantity is stored as it is
        // shown, to the gram, never -0; the value stays that of the unrounded stock.
        lines.append();
        lines.setValue(QStringLiteral("KAUP"), group.foodstuff);
        lines.setValue(QStringLiteral("KOGUS"), roundToScale(group.stock, 3));
        lines.setValue(QStringLiteral("HIND"), group.stock * group.price);
        lines.post();
        // The stored total, rounded to cents, so that the document's total is the sum of its lines.
        m_total += lines.value(QStringLiteral("HIND")).toDouble();
        ++m_lines;
    }

    // Nothing of the attempt stays: not in the database, not in the datasets. The error has been
    // shown; a failure while giving up adds nothing to it.
    void giveUp(UnitOfWork& work) noexcept
    {
        try {
            m.CLaojaak.close();
        } catch (...) {
        }
        try {
            if (m.QOstD.isActive())
                m.QOstD.cancel();
            m.QOstM.cancel();
        } catch (...) {
        }
        try {
            work.rollback();
        } catch (...) {
        }
        // The document was stored with its first line: the list forgets it as the database has.
        try {
            m.QOstM.refresh();
        } catch (...) {
        }
    }

    TDModul& m;
    int m_lines = 0;
    double m_total = 0;
};

} // namespace

OpeningBalanceResult QOstMAfterOpen(TDModul& modul)
{
    DataSet& documents = modul.QOstM;
    // Opening-balance documents come first in the month's order: the first row tells.
    documents.first();
    if (documents.value(QStringLiteral("LAOJAAK")).toInt() != 0)
        return {OpeningBalanceResult::Present};
    // A closed month stays as it was reported, without an opening balance too.
    if (monthclose::selectedMonthClosed(modul))
        return {OpeningBalanceResult::Closed};
    if (MsgBox(0, QStringLiteral("Algsaldo puudub! Kas soovite arvutada?")) != mrYes)
        return {OpeningBalanceResult::NotWanted};
    return Job(modul).run();
}

OpeningBalanceResult computeOpeningBalance(TDModul& modul)
{
    if (monthclose::selectedMonthClosed(modul))
        return {OpeningBalanceResult::Closed};
    DataSet& documents = modul.QOstM;
    const auto present = [&] {
        documents.first();
        return documents.value(QStringLiteral("LAOJAAK")).toInt() != 0;
    };
    if (documents.isActive()) {
        // The purchases window shows the month: its document being typed is saved first.
        documents.checkBrowseMode();
        return present() ? OpeningBalanceResult{OpeningBalanceResult::Present} : Job(modul).run();
    }
    // Opened here without the question that opening asks.
    struct Quiet {
        DataSet& ds;
        std::function<void(DataSet&)> afterOpen = std::exchange(ds.afterOpen, nullptr);
        ~Quiet()
        {
            ds.close();
            ds.afterOpen = std::move(afterOpen);
        }
    } quiet{documents};
    documents.open();
    return present() ? OpeningBalanceResult{OpeningBalanceResult::Present} : Job(modul).run();
}

bool openingBalanceMissing(fb::Transaction& t, int institutionId, QDate month)
{
    const QDate start(month.year(), month.month(), 1);
    const QDate previous = start.addMonths(-1);
    // The month before's purchases (its own opening balance among them) less what its menu
    // sheets used, foodstuff by foodstuff, as the opening balance sums them.
    fb::Statement st(
        t, QStringLiteral(
               "select (select count(*) from ost_m where asutusid = ? and kuup >= ? and kuup < ? and laojaak <> 0), "
               "(select count(*) from (select kaup from ("
               "  select d.kaup, d.kogus from ost_d d join ost_m m on m.id = d.master "
               "  where m.asutusid = ? and m.kuup >= ? and m.kuup < ? "
               "  union all "
               "  select d.kaup, -(coalesce(d.kogus1, 0) + coalesce(d.kogus2, 0) + coalesce(d.kogus3, 0) "
               "    + coalesce(d.kogus4, 0)) from myyk_d d join myyk_m m on m.id = d.master "
               "  where m.asutusid = ? and m.kuup >= ? and m.kuup < ?) liikumine (kaup, kogus) "
               "  group by kaup having abs(sum(coalesce(kogus, 0))) >= 0.0005) laos) "
               "from rdb$database"));
    const QVariant values[]
        = {institutionId, start, start.addMonths(1), institutionId, previous, start, institutionId, previous, start};
    for (int i = 0; i < int(std::size(values)); ++i)
        st.setParam(i, values[i]);
    fb::Cursor c = st.open(t);
    return c.next() && c.value(0).toInt() == 0 && c.value(1).toInt() > 0;
}

QString openingBalanceMissingText(QDate month)
{
    const QDate start(month.year(), month.month(), 1);
    return QStringLiteral("Kuu %1 algsaldo puudub, kuigi eelmise kuu (%2) lõpus oli laos toiduaineid: "
                          "see laoseis jääb arvestusest välja.")
        .arg(monthclose::monthText(start), monthclose::monthText(start.addMonths(-1)));
}
