#include "foodmoney/EatingDays.h"

#include "platform/messages/Messages.h"
#include "data/MonthClosing.h"
#include "data/Journal.h"
#include "data/WorkLock.h"
#include "data/database.h"
#include "data/rules.h"
#include "platform/dataset/Abort.h"
#include "platform/fb/DatabaseError.h"

#include <QDateTime>

namespace {

QDateTime midnight(QDate date)
{
    return QDateTime(date, QTime(0, 0));
}

} // namespace

EatingDays::EatingDays(TDModul& modul, DataSource& eaters, QObject* parent)
    : QObject(parent)
    , QPaevad(modul.Trans)
    , m_modul(modul)
    , m_eaters(eaters)
{
    QPaevad.setSql(QStringLiteral("SELECT *\nFROM SOOgipaevad\nwhere kuup>=:kuup1 and kuup<:kuup2\nfor update"));
    QPaevad.setMasterLink(&eaters, QStringLiteral("lapsid"), QStringLiteral("laps.id"));
    for (const char* column : {"H", "L", "O", "U"}) {
        ColumnSettings& s = QPaevad.columnSettings(QString::fromLatin1(column));
        s.checkBox = true;
        s.required = true;
        s.defaultValue = 0; // a new row shows unticked boxes and stores them as 0
    }
    const std::pair<const char*, const char*> labels[] = {{"KUUP", "Kuupäev"}, {"U", "Õ"},      {"HIND1", "Hommik"},
                                                          {"HIND2", "Lõuna"},  {"HIND3", "Oode"}, {"HIND4", "Õhtu"}};
    for (const auto& [column, text] : labels)
        QPaevad.columnSettings(QString::fromLatin1(column)).label = QString::fromUtf8(text);
    const std::pair<const char*, int> widths[] = {{"H", 28}, {"L", 30}, {"O", 33}, {"U", 26}, {"KUUP", 91}};
    for (const auto& [column, pixels] : widths)
        QPaevad.columnSettings(QString::fromLatin1(column)).width = pixels;
    QPaevad.columnSettings(QStringLiteral("LAPSID")).hidden = true;
    QPaevad.beforeOpen = [this](DataSet& ds) { QPaevadBeforeOpen(ds); };
    QPaevad.setErrorTranslator(explainWriteError);
    QPaevad.beforePost = [this](DataSet& ds) { QPaevadBeforePost(ds); };
    DPaevad.setDataSet(&QPaevad);
}

void EatingDays::QPaevadBeforeOpen(DataSet& ds)
{
    ds.setParam(QStringLiteral("KUUP1"), midnight(m_modul.monthStart()));
    ds.setParam(QStringLiteral("KUUP2"), midnight(m_modul.monthEnd()));
    monthclose::followClosedState(m_modul, ds);
}


// An eating day belongs to the month it is entered in: one dated elsewhere would vanish from the
// view and be charged in another month's calculation.
void EatingDays::QPaevadBeforePost(DataSet& ds)
{
    const QVariant value = ds.value(QStringLiteral("KUUP"));
    const QDate date = value.toDate();
    if (value.isNull() || !date.isValid())
        return; // the required date is checked by the dataset
    if (date >= m_modul.monthStart() && date < m_modul.monthEnd())
        return;
    ErrorBox(QStringLiteral("Kuupäev %s ei ole valitud kuus (%s). Söögipäeva saab sisestada ainult selle kuu kohta."),
             date.toString(QStringLiteral("dd.MM.yyyy")), m_modul.PeriodText);
    throw Abort();
}

DataSet* EatingDays::eaterList() const
{
    return m_eaters.dataSet();
}

int EatingDays::generateInServer(const QVariant& eater)
{
    ScratchQuery& q = m_modul.Query1;
    q.clear();
    q.setSql(QStringLiteral("select read from soogipaevad_genereeri(:asutus, :kuup1, :kuup2, :laps)"));
    q.setParam(QStringLiteral("asutus"), m_modul.InstitutionId);
    q.setParam(QStringLiteral("kuup1"), m_modul.monthStart());
    q.setParam(QStringLiteral("kuup2"), m_modul.monthEnd());
    q.setParam(QStringLiteral("laps"), eater);
    const int written = q.run() ? q.value(QStringLiteral("READ")).toInt() : 0;
    q.unprepare();
    return written;
}

