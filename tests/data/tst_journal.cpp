// The journal of changes: a day of work read back with its user and its old and new values, the
// jobs journalled once per run, the journal's rows refused to anyone changing them, the purge.

#include "data/Journal.h"
#include "data/SignIn.h"
#include "data/MonthClosing.h"
#include "data/Selection.h"
#include "data/database.h"
#include "foodmoney/Calculation.h"
#include "platform/fb/DatabaseError.h"
#include "tests/fixtures/AdminProcess.h"
#include "tests/fixtures/JournalRows.h"
#include "tests/fixtures/ScriptedPresenter.h"
#include "tests/fixtures/TestDatabase.h"

#include <QApplication>
#include <QFile>
#include <QTest>

#include <map>
#include <utility>

namespace {

const QDate kMarch(2024, 3, 1);

// A journal row as the tests read it: the changed columns by name, an empty value as <null>.
struct Entry {
    qint64 id = 0;
    QString user;
    QString table;
    QString key;
    QString action;
    QVariant institution;
    QDate month;
    QVariant rows;
    std::map<QString, std::pair<QString, QString>> columns;
};

// A kindergarten's March with two eaters and a purchase, on a database with the schema steps run.
struct Day {
    TestDatabase db;
    ScriptedPresenter presenter;
    TDModul modul;

    Day()
    {
        DModul = &modul;
        if (!modul.checkSchema())
            qFatal("the schema steps failed");
        db.exec(QStringLiteral("insert into asutus (id, nimi, soogid, paevad) values (1, 'Lasteaed', 'HL', 'ETKNR')"));
        for (auto [id, name] : {std::pair{1, "Mari"}, {2, "Jüri"}})
            db.exec(QStringLiteral("insert into laps (id, asutusid, nimi, grupp, soogid, paevad, liik) "
                                   "values (?, 1, ?, 'A', 'HL', 'ETKNR', 0)"),
                    {id, QString::fromUtf8(name)});
        db.exec(QStringLiteral("insert into kaup (id, nimi, yhik) values (12, 'Piim', 'l')"));
        db.exec(QStringLiteral("insert into myyk_m (id, asutusid, kuup) values (201, 1, '2024-03-05')"));
        db.exec(QStringLiteral(
            "insert into myyk_d (master, kaup, kogus1, kogus2, kogus3, kogus4) values (201, 12, 2, 1, 0, 0)"));
        for (int eater : {1, 2})
            db.exec(QStringLiteral(
                        "insert into soogipaevad (lapsid, kuup, h, l, o, u) values (?, '2024-03-05', 1, 1, 0, 0)"),
                    {eater});
        for (const char* gen : {"gen_ost", "gen_myyk"})
            db.exec(QStringLiteral("set generator %1 to 1000").arg(QString::fromLatin1(gen)));
        confirmSelection(modul, 1, QStringLiteral("Lasteaed"), 3, 2024);
    }
    ~Day() { DModul = nullptr; }

    qint64 lastId() { return db.scalar(QStringLiteral("select coalesce(max(id), 0) from logi")).toLongLong(); }

    // Read as the journal window and kelvo-admin read it.
    std::vector<Entry> since(qint64 id)
    {
        std::vector<Entry> out;
        const auto shown = [](const QString& v) { return v.isNull() ? QStringLiteral("<null>") : v; };
        for (const journal::Entry& j : journal::read(modul, {}))
            if (j.id > id) {
                Entry e{j.id,     j.user,
                        j.table,  j.key,
                        j.action, j.institutionId ? QVariant(j.institutionId) : QVariant(),
                        j.month,  j.rows >= 0 ? QVariant(j.rows) : QVariant(),
                        {}};
                for (const journal::Change& c : j.changes)
                    e.columns[c.column] = {shown(c.oldValue), shown(c.newValue)};
                out.push_back(std::move(e));
            }
        return out;
    }

