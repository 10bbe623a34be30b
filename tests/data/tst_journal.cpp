// The journal of changes: a day of work read back with its user and its old and new values, the
// jobs journalled once per run, the journal's rows refused to anyone changing them, the purge.

#include "data/Journal.h"
#include "data/SignIn.h"
#include "data/MonthClosing.h"
#include "data/Selection.h"
#include "data/database.h"
#include "foodmoney/Calculation.h"
#include "platform/fb/DatabaseError.h"
#include "tests/fixtures/ScriptedPresenter.h"
#include "tests/fixtures/TestDatabase.h"

#include <QApplication>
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
};

void TstJournal::dayOfWork()
{
    Day d;
    // Typed here through a plain connection the engine's user; the program's own embedded
    // connection names the operating system's user.
    const QString user = d.db.scalar(QStringLiteral("select current_user from rdb$database")).toString().trimmed();
    QVERIFY(!user.isEmpty());
    const QString person = signin::operatingSystemUser();
    QVERIFY(!person.isEmpty() && person != user);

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

QTEST_MAIN(TstJournal)
#include "tst_journal.moc"
