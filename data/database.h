#pragma once
// The data module: the one connection and transaction, the current selection, and every shared
// dataset with its settings and rules.

#include "platform/dataset/Connection.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/DbTransaction.h"
#include "platform/dataset/Procedures.h"

#include <QDate>
#include <QObject>
#include <QString>

class TDModul : public QObject {
    Q_OBJECT

public:
    // Reads the "Database" section of the configuration file and opens the connection; a
    // failure is shown with ErrorBox and the module is created all the same.
    explicit TDModul(const QString& iniPath = QStringLiteral("./kelvo.ini"), QObject* parent = nullptr);
    // As the given user (signed in through the program's dialog), in the role granted to them.
    // The connection the sign-in made and checked is taken over when it is to the configured
    // database: a seat on a server connects once, not again for the module.
    TDModul(const QString& iniPath, const fb::Credentials& credentials, fb::Attachment connection = {},
            QObject* parent = nullptr);
    ~TDModul() override;

    DbConnection IBConn;
    DbTransaction Trans;

    // Who is connected (embedded: the system's user) and the program's role they act in; no role: SYSDBA or the owner,
    // or a database without the roles, where everything is open.
    QString UserName;
    QString Role;
    bool isAdministrator() const { return Role.isEmpty() || Role == QLatin1String("KELVO_HALDUR"); }
    bool isKitchen() const { return Role == QLatin1String("KELVO_KOKK"); }

    // --- The current selection, set only by the selection dialog.
    qint32 InstitutionId = 0;
    qint32 Month = 0;
    qint32 Year = 0;
    QString InstitutionName;
    QString PeriodText;
    QString MealPattern;
    QString DayPattern;

    // Seconds a month job or a report waits for another seat's lock ("LockTimeout" in kelvo.ini).
    int LockTimeout = 10;

    // The month range: first day of the month (KUUP1), first day of the next month (KUUP2).
    QDate monthStart() const { return QDate(Year, Month, 1); }
    QDate monthEnd() const { return monthStart().addMonths(1); }
    // "detsember 2026"; the month's name alone is the selection dialog's entry.
    static QString monthName(int month);
    static QString periodText(int month, int year);

    // --- The catalogue
    DataSet QToiduaine;
    DataSet QLadu;
    DataSet QLapsed;
    DataSet QLapsedSel;
    DataSet QOstM;
    DataSet QOstD;
    DataSet QCalc;
    DataSet QMyykM;
    DataSet QTasu;
    ScratchQuery Query1;
    ForwardCursor CLaojaak;
    StoredProc COstSumma;
    StoredProc PMyykRaport;
    StoredProc PTasuRaport;
    StoredProc PToiduraha; // the month's stock and cost walk and the fees, in the server
    DataSet IBOOst;
    DataSet IBOOstD;
    DataSet IBOMyyk;
    DataSet IBOLaoseis;
    DataSet IBOSoojad;
    DataSet IBOToiduraha;
    DataSet IBOKoond;
    DataSet QVersion;
    // The upgrade to version 301; checkSchema runs it through the schema steps' runner
    // (schema::runSteps), which can complete it when a start was stopped half-way.
    SqlScriptRunner Script1;

    DataSource DIOst; // IBOOst, the master of IBOOstD

    // The outgoings window's line dataset while that window exists.
    DataSet* QMyykD = nullptr;

    // The jobs that write the eaters' fee rows (the calculation, the bank import) call these
    // around their work: the payments window's pending row is saved first, as closing the window
    // saves it (a refusal throws, and the job does not start), and its rows are read again after.
    void saveFeeEdits();
    void rereadFees();

    // The schema version probe: when the version table cannot be read, the upgrade script runs;
    // then the lock table of the seats is added when missing. A failure is shown with ErrorBox.
    // Returns false when either failed.
    bool checkSchema();

signals:
    // A purchase document's total after one of its lines was saved or deleted, as text.
    void documentTotalChanged(const QString& total);

private:
    void setUpCatalogue();
};

// The single instance, created at start-up.
extern TDModul* DModul;