    QString refusal(const QString& sql)
    {
        try {
            db.exec(sql);
        } catch (const fb::Error& e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    }
};

} // namespace

class TstJournal : public QObject {
    Q_OBJECT

private slots:
    void dayOfWork();
    void journalCannotBeChanged();
    void jobCannotBeBorrowed();
    void purge();
    void readFilters();
    void adminJournal();
    void adminPurge();
};

void TstJournal::dayOfWork()
{
    Day d;
    // Typed here through a plain connection the engine's user; the program's own embedded
    // connection names the operating system's user.
    const QString user = d.db.scalar(QStringLiteral("select current_user from rdb$database")).toString().trimmed();
    QVERIFY(!user.isEmpty());
    const QString person = d.modul.UserName;
    if (TestDatabase::server().isEmpty())
        QCOMPARE(person, signin::operatingSystemUser());
    else
        QCOMPARE(person, user);

    // A purchase typed, and its line changed.
    qint64 mark = d.lastId();
    d.db.exec(QStringLiteral("insert into ost_m (id, asutusid, kuup, nr, firma, laojaak) values (101, 1, '2024-03-04', "
                             "'A-1', 'Tarnija', 0)"));
    d.db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (101, 12, 10, 20)"));
    d.db.exec(QStringLiteral("update ost_d set kogus = 12, hind = 21.5 where master = 101"));
    std::vector<Entry> got = d.since(mark);
    QCOMPARE(got.size(), size_t(3));
    QCOMPARE(got[0].table, QStringLiteral("OST_M"));
    QCOMPARE(got[0].action, QStringLiteral("I"));
    QCOMPARE(got[0].key, QStringLiteral("ID=101"));
    QCOMPARE(got[0].institution.toInt(), 1);
    QCOMPARE(got[0].month, kMarch);
    QCOMPARE(got[0].columns.at(QStringLiteral("FIRMA")),
             std::pair(QStringLiteral("<null>"), QStringLiteral("Tarnija")));
    QCOMPARE(got[2].table, QStringLiteral("OST_D"));
    QCOMPARE(got[2].action, QStringLiteral("U"));
    QCOMPARE(got[2].key, QStringLiteral("MASTER=101 KAUP=12"));
    QCOMPARE(got[2].month, kMarch);
    QCOMPARE(got[2].columns.size(), size_t(2)); // only what changed
    QCOMPARE(got[2].columns.at(QStringLiteral("KOGUS")).first.toDouble(), 10.0);
    QCOMPARE(got[2].columns.at(QStringLiteral("KOGUS")).second.toDouble(), 12.0);
    QCOMPARE(got[2].columns.at(QStringLiteral("HIND")), std::pair(QStringLiteral("20.00"), QStringLiteral("21.50")));
    for (const Entry& e : got)
        QCOMPARE(e.user, user);

    // The calculation: one row for the run, counting the fees it wrote, none for each fee.
    mark = d.lastId();
    QCOMPARE(calculateFoodMoney(d.modul), JobResult::Done);
    got = d.since(mark);
    QCOMPARE(got.size(), size_t(1));
    QCOMPARE(got[0].table, QStringLiteral("TASU"));
    QCOMPARE(got[0].action, QStringLiteral("T"));
    QCOMPARE(got[0].key, QStringLiteral("Toiduraha arvutus"));
    QCOMPARE(got[0].month, kMarch);
    QCOMPARE(got[0].rows.toInt(), 2);
    QCOMPARE(got[0].user, person);

    // A payment typed, a bank import, a value with a tab and a line end.
    mark = d.lastId();
    d.db.exec(QStringLiteral("update tasu set tasutud = 3 where lapsid = 1 and kuup = '2024-03-01'"));
    d.db.exec(QStringLiteral("update tasu set volg = 1 where lapsid = 1 and kuup = '2024-03-01'")); // not a payment
    d.db.exec(QStringLiteral("insert into panga_import (id, asutusid, kuup, aeg, loetud, tagasi) "
                             "values (1000, 1, '2024-03-01', current_timestamp, 1, 0)"));
    d.db.exec(QStringLiteral("insert into panga_makse (konto, viide, importid, lapsid, kuup, summa, viitenr) "
                             "values ('EE382200221020145685', 'R1', 1000, 2, '2024-03-01', 4.5, '123')"));
    d.db.exec(QStringLiteral("update kaup set nimi = ? where id = 12"), {QStringLiteral("Piim\t2,5%\\\nkile")});
    got = d.since(mark);
    QCOMPARE(got.size(), size_t(4));
    QCOMPARE(got[0].table, QStringLiteral("TASU"));
    QCOMPARE(got[0].key, QStringLiteral("LAPSID=1 KUUP=2024-03-01"));
    QCOMPARE(got[0].institution.toInt(), 1);
    QCOMPARE(got[0].columns.size(), size_t(1));
    QCOMPARE(got[0].columns.at(QStringLiteral("TASUTUD")), std::pair(QStringLiteral("0.00"), QStringLiteral("3.00")));
    QCOMPARE(got[1].table, QStringLiteral("PANGA_IMPORT"));
    QCOMPARE(got[2].table, QStringLiteral("PANGA_MAKSE"));
    QCOMPARE(got[2].institution.toInt(), 1);
    QCOMPARE(got[2].columns.at(QStringLiteral("SUMMA")).second, QStringLiteral("4.50"));
    QCOMPARE(got[3].columns.at(QStringLiteral("NIMI")),
             std::pair(QStringLiteral("Piim"), QStringLiteral("Piim\t2,5%\\\nkile")));

    // Closing and reopening: the journal and the closing record name the user.
    mark = d.lastId();
    const monthclose::Outcome closed = monthclose::closeMonth(d.modul, 1, kMarch, QStringLiteral("Aruanne esitatud"));
    QVERIFY2(closed.done, qPrintable(closed.error + u'\n' + closed.reconciliation.text()));
    QVERIFY(monthclose::reopenMonth(d.modul, 1, kMarch, QStringLiteral("Parandus")).done);
    got = d.since(mark);
    QCOMPARE(got.size(), size_t(2));
    QCOMPARE(got[0].table, QStringLiteral("SULETUD_KUU"));
    QCOMPARE(got[0].action, QStringLiteral("I"));
    QCOMPARE(got[1].action, QStringLiteral("D"));
    QCOMPARE(got[1].month, kMarch);
    QCOMPARE(got[1].user, person);
    const auto closings = d.db.rows(QStringLiteral("select tegevus, kasutaja from kuu_logi order by id"));
    QCOMPARE(closings.size(), size_t(2));
    for (const auto& r : closings)
        QCOMPARE(r[1].toString().trimmed(), person);
}

void TstJournal::journalCannotBeChanged()
{
    Day d;
    const QString refused = QStringLiteral("Muudatuste logi ridu ei saa muuta ega kustutada.");
    // A job row of a transaction that has ended is as fixed as any other row.
    d.db.exec(QStringLiteral("execute procedure logi_too_algus 'SOOGIPAEVAD', 1, '2024-03-01', 'x'"));
    const struct {
        const char* sql;
    } cases[] = {
        {"update logi set voti = 'x'"},
        {"update logi set kasutaja = 'KEEGI'"},
        {"update logi set ridu = 99 where tegevus = 'T'"},
        {"delete from logi"},
        {"delete from logi where tegevus = 'T'"},
    };
    const QString before
        = d.db.scalar(QStringLiteral(
                          "select list(id || kasutaja || tabel || coalesce(voti, '') || coalesce(ridu, -1)) from logi"))
              .toString();
    QVERIFY(!before.isEmpty());
    for (const auto& c : cases)
        QVERIFY2(d.refusal(QString::fromLatin1(c.sql)).contains(refused), c.sql);
    QCOMPARE(
        d.db.scalar(QStringLiteral(
                        "select list(id || kasutaja || tabel || coalesce(voti, '') || coalesce(ridu, -1)) from logi"))
            .toString(),
        before);
    // Nor is a row's author or time taken from the one who writes it.
    const qint64 mark = d.lastId();
    d.db.exec(QStringLiteral(
        "insert into logi (id, aeg, kasutaja, tabel, tegevus) values (null, '2000-01-01', 'KEEGI', 'X', 'I')"));
    const auto row = d.db.rows(QStringLiteral("select kasutaja, aeg from logi where id > ?"), {mark});
    QCOMPARE(row.size(), size_t(1));
    QVERIFY(row[0][0].toString().trimmed() != QLatin1String("KEEGI"));
    QVERIFY(row[0][1].toDateTime().date().year() > 2000);
}

void TstJournal::jobCannotBeBorrowed()
{
    Day d;
    d.db.exec(QStringLiteral("execute procedure logi_too_algus 'SOOGIPAEVAD', 1, '2024-03-01', 'x'"));
    const qint64 job = d.lastId();
    // Another transaction naming that job in its context is journalled row by row.
    d.db.exec(
        QStringLiteral("execute block as declare n integer; begin "
                       "n = rdb$set_context('USER_TRANSACTION', 'LOGI_TOO', %1); "
                       "insert into soogipaevad (lapsid, kuup, h, l, o, u) values (1, '2024-03-06', 1, 0, 0, 0); end")
            .arg(job));
    std::vector<Entry> got = d.since(job);
    QCOMPARE(got.size(), size_t(1));
    QCOMPARE(got[0].table, QStringLiteral("SOOGIPAEVAD"));
    QCOMPARE(got[0].action, QStringLiteral("I"));
    QCOMPARE(d.db.scalar(QStringLiteral("select ridu from logi where id = ?"), {job}).toInt(), 0);
    // Its own job covers only its institution's month: another month is journalled.
    d.db.exec(QStringLiteral("execute block as begin "
                             "execute procedure logi_too_algus 'SOOGIPAEVAD', 1, '2024-03-15', 'y'; "
                             "insert into soogipaevad (lapsid, kuup, h, l, o, u) values (1, '2024-03-07', 1, 0, 0, 0); "
                             "insert into soogipaevad (lapsid, kuup, h, l, o, u) values (2, '2024-03-07', 1, 0, 0, 0); "
                             "insert into soogipaevad (lapsid, kuup, h, l, o, u) values (1, '2024-04-02', 1, 0, 0, 0); "
                             "execute procedure logi_too_lopp; end"));
    got = d.since(got[0].id);
    QCOMPARE(got.size(), size_t(2));
    QCOMPARE(got[0].action, QStringLiteral("T"));
    QCOMPARE(got[0].month, kMarch);
    QCOMPARE(got[0].rows.toInt(), 2);
    QCOMPARE(got[1].action, QStringLiteral("I"));
    QCOMPARE(got[1].month, QDate(2024, 4, 1));
    // A payment changed inside a fees' job is journalled all the same: no job writes payments.
    for (int eater : {1, 2})
        d.db.exec(QStringLiteral("insert into tasu (lapsid, kuup, tasu, tasutud) values (?, '2024-03-01', 10, 0)"),
                  {eater});
    const qint64 mark = d.lastId();
    d.db.exec(QStringLiteral("execute block as begin "
                             "execute procedure logi_too_algus 'TASU', 1, '2024-03-01', 'Toiduraha arvutus'; "
                             "update tasu set tasutud = 7 where lapsid = 1 and kuup = '2024-03-01'; "
                             "update tasu set volg = 2 where lapsid = 2 and kuup = '2024-03-01'; "
                             "execute procedure logi_too_lopp; end"));
    got = d.since(mark);
    QCOMPARE(got.size(), size_t(2));
    QCOMPARE(got[0].action, QStringLiteral("T"));
    QCOMPARE(got[0].rows.toInt(), 2);
    QCOMPARE(got[1].table, QStringLiteral("TASU"));
    QCOMPARE(got[1].key, QStringLiteral("LAPSID=1 KUUP=2024-03-01"));
    QCOMPARE(got[1].columns.at(QStringLiteral("TASUTUD")).second, QStringLiteral("7.00"));
}

void TstJournal::purge()
{
    Day d;
    const qint64 all = d.db.scalar(QStringLiteral("select count(*) from logi")).toLongLong();
    QVERIFY(all > 0);
    // Nothing is older than a date long past: the purge is journalled all the same.
    QCOMPARE(d.db.scalar(QStringLiteral("select ridu from logi_puhasta('2020-01-01')")).toInt(), 0);
    QCOMPARE(d.db.scalar(QStringLiteral("select count(*) from logi")).toLongLong(), all + 1);
    // Everything before tomorrow goes, but the purge's own row.
    QCOMPARE(d.db.scalar(QStringLiteral("select ridu from logi_puhasta(dateadd(1 day to current_date))")).toLongLong(),
             all + 1);
    const auto left = d.db.rows(QStringLiteral("select tegevus, kuup, ridu from logi"));
    QCOMPARE(left.size(), size_t(1));
    QCOMPARE(left[0][0].toString(), QStringLiteral("P"));
    QCOMPARE(left[0][1].toDate(), QDate::currentDate().addDays(1));
    QCOMPARE(left[0][2].toLongLong(), all + 1);
    // A purge without a date is refused.
    QVERIFY(d.refusal(QStringLiteral(
                          "execute block as declare r integer; begin select ridu from logi_puhasta(null) into r; end"))
                .contains(QStringLiteral("tuleb anda kuupäev")));
}

namespace {

// The six rows in a database that kelvo-admin opens by itself: nothing of the test holds it.
struct ForAdmin {
    TestDatabase db;

