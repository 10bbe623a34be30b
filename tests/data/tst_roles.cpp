// The roles and the users' institutions as the database itself holds them: what each role may and
// may not do through plain SQL on a connection of its own user, and kelvo-admin's user commands.

#include "data/Journal.h"
#include "data/database.h"
#include "foodmoney/Calculation.h"
#include "foodmoney/EatingDays.h"
#include "data/Selection.h"
#include "data/rules.h"
#include "data/MonthClosing.h"
#include "data/WorkLock.h"
#include "invoices/InvoiceImport.h"
#include "platform/fb/DatabaseError.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "tests/fixtures/AdminProcess.h"
#include "tests/fixtures/ScriptedPresenter.h"
#include "tests/fixtures/TestDatabase.h"

#include <QTest>

#include <functional>
#include <memory>

#include <ibase.h>

namespace {

// kelvo-admin with one line on its standard input.
AdminRun runAdminWithInput(const QString& dir, const QStringList& args, const QByteArray& input)
{
    // Returns a default AdminRun when the program does not start, crashes or runs longer than five
    // minutes; a process still running then is killed when p is destroyed.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The variable is taken out of a copy of the environment, so the child runs without it while
    // the test process keeps its own.
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    p.setProcessEnvironment(env);
    // Relative paths inside the child resolve against this directory, which the callers set to the
    // test database's own.
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral(KELVO_ADMIN), args);
    p.write(input);
    // Closing the channel gives the child an end of input. With empty input it reads nothing at
    // once instead of waiting, and its standard input is never a terminal.
    p.closeWriteChannel();
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit)
        return {};
    // Both streams are decoded as UTF-8, because the callers search them for Estonian words.
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// How the database answered one statement. Done means that it ran without refusal, even if it
// touched no row; the other two tell a missing grant from a row of a foreign institution.
enum class Outcome { Done, NoPrivilege, OtherInstitution };

// Two litres of milk for institution 1 (registry code 75012345) at 0.90 with 9 % VAT.
const QByteArray kInvoice = R"(<?xml version="1.0" encoding="UTF-8"?>
<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2"
 xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"
 xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2">
 <cbc:ID>R-1</cbc:ID><cbc:IssueDate>2024-03-07</cbc:IssueDate><cbc:DocumentCurrencyCode>EUR</cbc:DocumentCurrencyCode>
 <cac:AccountingSupplierParty><cac:Party><cac:PartyLegalEntity><cbc:RegistrationName>Piimameister OÜ</cbc:RegistrationName>
  <cbc:CompanyID>12345678</cbc:CompanyID></cac:PartyLegalEntity></cac:Party></cac:AccountingSupplierParty>
 <cac:AccountingCustomerParty><cac:Party><cac:PartyLegalEntity><cbc:RegistrationName>Lasteaed</cbc:RegistrationName>
  <cbc:CompanyID>75012345</cbc:CompanyID></cac:PartyLegalEntity></cac:Party></cac:AccountingCustomerParty>
 <cac:TaxTotal><cbc:TaxAmount currencyID="EUR">0.16</cbc:TaxAmount><cac:TaxSubtotal>
  <cbc:TaxableAmount currencyID="EUR">1.80</cbc:TaxableAmount><cbc:TaxAmount currencyID="EUR">0.16</cbc:TaxAmount>
  <cac:TaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>9</cbc:Percent><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme>
  </cac:TaxCategory></cac:TaxSubtotal></cac:TaxTotal>
 <cac:LegalMonetaryTotal><cbc:LineExtensionAmount currencyID="EUR">1.80</cbc:LineExtensionAmount>
  <cbc:TaxExclusiveAmount currencyID="EUR">1.80</cbc:TaxExclusiveAmount>
  <cbc:TaxInclusiveAmount currencyID="EUR">1.96</cbc:TaxInclusiveAmount>
  <cbc:PayableAmount currencyID="EUR">1.96</cbc:PayableAmount></cac:LegalMonetaryTotal>
 <cac:InvoiceLine><cbc:ID>1</cbc:ID><cbc:InvoicedQuantity unitCode="H87">2</cbc:InvoicedQuantity>
  <cbc:LineExtensionAmount currencyID="EUR">1.80</cbc:LineExtensionAmount>
  <cac:Item><cbc:Name>Piim 1 l</cbc:Name><cac:SellersItemIdentification><cbc:ID>PIIM1</cbc:ID></cac:SellersItemIdentification>
   <cac:ClassifiedTaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>9</cbc:Percent><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme>
   </cac:ClassifiedTaxCategory></cac:Item>
  <cac:Price><cbc:PriceAmount currencyID="EUR">0.90</cbc:PriceAmount></cac:Price></cac:InvoiceLine>
</Invoice>
)";

// The names and passwords are UTF-8 literals and must pass through fromUtf8. Between them the
// passwords hold accented letters, an apostrophe, a double quote and a space, so wrong quoting or
// encoding on the way would show up as a failed sign-in.
struct User {
    const char* name;
    const char* role;
    const char* password;
};

// Each suite run has users of its own: a server keeps its users between runs.
const QString kSuffix = QString::number(QDateTime::currentMSecsSinceEpoch() % 1000000);

// The suffix is fixed once per process, so repeated calls with the same base give the same user:
// with the suffix 123456, KOKK is KOKK123456 throughout the run.
QString nameOf(const char* base)
{
    return QString::fromUtf8(base) + kSuffix;
}

} // namespace

// One database serves all the cases, and Qt Test runs the slots in the order they are declared. A
// case that commits changes must therefore either undo them or leave rows that the later cases can
// live with.
class TestRoles : public QObject {
    Q_OBJECT

private:
    // Declared before the module, so that even without cleanupTestCase the module would be
    // destroyed first and the database after it.
    std::unique_ptr<TestDatabase> db;
    // The suite's own module, which the global DModul points to between jobs; a case that points
    // it at another module has to put it back.
    std::unique_ptr<TDModul> modul;
    // Stands in for the user: answers are scripted before a job, and the error messages shown
    // during it are collected for the checks.
    ScriptedPresenter presenter;