JobResult EatingDays::generateForSelected()
{
    const DataSet* eaters = eaterList();
    // An empty (or unopened) list has no selected eater to generate for.
    if (!eaters || !eaters->isActive() || eaters->currentRow() < 0)
        return JobResult::Done;
    if (monthclose::refusedAsClosed(m_modul))
        return JobResult::Failed;
    if (!QPaevad.isActive())
        QPaevad.open();

    const bool replacing = !QPaevad.isEmpty();
    if (replacing) {
        if (MsgBox(0, QStringLiteral("Kas soovite genereerida vaikimisi söögikorrad?")) != mrYes)
            return JobResult::Declined;
        if (QPaevad.state() != DataSetState::Browse)
            QPaevad.cancel();
    }

    // The old days go and the new come in one unit of work, journalled as one run: a failure
    // half-way leaves the eater's month as it was.
    JobResult result = JobResult::Failed;
    DPaevad.setEnabled(false);
    try {
        UnitOfWork work(m_modul.Trans);
        try {
            // Not while another seat generates or calculates the institution's month.
            worklock::acquire(m_modul, {worklock::institution(m_modul.InstitutionId)});
            journal::startJob(m_modul, QStringLiteral("SOOGIPAEVAD"), m_modul.InstitutionId, m_modul.monthStart(),
                              QStringLiteral("Söögikordade genereerimine sööjale %1")
                                  .arg(eaters->value(QStringLiteral("ID")).toInt()));
            if (replacing) {
                ScratchQuery& q = m_modul.Query1;
                q.clear();
                q.setSql(QStringLiteral("delete FROM SOOgipaevad where lapsid=:laps and kuup>=:kuup1 and kuup<:kuup2"));
                q.setParam(QStringLiteral("laps"), eaters->value(QStringLiteral("ID")).toInt());
                q.setParam(QStringLiteral("KUUP1"), midnight(m_modul.monthStart()));
                q.setParam(QStringLiteral("KUUP2"), midnight(m_modul.monthEnd()));
                q.execute();
                q.unprepare();
            }
            generateInServer(eaters->value(QStringLiteral("ID")).toInt());
            journal::endJob(m_modul);
            work.commit();
        } catch (...) {
            // The row that failed is given up, or the rollback's re-reading would post it again.
            QPaevad.cancel();
            throw;
        }
        result = JobResult::Done;
    } catch (const Abort&) {
        // The rule that refused has said why; the unit of work is undone.
    } catch (const fb::Error& e) {
        ErrorBoxText(worklock::errorText(e));
    } catch (const std::exception& e) {
        ErrorBoxText(QString::fromUtf8(e.what()));
    }
    try {
        QPaevad.refresh();
    } catch (const fb::Error& e) {
        ErrorBoxText(worklock::errorText(e));
    }
    DPaevad.setEnabled(true);
    return result;
}

JobResult EatingDays::generateForAllNew()
{
    if (monthclose::refusedAsClosed(m_modul))
        return JobResult::Failed;
    if (MsgBox(0, QStringLiteral("Kas soovite genereerida söögikorrad kõikidele uutele sööjatele?")) == mrNo)
        return JobResult::Declined;
    if (!eaterList())
        return JobResult::Done;

    JobResult result = JobResult::Failed;
    DPaevad.setEnabled(false);
    try {
        UnitOfWork work(m_modul.Trans);
        try {
            // Two seats generating the same month would both find the same eaters new.
            worklock::acquire(m_modul, {worklock::institution(m_modul.InstitutionId)});
            journal::startJob(m_modul, QStringLiteral("SOOGIPAEVAD"), m_modul.InstitutionId, m_modul.monthStart(),
                              QStringLiteral("Söögikordade genereerimine uutele sööjatele"));
            if (!QPaevad.isActive())
                QPaevad.open(); // opens the eaters list first
            // An eater just typed in is stored first, so that the server sees the patterns shown.
            eaterList()->checkBrowseMode();
            QPaevad.checkBrowseMode();
            generateInServer(QVariant());
            journal::endJob(m_modul);
            work.commit();
        } catch (...) {
            // The row that failed is given up, or the rollback's re-reading would post it again.
            QPaevad.cancel();
            throw;
        }
        result = JobResult::Done;
        QPaevad.refresh();
        eaterList()->first();
    } catch (const Abort&) {
        // The rule that refused has said why; the unit of work is undone.
    } catch (const fb::Error& e) {
        ErrorBoxText(worklock::errorText(e));
    } catch (const std::exception& e) {
        ErrorBoxText(QString::fromUtf8(e.what()));
    }
    DPaevad.setEnabled(true);
    return result;
}