    ForAdmin()
    {
        {
            ScriptedPresenter presenter;
            TDModul modul;
            DModul = &modul;
            const bool upgraded = modul.checkSchema();
            DModul = nullptr;
            if (!upgraded)
                qFatal("the schema steps failed");
        }
        journaltest::writeRows(db);
        // The embedded engine takes a name without a password; the role is what counts.
        if (TestDatabase::server().isEmpty())
            db.exec(QStringLiteral("grant kelvo_kokk to user KOKK_LOGI"));
        db.attachment().detach();
    }

    // The journal's rows, one line each, as kelvo-admin prints them.
    QString everything()
    {
        return runAdmin(db.dir(), {QStringLiteral("journal"), QStringLiteral("--from"), QStringLiteral("2000-01-01"),
                                   QStringLiteral("--to"), QStringLiteral("2099-12-31")})
            .out;
    }
};

std::vector<qint64> idsOf(const std::vector<journal::Entry>& entries)
{
    std::vector<qint64> ids;
    for (const journal::Entry& e : entries)
        ids.push_back(e.id);
    return ids;
}

QString fileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

// Each filter alone and together, on rows whose times, users, institutions, months and tables
// tell them apart; the period's last day counts to its end.
void TstJournal::readFilters()
{
    journaltest::SixRows d;
    struct Case {
        const char* name;
        journal::Filter filter;
        std::vector<qint64> ids;
    };
    const Case cases[] = {
        {"everything", {}, {1, 2, 3, 4, 5, 6}},
        {"period", {QDate(2024, 3, 5), QDate(2024, 4, 1), {}, 0, {}, {}}, {3, 4}},
        {"up to a day", {{}, QDate(2024, 3, 4), {}, 0, {}, {}}, {1, 2}},
        {"from a day", {QDate(2024, 4, 2), {}, {}, 0, {}, {}}, {5, 6}},
        {"user", {{}, {}, QStringLiteral("JÜRI"), 0, {}, {}}, {3}},
        {"user in lower case", {{}, {}, QStringLiteral("jüri"), 0, {}, {}}, {3}},
        {"institution", {{}, {}, {}, 2, {}, {}}, {3, 4}},
        {"month, any day of it", {{}, {}, {}, 0, QDate(2024, 4, 17), {}}, {4, 5}},
        {"table", {{}, {}, {}, 0, {}, QStringLiteral("TASU")}, {3, 5}},
        {"table in lower case", {{}, {}, {}, 0, {}, QStringLiteral("ost_m")}, {1, 4}},
        {"all together",
         {QDate(2024, 3, 1), QDate(2024, 3, 31), QStringLiteral("MARI"), 1, QDate(2024, 3, 1), QStringLiteral("OST_D")},
         {2}},
        {"nothing matches", {{}, {}, QStringLiteral("MARI"), 0, {}, QStringLiteral("TASU")}, {}},
    };
    for (const Case& c : cases)
        QVERIFY2(idsOf(journal::read(d.modul, c.filter)) == c.ids, c.name);

    // A row read whole: its columns split into old and new, a value stored empty as null.
    const std::vector<journal::Entry> first = journal::read(d.modul, {{}, QDate(2024, 3, 4), {}, 0, {}, {}});
    QCOMPARE(first[0].when, QDateTime(QDate(2024, 3, 4), QTime(9, 0)));
    QCOMPARE(first[0].role, QStringLiteral("KELVO_RAAMATUPIDAJA"));
    QCOMPARE(first[0].changes.size(), size_t(1));
    QVERIFY(first[0].changes[0].oldValue.isNull());
    QCOMPARE(first[0].changes[0].newValue, journaltest::awkwardValue());
    QCOMPARE(first[1].changes.size(), size_t(2));
    QCOMPARE(first[1].changes[1].column, QStringLiteral("KOGUS"));
    QCOMPARE(first[1].changes[1].oldValue, QStringLiteral("2.000"));
    QCOMPARE(first[1].changes[1].newValue, QStringLiteral("3.000"));

    // What the filters can offer.
    const journal::Choices offered = journal::choices(d.modul);
    QCOMPARE(offered.users, (QStringList{"JÜRI", "MARI", "SYSDBA"}));
    QCOMPARE(offered.tables, (QStringList{"ASUTUS", "OST_D", "OST_M", "TASU"}));
    QCOMPARE(offered.months, (std::vector<QDate>{QDate(2024, 4, 1), QDate(2024, 3, 1)}));
    // An institution the journal names, whether it still exists or not.
    d.db.exec(QStringLiteral("insert into asutus (id, nimi) values (2, 'Kool')"));
    QCOMPARE(journal::choices(d.modul).institutions,
             (std::vector<std::pair<int, QString>>{{1, QString()}, {2, QStringLiteral("Kool")}}));
}

// kelvo-admin journal: a line per changed column, the CSV through the report's export (header,
// a value with the separator, quotes and an Estonian letter whole), the filters.
void TstJournal::adminJournal()
{
    ForAdmin d;
    const QString dir = d.db.dir();
    const QStringList march{QStringLiteral("journal"), QStringLiteral("--from"), QStringLiteral("2024-03-01"),
                            QStringLiteral("--to"), QStringLiteral("2024-03-31")};
    AdminRun r = runAdmin(dir, march);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4); // rows 1 and 3 one column each, row 2 two
    QCOMPARE(lines[0], QStringLiteral("2024-03-04 09:00:00  MARI (raamatupidaja)  lisatud  OST_M ID=101  asutus 1  kuu 2024-03  "
                                      "FIRMA: — → ")
                           + journaltest::awkwardValue());
    QCOMPARE(lines[2], QStringLiteral("2024-03-04 10:00:00  MARI (raamatupidaja)  muudetud  OST_D MASTER=101 KAUP=12  asutus 1  "
                                      "kuu 2024-03  KOGUS: 2.000 → 3.000"));

