#include "reports/ReportRunner.h"

#include "platform/messages/Messages.h"
#include "data/Selection.h"
#include "data/WorkLock.h"
#include "data/database.h"
#include "platform/dataset/Abort.h"
#include "platform/fb/DatabaseError.h"
#include "platform/report/ReportError.h"
#include "reports/Koond.h"
#include "reports/Laoseis.h"
#include "reports/MahaAkt.h"
#include "reports/MyykRaport.h"
#include "reports/OstRaport.h"
#include "platform/report/PagePainter.h"
#include "reports/PrintJob.h"
#include "reports/SoojadRaport.h"
#include "reports/Toitevaartus.h"
#include "reports/ToidurahaRaport.h"

#include <QEventLoop>

#include <iterator>

namespace reports {

namespace {

const char* const kActionNames[] = {"Osturaport", "MyykRaport", "Laoseis",     "Soojad",
                                    "Tasumine",   "Koond",      "Mahakandmine", "Toitevaartus"};

// The institution goes to the database as its decimal text.
QString decimal(int id)
{
    return QString::number(id);
}

// asutus, kuup1, kuup2 in that order, as the month reports take them.
void bindMonth(DataSet& dataSet, const TDModul& modul)
{
    dataSet.setParam(QStringLiteral("asutus"), decimal(modul.InstitutionId));
    dataSet.setParam(QStringLiteral("kuup1"), modul.monthStart());
    dataSet.setParam(QStringLiteral("kuup2"), modul.monthEnd());
}

} // namespace

QString actionName(ReportKind kind)
{
    return QString::fromLatin1(kActionNames[int(kind)]);
}

std::optional<ReportKind> reportKindByName(const QString& name)
{
    for (int i = 0; i < int(std::size(kActionNames)); ++i)
        if (name.compare(QLatin1String(kActionNames[i]), Qt::CaseInsensitive) == 0)
            return ReportKind(i);
    return std::nullopt;
}

ReportRun::OpenDataSets::~OpenDataSets()
{
    for (DataSet* d : sets)
        d->close();
}

ReportRun::ReportRun(TDModul& modul, ReportKind kind)
    : m_modul(modul)
    , m_kind(kind)
{
    // Everything is read from the selection as it stands now.
    switch (kind) {
    case ReportKind::Osturaport:
        bindMonth(modul.IBOOst, modul);
        open(modul.IBOOst);
        // The lines follow the current document; the report reads each document's in turn.
        modul.IBOOstD.setParam(QStringLiteral("id"), modul.IBOOst.isEmpty() ? QVariant() : modul.IBOOst.value(QStringLiteral("ID")));
        open(modul.IBOOstD);
        m_template = std::make_unique<TROstRaport>(modul);
        break;
    case ReportKind::MyykRaport:
        withStockProcedure({modul.InstitutionId}, [&] { open(modul.IBOMyyk); });
        m_template = std::make_unique<TRMyykRaport>(modul);
        break;
    case ReportKind::Laoseis:
        withStockProcedure({modul.InstitutionId}, [&] {
            modul.IBOLaoseis.setParam(QStringLiteral("asutus"), decimal(modul.InstitutionId));
            open(modul.IBOLaoseis);
        });
        m_template = std::make_unique<TRLaoseis>(modul);
        break;
    case ReportKind::Soojad:
        bindMonth(modul.IBOSoojad, modul);
        open(modul.IBOSoojad);
        m_template = std::make_unique<TRSoojadRaport>(modul);
        break;
    case ReportKind::Tasumine:
        bindMonth(modul.IBOToiduraha, modul);
        open(modul.IBOToiduraha);
        m_template = std::make_unique<TRToidurahaRaport>(modul);
        break;
    case ReportKind::Koond: {
        // Read through a query of its own, so that an open institutions register keeps its rows.
        const std::vector<InstitutionEntry> institutions = readInstitutions(modul);
        std::vector<int> ids;
        for (const InstitutionEntry& institution : institutions)
            ids.push_back(institution.id);
        withStockProcedure(ids, [&] {
            for (const InstitutionEntry& institution : institutions)
                runStockProcedure(institution.id, institution.name);
            modul.IBOKoond.setParam(QStringLiteral("kuup1"), modul.monthStart());
            open(modul.IBOKoond);
        });
        m_template = std::make_unique<TRKoondRaport>(modul);
        break;
    }
    case ReportKind::Mahakandmine:
        m_template = std::make_unique<TRMahaAkt>(modul, modul.InstitutionId, modul.monthStart());
        break;
    case ReportKind::Toitevaartus:
        m_template = std::make_unique<TRToitevaartus>(modul, modul.InstitutionId, modul.monthStart());
        break;
    }
    m_template->PeriodText = modul.PeriodText;
    if (kind != ReportKind::Koond)
        m_template->InstitutionName = modul.InstitutionName;
}

// The stock procedure fills work tables that every seat shares: its run and the reading of its
// rows are one unit of work under the locks of the procedure and of the institutions, so that
// no other seat's run removes or replaces the rows in between. A seat that keeps them longer
// than the lock wait ends the report with the conflict message.
void ReportRun::withStockProcedure(const std::vector<int>& institutions, const std::function<void()>& runAndRead)
{
    QStringList locks{worklock::stockProcedure()};
    for (int id : institutions)
        locks << worklock::institution(id);
    try {
        UnitOfWork work(m_modul.Trans);
        worklock::acquire(m_modul, locks);
        try {
            if (m_kind != ReportKind::Koond)
                runStockProcedure(m_modul.InstitutionId, QString());
            runAndRead();
        } catch (const Abort&) {
            // A negative stock balance: the work tables stay as the procedure left them.
            work.commit();
            throw;
        }
        work.commit();
    } catch (const fb::DatabaseError& e) {
        if (!e.isConflict())
            throw;
        ErrorBoxText(worklock::errorText(e));
        throw Abort();
    }
}

ReportRun::~ReportRun() = default;

void ReportRun::open(DataSet& dataSet)
{
    // An earlier run whose preview is still open keeps it open with that run's rows.
    dataSet.close();
    dataSet.open();
    m_open.sets.push_back(&dataSet);
}

// The summary names the institution; the reports of one institution need not.
void ReportRun::runStockProcedure(int institutionId, const QString& institutionName)
{
    StoredProc& proc = m_modul.PMyykRaport;
    proc.setParam(QStringLiteral("ASUTUS"), decimal(institutionId));
    proc.setParam(QStringLiteral("KUUP1"), m_modul.monthStart());
    proc.setParam(QStringLiteral("KUUP2"), m_modul.monthEnd());
    proc.execute();
    if (proc.output(QStringLiteral("ERR")).toInt() <= 0)
        return;
    const QString day = proc.output(QStringLiteral("ERRKUUP")).toString();
    const QString food = proc.output(QStringLiteral("ERRKAUP")).toString();
    if (m_kind == ReportKind::Koond)
        ErrorBox(QStringLiteral("%s: Laojääk on negatiivne: (%s) %s "), institutionName, day, food);
    else
        ErrorBox(QStringLiteral("Laojääk on negatiivne: (%s) %s "), day, food);
    throw Abort();
}

report::Document ReportRun::generate() const
{
    return m_template->generate();
}

namespace {

void runAndWait(TDModul& modul, ReportKind kind, const PreviewHook& showPreview)
{
    ReportRun run(modul, kind);
    PrintJob job(std::make_shared<const report::Document>(run.generate()), run.reportTemplate().PeriodText);
    QEventLoop wait;
    QObject::connect(&job, &PrintJob::previewClosed, &wait, &QEventLoop::quit);
    showPreview(job);
    // Quitting the application ends this loop as well.
    if (!job.isPreviewClosed())
        wait.exec();
}

// A run's errors: the food money report shows its own, whatever they are; the others' are thrown
// to the caller. False when the report was refused or failed.
bool guarded(ReportKind kind, const std::function<void()>& run)
{
    try {
        if (kind != ReportKind::Tasumine) {
            run();
            return true;
        }
        try {
            run();
            return true;
        } catch (const fb::Error& e) {
            ErrorBoxText(worklock::errorText(e));
        } catch (const report::ReportError& e) {
            ErrorBoxText(e.message());
        } catch (const Abort&) {
            throw;
        } catch (const std::exception& e) {
            ErrorBoxText(QString::fromUtf8(e.what()));
        }
        return false;
    } catch (const Abort&) {
        return false;
    }
}

} // namespace

bool runReport(TDModul& modul, ReportKind kind, const PreviewHook& showPreview)
{
    return guarded(kind, [&] { runAndWait(modul, kind, showPreview); });
}

bool saveReportPdf(TDModul& modul, ReportKind kind, const QString& fileName, QString* title)
{
    return guarded(kind, [&] {
        ReportRun run(modul, kind);
        const report::Report& rep = run.reportTemplate().QReport;
        if (title)
            *title = rep.reportTitle;
        report::savePdf(rep.reportTitle, rep.page, fileName,
                        [&](const report::PageSink& sink) { run.reportTemplate().generate(sink); });
    });
}

} // namespace reports
