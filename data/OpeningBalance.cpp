#include "data/OpeningBalance.h"

#include "app/File.h"
#include "data/WorkLock.h"
#include "data/database.h"
#include "platform/dataset/Abort.h"
#include "platform/fb/DatabaseError.h"

#include <QPointer>

#include <cmath>
#include <optional>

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

// The stock of one foodstuff while its rows are summed: the quantity is minus the stock (stock
// coming in is negative), the price is the running unit price.
struct Group {
    QString foodstuff;
    double quantity = 0;
    double price = 0;

    void start(const QString& code, double kogus, double summa)
    {
        foodstuff = code;
        quantity = kogus;
        price = summa;
    }

    void add(double kogus, double summa)
    {
        const double newQuantity = kogus + quantity;
        // A stock that holds nothing takes the price of what comes in; without this a foodstuff
        // once used up exactly (its line of quantity 0 has price 0) would be valued at 0 ever after.
        const bool empty = std::abs(quantity) < 0.001;
        if (kogus < 0 && (price > 0.01 || price < -0.01 || empty))
            price = std::abs(newQuantity) >= 0.001 ? (summa * kogus + price * quantity) / newQuantity : 0;
        quantity = newQuantity;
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
            if (storedMeanwhile()) {
                work.rollback();
                m.QOstM.refresh();
                m.QOstM.first();
                MsgBox(3, QStringLiteral("Teine töökoht on selle kuu algsaldo vahepeal arvutanud."));
                return {OpeningBalanceResult::Present};
            }
            compute();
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
        // The cursor's UNION delivers the rows sorted by foodstuff, opening balance first, then by
        // date, incoming before outgoing: the groups below depend on that order.
        Group group;
        for (rows.open(); !rows.eof(); rows.next()) {
            const QString code = rows.value(QStringLiteral("KAUP")).toString();
            const double kogus = rows.value(QStringLiteral("KOGUS")).toDouble();
            const double summa = rows.value(QStringLiteral("SUMMA")).toDouble();
            if (code != group.foodstuff) {
                if (!group.foodstuff.isEmpty())
                    writeLine(group);
                group.start(code, kogus, summa);
            } else {
                group.add(kogus, summa);
            }
        }
        if (!group.foodstuff.isEmpty())
            writeLine(group);
        rows.close();

        document.setValue(QStringLiteral("SUMMA"), m_total);
        document.post();
        m.QOstD.close();
    }

    void writeLine(const Group& group)
    {
        DataSet& lines = m.QOstD;
        const double quantity = -group.quantity;
        lines.append();
        lines.setValue(QStringLiteral("KAUP"), group.foodstuff);
        lines.setValue(QStringLiteral("KOGUS"), quantity);
        lines.setValue(QStringLiteral("HIND"), quantity * group.price);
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
    if (MsgBox(0, QStringLiteral("Algsaldo puudub! Kas soovite arvutada?")) != mrYes)
        return {OpeningBalanceResult::NotWanted};
    return Job(modul).run();
}