    // The program's module signed in as one of the users made for the suite.
    std::unique_ptr<TDModul> signedIn(const char* base)
    {
        // The password follows from the base name, and a name other than KOKK or RAAM gets the
        // administrator's. The values must match the table in initTestCase.
        const QString password = QString::fromUtf8(QByteArray(base) == "KOKK"   ? "Pääsõ'na1"
                                                   : QByteArray(base) == "RAAM" ? "Ümar\"2"
                                                                                : "šžõ 3");
        // No role is given here; the module has to find it by itself, which jobsOfEachRole checks
        // through its Role field. Without a server the password stays empty.
        return std::make_unique<TDModul>(QStringLiteral("./kelvo.ini"),
                                         fb::Credentials{nameOf(base), server() ? password : QString()});
    }

    // A connection as the user, in the role.
    Outcome attempt(const QString& user, const QString& role, const QString& password, const QString& sql)
    {
        // The sign-in stands outside the try block, so a wrong password leaves as an exception and
        // is never mistaken for one of the outcomes.
        fb::Attachment a = fb::Attachment::attach(db->databasePath(), {user, password, role});
        fb::Transaction t(a);
        try {
            fb::Statement st(t, sql);
            // A query is opened and its first row fetched, and everything else is executed. The
            // prefix test is case-sensitive, so queries passed in must begin with a lower-case
            // select.
            if (sql.startsWith(QLatin1String("select")))
                st.open(t).next();
            else
                st.execute(t);
        } catch (const fb::DatabaseError& e) {
            // The engine's own code for a missing grant, as opposed to an exception raised by the
            // database's code below.
            if (e.hasCode(isc_no_priv))
                return Outcome::NoPrivilege;
            // An exception from the database counts as a refusal by institution only with this
            // wording; another one raised there would be a different rule.
            if (e.hasCode(isc_except) && e.message().contains(QStringLiteral("Teil ei ole õigust asutuse")))
                return Outcome::OtherInstitution;
            // An error of another kind, such as a misspelt column, goes on to fail the test
            // instead of passing for a refusal.
            throw;
        }
        // Allowed statements are undone, so the table of cases can change, delete and close months
        // without one row affecting the next.
        t.rollback();
        return Outcome::Done;
    }

