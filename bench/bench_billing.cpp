// Parents' statements and the bank import on a generated month of 1,000 eaters:
// the statements laid out and saved as one PDF (target 3 s); a statement of 5,000 entries read,
// matched and shown in the import window (target 1 s) and stored (target 2 s).
//
//   QT_QPA_PLATFORM=offscreen bench_billing
//
// With --memory EATERS [whole]: the peak memory of the statements of that many eaters written as
// one PDF page by page (or, with whole, laid out whole first as the preview holds them).
//
// The database has forced writes on, as the users' databases have.

#include "bench/BenchDatabase.h"
#include "bench/BenchMemory.h"
#include "bench/BenchTimer.h"
#include "platform/messages/Messages.h"
#include "billing/BankImport.h"
#include "billing/BillingWindows.h"
#include "billing/Statements.h"
#include "data/ReferenceNumber.h"
#include "data/Schema.h"
#include "data/Selection.h"
#include "data/database.h"
#include "platform/report/PagePainter.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

constexpr int kEaters = 1000;
constexpr int kEntries = 5000;
const QDate kMarch(2024, 3, 1);

void line(const QString& what, double ms, const QString& target)
{
    QTextStream(stdout) << QStringLiteral("  %1 %2 ms   (%3)\n").arg(what, -44).arg(ms, 9, 'f', 1).arg(target);
}

class Quiet : public MessagePresenter {
public:
    void error(const QString& text) override { qFatal("error: %s", qPrintable(text)); }
    int ask(int, const QString&) override { return mrYes; }
    void standardError(const QString& text) override { error(text); }
};

// A statement of the month: every entry a payment of an eater by reference number, unique
// references of the bank.
void writeStatement(const QString& path)
{
    QString xml = QStringLiteral("<?xml version='1.0' encoding='UTF-8'?>\n"
                                 "<Document xmlns='urn:iso:std:iso:20022:tech:xsd:camt.053.001.02'><BkToCstmrStmt><Stmt>"
                                 "<Acct><Id><IBAN>EE941010220034560017</IBAN></Id></Acct>\n");
    for (int i = 0; i < kEntries; ++i)
        xml += QStringLiteral("<Ntry><Amt Ccy='EUR'>%1.%2</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts>"
                              "<BookgDt><Dt>2024-03-%3</Dt></BookgDt><AcctSvcrRef>B%4</AcctSvcrRef>"
                              "<NtryDtls><TxDtls><RltdPties><Dbtr><Nm>Maksja %4</Nm></Dbtr></RltdPties>"
                              "<RmtInf><Strd><CdtrRefInf><Ref>%5</Ref></CdtrRefInf></Strd></RmtInf></TxDtls></NtryDtls></Ntry>\n")
                   .arg(10 + i % 40)
                   .arg(i % 100, 2, 10, QLatin1Char('0'))
                   .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                   .arg(i)
                   .arg(billing::eaterReference(1 + i % kEaters));
    xml += QStringLiteral("</Stmt></BkToCstmrStmt></Document>\n");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write the statement");
    f.write(xml.toUtf8());
}

// The month: eaters with fees, debts and a meal every weekday, forced writes on.
void fillMonth(const QString& path, const QString& ini, int eaters)
{
    fb::Attachment att = schema::createDatabase(path, {});
    writeIni(ini, path);
    Batch b(att);
    b.run(QStringLiteral("insert into asutus (id, nimi, soogid, paevad) values (1, 'Lasteaed', 'HLO', 'ETKNR')"), {});
    for (int id = 1; id <= eaters; ++id) {
        b.run(QStringLiteral("insert into laps (id, asutusid, nimi, grupp, soogid, paevad, liik) "
                             "values (?, 1, ?, ?, 'HLO', 'ETKNR', 0)"),
              {id, QStringLiteral("Sööja %1").arg(id), QStringLiteral("R%1").arg(id % 12)});
        b.run(QStringLiteral(
                  "insert into tasu (lapsid, kuup, tasu, tasutud, paevi, volg) values (?, ?, 41.25, 0, 20, 3.10)"),
              {id, kMarch});
        for (QDate d = kMarch; d < kMarch.addMonths(1); d = d.addDays(1))
            if (d.dayOfWeek() <= 5)
                b.run(QStringLiteral("insert into soogipaevad (lapsid, kuup, h, l, o, u) values (?, ?, 1, 1, 1, 0)"),
                      {id, d});
    }
    b.commit();
}

