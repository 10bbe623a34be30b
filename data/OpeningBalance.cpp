#include "data/OpeningBalance.h"

#include "platform/messages/Messages.h"
#include "data/MonthClosing.h"
#include "data/Journal.h"
#include "data/WorkLock.h"
#include "data/database.h"
#include "platform/dataset/Abort.h"
#include "platform/fb/DatabaseError.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <functional>
#include <iterator>
#include <utility>

namespace {

class Job {
public:
    explicit Job(TDModul& m)
        : m(m)
    {
    }

    OpeningBalanceResult run()
    {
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

    // The server sums the month before's rows foodstuff by foodstuff and stores the document, its
    // lines and then its total once, in one call: a line at a time from here cost two round trips
    // per foodstuff over the network.
    void compute()
    {
        // The lines come from the server, not through QOstD: it is closed so that it reads them
        // when it opens again.
        m.QOstD.close();
        const QDate thisMonth = m.monthStart();
        ScratchQuery& q = m.Query1;
        q.setSql(QStringLiteral("select id, read, summa from algsaldo_arvuta(:asutus, :kuup1, :kuup2)"));
        q.setParam(QStringLiteral("asutus"), m.InstitutionId);
        q.setParam(QStringLiteral("kuup1"), thisMonth.addMonths(-1));
        q.setParam(QStringLiteral("kuup2"), thisMonth);
        if (!q.run()) {
            q.unprepare();
            throw fb::Error(QStringLiteral("Algsaldo arvutus ei andnud tulemust."));
        }
        const QVariant document = q.value(QStringLiteral("ID"));
        const QVariant total = q.value(QStringLiteral("SUMMA"));
        m_lines = q.value(QStringLiteral("READ")).toInt();
        m_total = total.toDouble();
        q.unprepare();
        // The total shown beside the lines, as their rule shows it after a line is saved.
        if (m_lines > 0)
            emit m.documentTotalChanged(total.toString());
        // The list shows the new document first, as its current row.
        m.QOstM.refresh();
        m.QOstM.locate(QStringLiteral("ID"), document);
    }

    // Nothing of the attempt stays: not in the database, not in the datasets. The error has been
    // shown; a failure while giving up adds nothing to it.
    void giveUp(UnitOfWork& work) noexcept
    {
        try {
            m.QOstM.cancel();
        } catch (...) {
        }
        try {
            work.rollback();
        } catch (...) {
        }
        // The list may show the document already: it forgets it as the database has.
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
    // sheets used and its write-offs took, foodstuff by foodstuff, as the opening balance sums them.
    fb::Statement st(
        t, QStringLiteral(
               "select (select count(*) from ost_m where asutusid = ? and kuup >= ? and kuup < ? and laojaak <> 0), "
               "(select count(*) from (select kaup from ("
               "  select d.kaup, d.kogus from ost_d d join ost_m m on m.id = d.master "
               "  where m.asutusid = ? and m.kuup >= ? and m.kuup < ? "
               "  union all "
               "  select d.kaup, -(coalesce(d.kogus1, 0) + coalesce(d.kogus2, 0) + coalesce(d.kogus3, 0) "
               "    + coalesce(d.kogus4, 0)) from myyk_d d join myyk_m m on m.id = d.master "
               "  where m.asutusid = ? and m.kuup >= ? and m.kuup < ? "
               "  union all "
               "  select d.kaup, iif(m.liik = 1, d.kogus, -d.kogus) from maha_d d join maha_m m on m.id = d.master "
               "  where m.asutusid = ? and m.kuup >= ? and m.kuup < ?) liikumine (kaup, kogus) "
               "  group by kaup having abs(sum(coalesce(kogus, 0))) >= 0.0005) laos) "
               "from rdb$database"));
    const QVariant values[]
        = {institutionId, start, start.addMonths(1), institutionId, previous, start, institutionId, previous, start,
           institutionId, previous, start};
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