    // True when a server is configured for the tests. Otherwise the embedded engine is used, where
    // passwords are not checked and users need not be created.
    bool server() const { return !TestDatabase::server().isEmpty(); }

private slots:
    void initTestCase()
    {
        db = std::make_unique<TestDatabase>();
        modul = std::make_unique<TDModul>();
        // Code under test may reach the module through this global, so it must be set before the
        // first case runs.
        DModul = modul.get();
        QVERIFY(modul->checkSchema());
        // Two mirrored institutions with ids derived from their number: eaters 10 and 20,
        // purchases 100 and 200. In the cases 10 and 100 are the user's own, 20 and 200 the other
        // institution's.
        for (int inst : {1, 2}) {
            db->exec(
                QStringLiteral("insert into asutus (id, nimi, soogid, paevad) values (?, 'Lasteaed', 'HL', 'ETKNR')"),
                {inst});
            db->exec(QStringLiteral("insert into laps (id, asutusid, nimi, grupp, soogid, paevad, liik) "
                                    "values (?, ?, 'Mari', 'A', 'HL', 'ETKNR', 0)"),
                     {inst * 10, inst});
            db->exec(
                QStringLiteral(
                    "insert into ost_m (id, asutusid, kuup, laojaak, firma) values (?, ?, '2024-03-04', 0, 'Tarnija')"),
                {inst * 100, inst});
            // The line names no food, so the fixture needs no kaup rows; cases that need foods
            // insert their own.
            db->exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (?, null, 1, 2)"),
                     {inst * 100});
            // The fee starts unpaid, which gives the payment cases a row to change in each
            // institution.
            db->exec(QStringLiteral("insert into tasu (lapsid, kuup, tasu, tasutud) values (?, '2024-03-01', 10, 0)"),
                     {inst * 10});
            // This single eating day of 5 March matters later: it marks eater 10 as already having
            // days when the days are generated for new eaters.
            db->exec(QStringLiteral(
                         "insert into soogipaevad (lapsid, kuup, h, l, o, u) values (?, '2024-03-05', 1, 1, 0, 0)"),
                     {inst * 10});
            db->exec(QStringLiteral("insert into asutus_pank (asutusid, iban) values (?, 'EE382200221020145685')"),
                     {inst});
        }
        // The roles are written as the command line takes them; the database's role names are made
        // from them by upper-casing and the prefix KELVO_, so kokk becomes KELVO_KOKK.
        const User users[]
            = {{"KOKK", "kokk", "Pääsõ'na1"}, {"RAAM", "raamatupidaja", "Ümar\"2"}, {"HALD", "haldur", "šžõ 3"}};
        for (const User& u : users) {
            const QString name = nameOf(u.name);
            QStringList args{QStringLiteral("user"), QStringLiteral("add"), name, QStringLiteral("--role"),
                             QString::fromUtf8(u.role)};
            // The cook and the accountant are given institution 1 alone, which makes 2 the foreign
            // one. The administrator gets none and must still reach both.
            if (QByteArray(u.role) != "haldur")
                args << QStringLiteral("--institution") << QStringLiteral("1");
            if (server()) {
                // The password travels on standard input, closed by a newline, and so never
                // appears among the process's arguments.
                args << QStringLiteral("--password-stdin");
                const AdminRun r = runAdminWithInput(db->dir(), args, QString::fromUtf8(u.password).toUtf8() + '\n');
                QVERIFY2(r.code == 0, qPrintable(r.err));
            } else {
                // The embedded engine takes any name without a password; only the grants matter.
                db->exec(QStringLiteral("grant KELVO_%1 to user %2").arg(QString::fromUtf8(u.role).toUpper(), name));
                // The direct grant bypasses the admin program, so the institution link that the
                // program would have stored is written by hand.
                if (QByteArray(u.role) != "haldur")
                    db->exec(QStringLiteral("insert into KASUTAJA_ASUTUS values (?, 1)"), {name});
            }
        }
    }

    void cleanupTestCase()
    {
        // Server accounts live outside the test database and would outlast it, so they are removed
        // by command while the database directory still exists.
        if (server())
            for (const char* base : {"KOKK", "RAAM", "HALD"})
                runAdmin(db->dir(), {QStringLiteral("user"), QStringLiteral("remove"), nameOf(base)});
        // The global is cleared before the module is destroyed, so it never points at a dead
        // object; the database goes last.
        DModul = nullptr;
        modul.reset();
        db.reset();
    }

    void privileges_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("outcome");
        // The outcome is stored as an int to match the column's type, and privileges casts its
        // result the same way before comparing. Both texts go through UTF-8 because some
        // statements hold Estonian letters.
        const auto row = [](const char* tag, const char* user, const char* sql, Outcome o) {
            QTest::newRow(tag) << QString::fromUtf8(user) << QString::fromUtf8(sql) << int(o);
        };
        // The kitchen: its purchases and menu sheets, nothing of the eaters or the bank.
        row("kokk reads purchases", "KOKK", "update ost_m set firma = firma where 1 = 0", Outcome::Done);
        // Counting is enough here: the missing grant refuses the query whether or not the table
        // has rows.
        row("kokk reads eaters", "KOKK", "select count(*) from laps", Outcome::NoPrivilege);
        row("kokk reads eating days", "KOKK", "select count(*) from soogipaevad", Outcome::NoPrivilege);
        row("kokk reads fees", "KOKK", "select count(*) from tasu", Outcome::NoPrivilege);
        row("kokk reads bank account", "KOKK", "select count(*) from asutus_pank", Outcome::NoPrivilege);
        row("kokk reads bank payments", "KOKK", "select count(*) from panga_makse", Outcome::NoPrivilege);
        // Purchase 100 belongs to institution 1, the cook's own. The same statement with 200 is
        // refused further down, so the two rows differ in nothing but the institution.
        row("kokk changes own purchase", "KOKK", "update ost_m set firma = 'Uus' where id = 100", Outcome::Done);
        row("kokk changes own line", "KOKK", "update ost_d set kogus = 3 where master = 100", Outcome::Done);
        row("kokk changes other purchase", "KOKK", "update ost_m set firma = 'Uus' where id = 200",
            Outcome::OtherInstitution);
        // A line carries no institution itself; it has to be found through its document, here 200
        // of institution 2.
        row("kokk changes other line", "KOKK", "update ost_d set kogus = 3 where master = 200",
            Outcome::OtherInstitution);
        // The row is the cook's own before the change and foreign after it, so this is refused
        // only if the new institution is checked too.
        row("kokk moves purchase away", "KOKK", "update ost_m set asutusid = 2 where id = 100",
            Outcome::OtherInstitution);
        row("kokk deletes other purchase", "KOKK", "delete from ost_d where master = 200", Outcome::OtherInstitution);
        row("kokk adds menu sheet elsewhere", "KOKK",
            "insert into myyk_m (id, asutusid, kuup) values (300, 2, '2024-03-06')", Outcome::OtherInstitution);
        // The cook lacks the grant altogether, so even her own month is refused; the accountant
        // below has the grant and is limited by institution instead.
        row("kokk closes a month", "KOKK", "insert into suletud_kuu (asutusid, kuup) values (1, '2024-03-01')",
            Outcome::NoPrivilege);
        // If this were allowed, a user could widen her own access and every check by institution
        // would lose its meaning.
        row("kokk gives herself an institution", "KOKK", "insert into kasutaja_asutus values (current_user, 2)",
            Outcome::NoPrivilege);
        // The accountant: eaters, fees and payments of the institutions given; no reopening.
        row("raam reads fees", "RAAM", "select count(*) from tasu", Outcome::Done);
        row("raam pays own eater", "RAAM", "update tasu set tasutud = 10 where lapsid = 10", Outcome::Done);
        // The fee row holds only the eater, so the refusal depends on looking up that eater 20
        // belongs to institution 2.
        row("raam pays other eater", "RAAM", "update tasu set tasutud = 10 where lapsid = 20",
            Outcome::OtherInstitution);
        row("raam eating day elsewhere", "RAAM", "delete from soogipaevad where lapsid = 20",
            Outcome::OtherInstitution);
        // The counterpart of moving a purchase away: the new institution is the accountant's own,
        // so the refusal must come from the old one.
        row("raam moves eater in", "RAAM", "update laps set asutusid = 1 where id = 20", Outcome::OtherInstitution);
        row("raam renames own eater", "RAAM", "update laps set nimi = 'Jüri' where id = 10", Outcome::Done);
        // Setting the column to itself changes no value but still needs the right to update, so
        // the test does not have to restore the account.
        row("raam changes bank account", "RAAM", "update asutus_pank set iban = iban where asutusid = 1",
            Outcome::NoPrivilege);
        row("raam closes own month", "RAAM", "insert into suletud_kuu (asutusid, kuup) values (1, '2024-03-01')",
            Outcome::Done);
        row("raam closes other month", "RAAM", "insert into suletud_kuu (asutusid, kuup) values (2, '2024-03-01')",
            Outcome::OtherInstitution);
        // The table is empty at this point, since the closing above was rolled back; the refusal
        // thus comes from the grant and not from a row.
        row("raam reopens a month", "RAAM", "delete from suletud_kuu", Outcome::NoPrivilege);
        row("raam adds an institution", "RAAM", "insert into asutus (id, nimi) values (9, 'X')", Outcome::NoPrivilege);
        // The e-invoices' parameters are the administrator's; what the import writes, everyone's.
        row("kokk reads e-invoice parameters", "KOKK", "select count(*) from asutus_earve", Outcome::Done);
        row("raam sets registry code", "RAAM", "insert into asutus_earve (asutusid, regkood) values (1, '75012345')",
            Outcome::NoPrivilege);
        // Institution 2 is used although the administrator was linked to none, which shows that
        // the role and not a link opens it.
        row("hald sets registry code", "HALD", "insert into asutus_earve (asutusid, regkood) values (2, '75012345')",
            Outcome::Done);
        // What an item maps to is not tied to an institution, so the cook may write it without a
        // check on one.
        row("kokk learns an item", "KOKK",
            "insert into earve_kaup (tarnija, artikkel, yhik, kaup, tegur) values ('1', 'A', 'kg', null, null)",
            Outcome::Done);
        // Writing the invoice record is within the cook's grants, so what stops this one is the
        // institution 2 in its values.
        row("kokk records an invoice elsewhere", "KOKK",
            "insert into earve (tarnija, nr, asutusid, kuup, ostid, failid, koht, summa, aeg) "
            "values ('1', 'A', 2, '2024-03-04', 200, 1, 0, 1, current_timestamp)",
            Outcome::OtherInstitution);
        row("kokk deletes a kept file", "KOKK", "delete from earve_fail", Outcome::NoPrivilege);
        // The journal: written by the database for everyone, read and purged by an administrator.
        row("kokk reads journal", "KOKK", "select count(*) from logi", Outcome::NoPrivilege);
        row("raam reads journal", "RAAM", "select count(*) from logi", Outcome::NoPrivilege);
        row("raam writes journal", "RAAM", "insert into logi (tabel, tegevus) values ('TASU', 'I')",
            Outcome::NoPrivilege);
        // Purging goes through a procedure, so the right to execute it must be withheld as well as
        // the right to the table.
        row("raam purges journal", "RAAM", "execute procedure logi_puhasta '2030-01-01'", Outcome::NoPrivilege);
        // Starting a job is open to the accountant although writing logi directly is not: the
        // procedure is her only way in.
        row("raam starts a job", "RAAM", "execute procedure logi_too_algus 'TASU', 1, '2024-03-01', 'Arvutus'",
            Outcome::Done);
        row("hald reads journal", "HALD", "select count(*) from logi", Outcome::Done);
        // The administrator: every institution.
        row("hald pays any eater", "HALD", "update tasu set tasutud = 10 where lapsid = 20", Outcome::Done);
        row("hald changes bank account", "HALD", "update asutus_pank set iban = iban where asutusid = 2",
            Outcome::Done);
        // The user X does not exist; the row shows that the administrator may write the link table
        // for a name of her choosing.
        row("hald gives institutions", "HALD", "insert into kasutaja_asutus values ('X', 2)", Outcome::Done);
    }

    // Runs one row of the table through attempt. Roles and passwords are derived from the user's
    // base name and must agree with those given out in initTestCase.
    void privileges()
    {
        QFETCH(QString, user);
        QFETCH(QString, sql);
        QFETCH(int, outcome);
        const QString role = user == QLatin1String("KOKK")   ? QStringLiteral("KELVO_KOKK")
                             : user == QLatin1String("RAAM") ? QStringLiteral("KELVO_RAAMATUPIDAJA")
                                                             : QStringLiteral("KELVO_HALDUR");
        const QString password = QString::fromUtf8(user == QLatin1String("KOKK")   ? "Pääsõ'na1"
                                                   : user == QLatin1String("RAAM") ? "Ümar\"2"
                                                                                   : "šžõ 3");
        // The row's user is a base name; nameOf adds the run's suffix to reach the real account.
        QCOMPARE(int(attempt(nameOf(user.toUtf8().constData()), role, server() ? password : QString(), sql)), outcome);
    }

    // A change made under a user's own name is journalled with that name and role, old and new.
    void journalNamesTheUser()
    {
        // This change is committed, unlike those made through attempt, so purchase 100 keeps the
        // new supplier name for the cases that follow.
        const QString name = nameOf("KOKK");
        {
            // The inner block ends the user's connection before the journal is read over the
            // suite's own.
            fb::Attachment a
                = fb::Attachment::attach(db->databasePath(), {name, server() ? QStringLiteral("Pääsõ'na1") : QString(),
                                                              QStringLiteral("KELVO_KOKK")});
            fb::Transaction t(a);
            fb::Statement st(t, QStringLiteral("update ost_m set firma = 'Köök OÜ' where id = 100"));
            st.execute(t);
            t.commit();
        }
        // The highest id is the row just written, since nothing else changes the database between
        // the commit and this query.
        const auto rows = db->rows(QStringLiteral("select kasutaja, roll, tabel, tegevus, asutusid, muudatus from logi "
                                                  "where id = (select max(id) from logi)"));
        QCOMPARE(rows.size(), size_t(1));
        // Names are trimmed before comparing, so the blank padding of a fixed-width column makes
        // no difference.
        QCOMPARE(rows[0][0].toString().trimmed(), name);
        QCOMPARE(rows[0][1].toString().trimmed(), QStringLiteral("KELVO_KOKK"));
        QCOMPARE(rows[0][2].toString().trimmed(), QStringLiteral("OST_M"));
        QCOMPARE(rows[0][3].toString(), QStringLiteral("U"));
        QCOMPARE(rows[0][4].toInt(), 1);
        const std::vector<journal::Change> changes = journal::changesOf(rows[0][5].toString());
        // One column was changed, so one change must be recorded: columns that kept their value
        // are left out.
        QCOMPARE(changes.size(), size_t(1));
        QCOMPARE(changes[0].column, QStringLiteral("FIRMA"));
        // The old value is still the fixture's, because the earlier updates of this purchase were
        // rolled back.
        QCOMPARE(changes[0].oldValue, QStringLiteral("Tarnija"));
        QCOMPARE(changes[0].newValue, QStringLiteral("Köök OÜ"));
    }

    // A user without institutions may read what the role allows and write nowhere; the selection
    // dialog's list is the user's own.
    void withoutInstitutions()
    {
        const QString name = nameOf("RAAM");
        const QString password = server() ? QStringLiteral("Ümar\"2") : QString();
        // Removes the accountant's one link and keeps her role, so the checks below see the role's
        // grants without an institution.
        db->exec(QStringLiteral("delete from KASUTAJA_ASUTUS where KASUTAJA = ?"), {name});
        // The same kind of change to eater 10 was allowed in privileges; with the link gone it
        // must be refused by institution, not by privilege.
        QCOMPARE(int(attempt(name, QStringLiteral("KELVO_RAAMATUPIDAJA"), password,
                             QStringLiteral("update tasu set tasutud = 1 where lapsid = 10"))),
                 int(Outcome::OtherInstitution));
        fb::Attachment a
            = fb::Attachment::attach(db->databasePath(), {name, password, QStringLiteral("KELVO_RAAMATUPIDAJA")});
        fb::Transaction t(a);
        fb::Statement st(t, QStringLiteral("select count(*) from KASUTAJA_ASUTUSED"));
        fb::Cursor c = st.open(t);
        // The query itself must succeed and count zero: an empty list is a valid answer, not an
        // error.
        QVERIFY(c.next());
        QCOMPARE(c.value(0).toInt(), 0);
        t.rollback();
        // Puts the link back, since the later cases expect the accountant to work in institution
        // 1.
        db->exec(QStringLiteral("insert into KASUTAJA_ASUTUS values (?, 1)"), {name});
    }

    // The administrator's list holds every institution, a user's only their own.
    void institutionList()
    {
        // Signs in with the role and lets the engine join the visible ids into one string, so a
        // single comparison covers both which institutions are listed and how many.
        const auto count = [&](const char* base, const char* role, const char* password) {
            fb::Attachment a = fb::Attachment::attach(
                db->databasePath(),
                {nameOf(base), server() ? QString::fromUtf8(password) : QString(), QString::fromUtf8(role)});
            fb::Transaction t(a);
            fb::Statement st(t, QStringLiteral("select list(ASUTUSID) from KASUTAJA_ASUTUSED"));
            fb::Cursor c = st.open(t);
            c.next();
            return c.value(0).toString();
        };
        QCOMPARE(count("KOKK", "KELVO_KOKK", "Pääsõ'na1"), QStringLiteral("1"));
        // No link was stored for this user, so both ids come from the administrator's role.
        QCOMPARE(count("HALD", "KELVO_HALDUR", "šžõ 3"), QStringLiteral("1,2"));
    }

    // Names that are no plain name never reach the engine; an unknown role is refused in words;
    // a password is asked only on a terminal.
    void refusedInput_data()
    {
        // The arguments are those after the word user, which refusedInput puts in front; the
        // reason is a fragment that the error text must contain.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("reason");
        const QString role = QStringLiteral("--role");
        QTest::newRow("space") << QStringList{QStringLiteral("add"), QStringLiteral("mari kask"), role,
                                              QStringLiteral("kokk")}
                               << QStringLiteral("Kasutajanimi „mari kask“ ei sobi");
        // The double quote would end a quoted name inside an SQL statement, so the name must be
        // turned down before one is built.
        QTest::newRow("quote") << QStringList{QStringLiteral("add"), QStringLiteral("x\"; drop"), role,
                                              QStringLiteral("kokk")}
                               << QStringLiteral("ei sobi");
        QTest::newRow("apostrophe") << QStringList{QStringLiteral("add"), QStringLiteral("o'neil"), role,
                                                   QStringLiteral("kokk")}
                                    << QStringLiteral("ei sobi");
        // Thirty-two ASCII letters take 32 bytes, one more than the limit of 31 that the message
        // names.
        QTest::newRow("too long") << QStringList{QStringLiteral("add"), QString(32, u'a'), role, QStringLiteral("kokk")}
                                  << QStringLiteral("kuni 31 baiti");
        QTest::newRow("unknown role") << QStringList{QStringLiteral("add"), QStringLiteral("mari"), role,
                                                     QStringLiteral("peakokk")}
                                      << QStringLiteral("Tundmatu roll „peakokk“");
        QTest::newRow("no role") << QStringList{QStringLiteral("add"), QStringLiteral("mari")}
                                 << QStringLiteral("Roll puudub");
        // Name and role are both acceptable here. The command fails because --password-stdin is
        // missing and its standard input is a pipe.
        QTest::newRow("no terminal") << QStringList{QStringLiteral("add"), QStringLiteral("mari"), role,
                                                    QStringLiteral("kokk")}
                                     << QStringLiteral("Parooli saab küsida ainult terminalis");
        // The password is refused as an argument; the option is unknown, and refusedInput also
        // checks that its value is not echoed.
        QTest::newRow("password argument") << QStringList{QStringLiteral("password"), QStringLiteral("mari"),
                                                          QStringLiteral("--password"), QStringLiteral("salajane")}
                                           << QStringLiteral("Tundmatu võti „--password“");
    }

    void refusedInput()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, reason);
        const AdminRun r = runAdminWithInput(db->dir(), QStringList{QStringLiteral("user")} + args, {});
        // Exit code 2 stands for refused input; a command that is well formed but fails, such as
        // removing a user who is gone, ends with 1.
        QVERIFY2(r.code == 2, qPrintable(r.err));
        QVERIFY2(r.err.contains(reason), qPrintable(r.err));
        QVERIFY(!r.err.contains(QStringLiteral("salajane")));
        // Nothing was granted on the way to the refusal. The engine keeps an unquoted name in
        // capitals, so MARI is what the cases with the name mari would have left.
        QVERIFY(db->rows(QStringLiteral("select 1 from rdb$user_privileges where rdb$user = 'MARI'")).empty());
    }

    // set, list, password and remove, through the server where users and passwords are real.
    void userCommands()
    {
        // The embedded engine accepts a name without a password, so the sign-ins that must fail
        // below would prove nothing there.
        if (!server())
            QSKIP("users and passwords are the server's");
        // The base holds a letter outside ASCII, which takes the user name's encoding and
        // upper-casing through each command.
        const QString name = nameOf("MÄGER");
        const auto admin = [&](const QStringList& args, const QByteArray& input = {}) {
            return runAdminWithInput(db->dir(), QStringList{QStringLiteral("user")} + args, input);
        };
        // The name is given in small letters and used in capitals from here on, which works only
        // if both mean the same account.
        AdminRun r = admin({QStringLiteral("add"), name.toLower(), QStringLiteral("--role"), QStringLiteral("kokk"),
                            QStringLiteral("--password-stdin")},
                           "õun'\"1\n");
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // A user without an institution is created with a warning on the error stream, and the
        // exit code remains 0.
        QVERIFY2(r.err.contains(QStringLiteral("ei ole ühtegi asutust")), qPrintable(r.err));
        QVERIFY(!r.out.contains(QStringLiteral("õun")));
        // The password as given signs in; the name as the engine keeps it.
        QCOMPARE(int(attempt(name, QStringLiteral("KELVO_KOKK"), QStringLiteral("õun'\"1"),
                             QStringLiteral("update ost_m set firma = 'x' where id = 100"))),
                 int(Outcome::OtherInstitution));
        // The set command changes the role and takes the institution option once per institution.
        r = admin({QStringLiteral("set"), name, QStringLiteral("--role"), QStringLiteral("raamatupidaja"),
                   QStringLiteral("--institution"), QStringLiteral("1"), QStringLiteral("--institution"),
                   QStringLiteral("2")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        r = admin({QStringLiteral("list")});
        // The list must show the new role alone after the name, with both institutions joined by a
        // comma and a space.
        QVERIFY2(r.out.contains(QRegularExpression(name + QStringLiteral("\\s+raamatupidaja\\s+1, 2\n"))),
                 qPrintable(r.out));
        r = admin({QStringLiteral("password"), name, QStringLiteral("--password-stdin")}, "uus\n");
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // Eater 20 belongs to institution 2, so this passes only with the new password, the new
        // role and the second institution all in force.
        QCOMPARE(int(attempt(name, QStringLiteral("KELVO_RAAMATUPIDAJA"), QStringLiteral("uus"),
                             QStringLiteral("update tasu set tasutud = 1 where lapsid = 20"))),
                 int(Outcome::Done));
        // The former password must stop working once a new one is set.
        QVERIFY_THROWS_EXCEPTION(fb::DatabaseError,
                                 fb::Attachment::attach(db->databasePath(), {name, QStringLiteral("õun'\"1"), {}}));
        r = admin({QStringLiteral("remove"), name});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // Removing the user takes the institution links along; otherwise a later user of the same
        // name would inherit them.
        QVERIFY(db->rows(QStringLiteral("select 1 from KASUTAJA_ASUTUS where KASUTAJA = ?"), {name}).empty());
        QVERIFY_THROWS_EXCEPTION(fb::DatabaseError,
                                 fb::Attachment::attach(db->databasePath(), {name, QStringLiteral("uus"), {}}));
        // The second removal finds no such user and must report a failure rather than succeed
        // silently.
        r = admin({QStringLiteral("remove"), name});
        QCOMPARE(r.code, 1);
    }

    // The program's own jobs as each role: what the database refuses reaches the user in
    // Estonian, what is allowed is done and journalled under the user's name; the closing
    // record names who closed and who reopened.
    void jobsOfEachRole()
    {
        const QDate march(2024, 3, 1);
        const auto as = [&](const char* base) { return signedIn(base); };
        // Runs one job as the user; its refusal as the presenter or the outcome said it.
        struct Run {
            // done says whether the job went through; said holds the message the user would have
            // seen if it did not.
            bool done;
            QString said;
        };
        const auto run = [&](TDModul& m, const std::function<Run(TDModul&)>& job) {
            // The global follows the module whose user runs the job, and line by line the
            // presenter is reset so that errors of the job before cannot leak in.
            DModul = &m;
            presenter.errors.clear();
            // Three prepared confirmations cover the questions that a job may ask.
            presenter.answers = {mrYes, mrYes, mrYes};
            Run r{false, {}};
            try {
                r = job(m);
            } catch (const fb::Error& e) {
                r = {false, e.message()};
            }
            // Jobs report refusals in different ways: by exception, in their result or through the
            // presenter. The presenter's errors are used when the first two gave no text.
            if (r.said.isEmpty())
                r.said = presenter.errors.join(u'|');
            DModul = modul.get();
            return r;
        };
        const auto select = [](int institution) {
            // The institution is captured by value, because the outer call has returned by the
            // time run calls the job. A refused selection is reported by exception, so getting
            // past the call counts as done.
            return [institution](TDModul& m) {
                confirmSelection(m, institution, QStringLiteral("Lasteaed"), 3, 2024);
                return Run{true, {}};
            };
        };
        const auto calculate = [&](int institution) {
            return [=](TDModul& m) {
                confirmSelection(m, institution, QStringLiteral("Lasteaed"), 3, 2024);
                // The calculation gives only a result code; the reason for a refusal is picked up
                // by run from the presenter.
                return Run{calculateFoodMoney(m) == JobResult::Done, {}};
            };
        };
        // The generation runs in the server's procedure, which the accountant may call and the
        // kitchen may not.
        const auto generate = [&](TDModul& m) {
            confirmSelection(m, 1, QStringLiteral("Lasteaed"), 3, 2024);
            bindRules(m); // the datasets' rules follow the module made last
            // The eating days take their eaters from a data source, which here is attached to the
            // module's own selection of eaters.
            DataSource eaters;
            eaters.setDataSet(&m.QLapsedSel);
            EatingDays days{m, eaters};
            return Run{days.generateForAllNew() == JobResult::Done, {}};
        };
        // A second eater in institution 1 without eating days. Eater 10 already has one, so the
        // two tell apart those whom the generation should fill from those it should leave.
        db->exec(QStringLiteral("insert into laps (id, asutusid, nimi, grupp, soogid, paevad, liik) "
                                "values (12, 1, 'Jüri', 'B', 'HL', 'ETKNR', 0)"));
        const auto close = [&](TDModul& m) {
            // The outcome carries both the success flag and the refusal text, so run needs nothing
            // from the presenter here.
            const monthclose::Outcome o = monthclose::closeMonth(m, 1, march, QStringLiteral("Aruanne"));
            return Run{o.done, o.error};
        };
        const auto reopen = [&](TDModul& m) {
            const monthclose::Outcome o = monthclose::reopenMonth(m, 1, march, QStringLiteral("Parandus"));
            return Run{o.done, o.error};
        };
        const QString refused = QStringLiteral("Teil ei ole õigust");

        // The three modules stay signed in side by side for the whole case, as the jobs alternate
        // between them.
        auto kokk = as("KOKK");
        auto raam = as("RAAM");
        auto hald = as("HALD");
        // signedIn passed no role, so these names were found by the module from the user's grants.
        QCOMPARE(kokk->Role, QStringLiteral("KELVO_KOKK"));
        QCOMPARE(raam->Role, QStringLiteral("KELVO_RAAMATUPIDAJA"));
        QCOMPARE(hald->Role, QStringLiteral("KELVO_HALDUR"));

        // One job and the user who runs it. The module is borrowed from the pointers above, which
        // outlive the table; done is the expected result.
        struct Case {
            const char* what;
            TDModul* as;
            std::function<Run(TDModul&)> job;
            bool done;
        };
        // The e-invoices: the institution's code is the administrator's, the import everyone's who
        // writes purchases. Errors in the program's words, as the window shows them.
        const auto words = [](const std::function<Run()>& f) {
            try {
                return f();
            } catch (const fb::DatabaseError& e) {
                return Run{false, worklock::errorText(e)};
            }
        };
        const auto registryCode = [&](TDModul& m) {
            return words([&] {
                einvoice::setInstitutionSettings(m, {1, QStringLiteral("75012345"), true});
                return Run{true, {}};
            });
        };
        // The food must be committed before the import, whose mapping refers to it by id 900.
        db->exec(QStringLiteral("insert into kaup (id, nimi, yhik) values (900, 'Piim', 'l')"));
        const auto importInvoice = [&](TDModul& m) {
            return words([&] {
                // Ties the supplier's article PIIM1 in unit H87 to food 900 with a factor of 1, so
                // the invoice's 2 pieces become a quantity of 2.
                const std::vector<einvoice::Mapping> milk{
                    {QStringLiteral("12345678"), QStringLiteral("PIIM1"), QStringLiteral("H87"), 900, 1, {}}};
                // Planning comes first and storing works from the plan, whose single invoice has
                // index 0. The stored plan replaces the first because it holds the new document's
                // id.
                einvoice::Plan plan = einvoice::planImport(m, 1, {einvoice::readInvoices(kInvoice)}, milk);
                plan = einvoice::storeImport(m, plan, {0}, milk);
                // A document id other than zero means that the purchase was written; the invoice's
                // reason explains a refusal.
                return Run{plan.invoices.front().documentId != 0, plan.invoices.front().reason};
            });
        };
        // The order matters. The registry code must be set before the invoice addressed to it is
        // imported, the purchase work precedes the closing, and the month must be closed before it
        // can be reopened.
        const Case cases[] = {
            {"kokk sets the registry code", kokk.get(), registryCode, false},
            {"hald sets the registry code", hald.get(), registryCode, true},
            {"kokk imports an e-invoice", kokk.get(), importInvoice, true},
            {"kokk selects another institution", kokk.get(), select(2), false},
            {"kokk calculates food money", kokk.get(), calculate(1), false},
            {"raam selects another institution", raam.get(), select(2), false},
            {"kokk generates eating days", kokk.get(), generate, false},
            {"raam generates eating days", raam.get(), generate, true},
            {"raam calculates own institution", raam.get(), calculate(1), true},
            {"kokk closes the month", kokk.get(), close, false},
            {"raam closes the month", raam.get(), close, true},
            {"raam reopens the month", raam.get(), reopen, false},
            {"hald reopens the month", hald.get(), reopen, true},
            {"hald calculates another institution", hald.get(), calculate(2), true},
        };
        for (const Case& c : cases) {
            // Each job runs under its own user, and the failure message starts with the case's
            // name, since all of them share one test function.
            const Run r = run(*c.as, c.job);
            QVERIFY2(r.done == c.done, qPrintable(QString::fromUtf8(c.what) + QStringLiteral(": ") + r.said));
            // A refusal must use the Estonian wording; failing for some other reason does not
            // count as the expected refusal.
            if (!c.done)
                QVERIFY2(r.said.contains(refused),
                         qPrintable(QString::fromUtf8(c.what) + QStringLiteral(": ") + r.said));
            // Checked for successful jobs as well: the engine's English text must not reach the
            // user in either case.
            QVERIFY2(!r.said.contains(QStringLiteral("permission")), qPrintable(r.said));
        }

        // The cook's invoice: its document, lines, record and file, journalled under her name.
        QCOMPARE(db->scalar(QStringLiteral("select count(*) from ost_d d join earve e on e.ostid = d.master "
                                           "join earve_fail f on f.id = e.failid where d.kaup = 900 and d.kogus = 2 "
                                           "and d.hind = 1.96")).toInt(),
                 1);
        // The invoice row tried in privileges was rolled back, so the import's is the one found
        // here.
        QCOMPARE(db->scalar(QStringLiteral("select kasutaja from logi where tabel = 'EARVE'")).toString().trimmed(),
                 nameOf("KOKK"));
        // Removes what the import wrote. Lines go before their document, and the food goes last,
        // after the rows that name it.
        for (const char* sql : {"delete from ost_d where kaup = 900", "delete from ost_m where nr = 'R-1'",
                                "delete from earve", "delete from earve_fail", "delete from earve_kaup",
                                "delete from kaup where id = 900"})
            db->exec(QString::fromLatin1(sql));

        // Counts Monday to Friday in March 2024. The month starts on a Friday and has ten weekend
        // days, so 31 - 10 = 21 eating days are expected.
        int weekdays = 0;
        for (QDate d = march; d.month() == 3; d = d.addDays(1))
            weekdays += d.dayOfWeek() <= 5 ? 1 : 0;
        // The new eater has the meals HL, so each generated day must have h and l set and o and u
        // clear.
        QCOMPARE(db->scalar(QStringLiteral("select count(*) from soogipaevad where lapsid = 12 and h = 1 and l = 1 "
                                           "and o = 0 and u = 0")).toInt(),
                 weekdays);
        // Still the one day from the fixture: the generation left alone an eater who already had
        // days.
        QCOMPARE(db->scalar(QStringLiteral("select count(*) from soogipaevad where lapsid = 10")).toInt(), 1);
        // The eater was this case's own: the cases after it find the fixture as it was.
        for (const char* table : {"soogipaevad", "tasu"})
            db->exec(QStringLiteral("delete from %1 where lapsid = 12").arg(QLatin1String(table)));
        // The eater goes after the rows in the two tables that refer to him.
        db->exec(QStringLiteral("delete from laps where id = 12"));

        // The accountant's calculation is one journal row under her name; the closing record
        // names her closing and the administrator reopening.
        const auto job = db->rows(QStringLiteral("select kasutaja, roll, ridu from logi where tegevus = 'T' and "
                                                 "tabel = 'TASU' and asutusid = 1 order by id"));
        // One row for the whole calculation. The cook's attempt was refused, the administrator's
        // run was for institution 2, and the job started in privileges was rolled back.
        QCOMPARE(job.size(), size_t(1));
        QCOMPARE(job[0][0].toString().trimmed(), nameOf("RAAM"));
        QCOMPARE(job[0][1].toString().trimmed(), QStringLiteral("KELVO_RAAMATUPIDAJA"));
        const auto closings = db->rows(QStringLiteral("select tegevus, kasutaja from kuu_logi where asutusid = 1 "
                                                      "order by id"));
        // Two rows and no more: the cook's refused closing and the accountant's refused reopening
        // must leave no record.
        QCOMPARE(closings.size(), size_t(2));
        QCOMPARE(closings[0][0].toString(), QStringLiteral("S"));
        QCOMPARE(closings[0][1].toString().trimmed(), nameOf("RAAM"));
        QCOMPARE(closings[1][0].toString(), QStringLiteral("A"));
        QCOMPARE(closings[1][1].toString().trimmed(), nameOf("HALD"));
    }
    // The accountant's calculation, done by the server's procedure under her role, writes what
    // the administrator's does, to the bit.
    void accountantCalculatesAsAdministrator()
    {
        // April is a month of its own, so the rows left from the March jobs do not mix with the
        // ones compared here.
        const QDate april(2024, 4, 1);
        db->exec(QStringLiteral("insert into kaup (id, nimi) values (41, 'Piim')"));
        db->exec(QStringLiteral("insert into kaup (id, nimi) values (42, 'Leib')"));
        // A second eater beside the fixture's eater 10, in another group and without meals or days
        // of his own, so the fees cover two people.
        db->exec(QStringLiteral("insert into laps (id, asutusid, nimi, grupp) values (11, 1, 'Kokk', 'ADM')"));
        for (int d : {2, 3, 4}) {
            // The first of April plus d - 1 days is the d-th of April, so purchases, menu sheets
            // and eating days fall on the 2nd, 3rd and 4th.
            const QDate day = april.addDays(d - 1);
            db->exec(QStringLiteral("insert into ost_m (id, asutusid, kuup, laojaak) values (?, 1, ?, 0)"),
                     {400 + d, day});
            // Quotients such as 7.0 / 3 have no exact binary form, so a different order of
            // arithmetic in the two calculations could show in the last digits.
            db->exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (?, 41, ?, ?)"),
                     {400 + d, 7.0 / d, 13.37 * d});
            db->exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (?, 42, 3, 4.1)"), {400 + d});
            db->exec(QStringLiteral("insert into myyk_m (id, asutusid, kuup) values (?, 1, ?)"), {500 + d, day});
            db->exec(QStringLiteral("insert into myyk_d (master, kaup, kogus1, kogus2, kogus3, kogus4) "
                                    "values (?, 41, ?, ?, 0, 0)"),
                     {500 + d, 1.1 / d, 0.3});
            // Of the 3 units bought each day 2.9 are used, so the stock of food 42 stays above
            // zero and grows by 0.1 a day.
            db->exec(QStringLiteral("insert into myyk_d (master, kaup, kogus1, kogus2, kogus3, kogus4) "
                                    "values (?, 42, 0, ?, 0, 0)"),
                     {500 + d, 2.9});
            // Both eaters have h on each of the three days, but l only when d is odd, which is the
            // 3rd; on the other two days food is used for a meal that nobody is marked for.
            for (int eater : {10, 11})
                db->exec(QStringLiteral("insert into soogipaevad (lapsid, kuup, h, l, o, u) values (?, ?, 1, ?, 0, 0)"),
                         {eater, day, d % 2});
        }
        // Flattens the three result tables into lines of text. Each query is ordered, so two runs
        // can be compared position by position.
        const auto written = [&] {
            QStringList out;
            for (const char* sql : {"select kuup, hind1, hind2, hind3, hind4, h, l, o, u, ha, la, oa, ua from sook "
                                    "where asutusid = 1 and kuup >= '2024-04-01' order by kuup",
                                    "select kaup, kogus, hind from laoseis where asutusid = 1 order by kaup",
                                    "select lapsid, tasu, paevi from tasu where kuup = '2024-04-01' order by lapsid"})
                for (const auto& row : db->rows(QString::fromLatin1(sql))) {
                    QStringList cells;
                    // Seventeen significant digits are enough to tell any two different doubles
                    // apart, so equal text means equal values and no tolerance hides a difference.
                    for (const QVariant& v : row)
                        cells << (v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17)
                                                                  : v.toString());
                    out << cells.join(u'|');
                }
            return out;
        };
        QStringList rows[2];
        const char* const users[] = {"RAAM", "HALD"};
        for (int i = 0; i < 2; ++i) {
            // A new sign-in for each user; the module lives until the end of the loop's pass.
            auto m = signedIn(users[i]);
            DModul = m.get();
            presenter.errors.clear();
            // No answers are prepared, unlike in jobsOfEachRole, where three confirmations stand
            // ready for each job.
            presenter.answers = {};
            confirmSelection(*m, 1, QStringLiteral("Lasteaed"), 4, 2024);
            const JobResult result = calculateFoodMoney(*m);
            // Restored before the check below, which leaves the function on failure and destroys
            // m; the global would otherwise point at a dead module.
            DModul = modul.get();
            QVERIFY2(result == JobResult::Done, qPrintable(presenter.errors.join(u'|')));
            rows[i] = written();
            // The results are cleared so that the second user starts from the same state. In sook
            // only the days from April go, which keeps the March rows.
            db->exec(QStringLiteral("delete from sook where asutusid = 1 and kuup >= '2024-04-01'"));
            db->exec(QStringLiteral("delete from laoseis where asutusid = 1"));
            db->exec(QStringLiteral("delete from tasu where kuup = '2024-04-01'"));
        }
        // Thirty days of April in sook, two foods in laoseis and two eaters in tasu make 34 lines.
        // The days come first, so index 2 is 3 April.
        QCOMPARE(rows[0].size(), 30 + 2 + 2);
        // The 3rd: both ate breakfast, priced from the day's milk.
        QVERIFY2(rows[0][2].startsWith(QStringLiteral("2024-04-03|")) && rows[0][2].split(u'|')[1].toDouble() > 0,
                 qPrintable(rows[0][2]));
        // Compares the accountant's lines with the administrator's as whole lists, so a missing
        // row fails as well as a differing digit.
        QCOMPARE(rows[0], rows[1]);
    }
};

// As in the procedures' tests, the class lives in the source file and needs its moc output
// included below.
QTEST_MAIN(TestRoles)
#include "tst_roles.moc"