    r = runAdmin(dir, march + QStringList{QStringLiteral("--user"), QStringLiteral("JÜRI")});
    QCOMPARE(r.out.count(u'\n'), 1);
    QVERIFY(r.out.contains(QStringLiteral("TASUTUD: 0.00 → 3.00")));
    r = runAdmin(dir, {QStringLiteral("journal"), QStringLiteral("--from"), QStringLiteral("2024-04-01"),
                       QStringLiteral("--to"), QStringLiteral("2024-04-30"), QStringLiteral("--institution"),
                       QStringLiteral("1")});
    QCOMPARE(r.out.count(u'\n'), 2);
    QVERIFY(r.out.contains(QStringLiteral("töö  TASU Toiduraha arvutus  asutus 1  kuu 2024-04  ridu 24\n")));
    r = runAdmin(dir, {QStringLiteral("journal"), QStringLiteral("--from"), QStringLiteral("2023-01-01"),
                       QStringLiteral("--to"), QStringLiteral("2023-12-31")});
    QCOMPARE(r.out, QStringLiteral("Perioodil ei ole muudatusi.\n"));

    const QString csv = dir + QStringLiteral("/logi.csv");
    r = runAdmin(dir, march + QStringList{QStringLiteral("--csv"), csv});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out, QStringLiteral("Muudatuste logist 3 rida salvestati faili %1.\n").arg(csv));
    const QStringList rows = fileText(csv).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows[0], QStringLiteral(";Aeg;Kasutaja;Roll;Tabel;Rida;Tegevus;Asutus;Kuu;Ridu;Veerg;Vana;Uus"));
    QCOMPARE(rows[1], QStringLiteral(";2024-03-04 09:00:00;MARI;raamatupidaja;OST_M;ID=101;lisatud;1;2024-03;;"
                                     "FIRMA;;\"Piim; \"\"Talu\"\" õunad\""));
    QCOMPARE(rows[4], QStringLiteral(";2024-03-05 08:00:00;JÜRI;haldur;TASU;LAPSID=7 KUUP=2024-03-01;muudetud;2;"
                                     "2024-03;;TASUTUD;0.00;3.00"));
}