int statementsMemory(TDModul& modul, const QString& pdf, int eaters, bool whole)
{
    resetPeak();
    const double base = peakMb();
    int pages = 0;
    if (whole) {
        const report::Document d = billing::makeStatements(modul);
        report::savePdf(d, pdf);
        pages = d.pageCount();
    } else {
        pages = billing::saveStatementsPdf(modul, pdf);
    }
    QTextStream(stdout) << QStringLiteral("statements, %1 eaters, %2: %3 pages, %4 MB PDF; peak %5 MB (%6 MB before; "
                                          "target < 100 MB: %7)\n")
                               .arg(eaters)
                               .arg(whole ? QStringLiteral("pages held whole") : QStringLiteral("page by page"))
                               .arg(pages)
                               .arg(QFileInfo(pdf).size() / 1048576.0, 0, 'f', 1)
                               .arg(peakMb(), 0, 'f', 1)
                               .arg(base, 0, 'f', 1)
                               .arg(peakMb() < 100 ? QStringLiteral("PASS") : QStringLiteral("MISS"));
    return pages == eaters ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const bool memory = argc > 2 && QByteArray(argv[1]) == "--memory";
    const int eaters = memory ? QString::fromLocal8Bit(argv[2]).toInt() : kEaters;
    Quiet quiet;
    setMessagePresenter(&quiet);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kelvo.gdb"));
    const QString ini = dir.filePath(QStringLiteral("kelvo.ini"));
    fillMonth(path, ini, eaters);
    TDModul modul(ini);
    DModul = &modul;
    if (!modul.checkSchema())
        qFatal("the schema upgrade failed");
    confirmSelection(modul, 1, QStringLiteral("Lasteaed"), 3, 2024);
    billing::saveBankDetails(modul, 1, {QStringLiteral("EE941010220034560017"), QStringLiteral("Palume tasuda 20. kuupäevaks.")});

    const QString pdf = dir.filePath(QStringLiteral("teatised.pdf"));
    if (memory) {
        const int result = statementsMemory(modul, pdf, eaters, argc > 3 && QByteArray(argv[3]) == "whole");
        DModul = nullptr;
        setMessagePresenter(nullptr);
        return result;
    }

    QTextStream(stdout) << QStringLiteral("Statements and bank import, %1 eaters, %2 bank entries\n").arg(kEaters).arg(kEntries);
    int pages = 0;
    // Timed first, then printed: the figures of the run go into the line.
    double ms = bestOf(3, [&] {
        const report::Document d = billing::makeStatements(modul);
        report::savePdf(d, pdf);
        pages = d.pageCount();
    });
    line(QStringLiteral("statements: laid out and saved as PDF"), ms, QStringLiteral("target 3000 ms; %1 pages").arg(pages));

    const QString camt = dir.filePath(QStringLiteral("valjavote.xml"));
    writeStatement(camt);
    int shown = 0;
    ms = bestOf(3, [&] {
        billing::BankImportDialog dialog(modul);
        dialog.load(camt);
        shown = dialog.table->rowCount();
    });
    line(QStringLiteral("import: read, matched and shown"), ms, QStringLiteral("target 1000 ms; %1 rows").arg(shown));
    const billing::CamtFile file = billing::readCamtFile(camt);
    int stored = 0;
    ms = bestOf(1, [&] { stored = billing::storePayments(modul, file).matchedCount; });
    line(QStringLiteral("import: stored"), ms, QStringLiteral("target 2000 ms; %1 payments").arg(stored));
    DModul = nullptr;
    setMessagePresenter(nullptr);
    return stored == kEntries && shown == kEntries ? 0 : 1;
}