// kelvo-admin journal purge: refused in words to anyone but an administrator, nothing deleted;
// an administrator's purge deletes the older rows and leaves its own row.
void TstJournal::adminPurge()
{
    ForAdmin d;
    const QString dir = d.db.dir();
    const QStringList purge{QStringLiteral("journal"), QStringLiteral("purge"), QStringLiteral("--before"),
                            QStringLiteral("2024-04-02")};
    const QString before = d.everything();
    QCOMPARE(before.count(u'\n'), 7);
    if (TestDatabase::server().isEmpty()) {
        QProcessEnvironment kitchen;
        kitchen.insert(QStringLiteral("ISC_USER"), QStringLiteral("KOKK_LOGI"));
        kitchen.insert(QStringLiteral("ISC_PASSWORD"), QStringLiteral("x"));
        const AdminRun r = runAdmin(dir, purge, kitchen);
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, QStringLiteral("Teil ei ole õigust muudatuste logi puhastada.\n"));
        QCOMPARE(d.everything(), before);
    }
    AdminRun r = runAdmin(dir, {QStringLiteral("journal"), QStringLiteral("purge"), QStringLiteral("--before"),
                                QStringLiteral("2024-13-01")});
    QCOMPARE(r.code, 2);
    QVERIFY(r.err.contains(QStringLiteral("Kuupäev „2024-13-01“ ei sobi")));

    r = runAdmin(dir, purge);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out, QStringLiteral("Muudatuste logist kustutati 4 rida, mis on kirjutatud enne 02.04.2024.\n"));
    // Rows 5 and 6 stay, and the purge's own row names the day and the count.
    const QStringList left = d.everything().split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(left.size(), 3);
    QVERIFY(left[0].startsWith(QStringLiteral("2024-04-02 07:00:00  SYSDBA  töö")));
    QVERIFY(left[1].startsWith(QStringLiteral("2024-04-03 12:00:00  SYSDBA  muudetud  ASUTUS")));
    QVERIFY2(left[2].contains(QStringLiteral("puhastus  LOGI")), qPrintable(left[2]));
    QVERIFY2(left[2].contains(QStringLiteral("kuu 2024-04  ridu 4")), qPrintable(left[2]));
}

QTEST_MAIN(TstJournal)
#include "tst_journal.moc"
