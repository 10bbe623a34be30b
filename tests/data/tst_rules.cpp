// The rules of the shared datasets, driven through the data module as the windows drive them.

#include "data/MonthClosing.h"
#include "data/Selection.h"
#include "data/database.h"
#include "data/rules.h"
#include "platform/dataset/Abort.h"
#include "tests/fixtures/ScriptedPresenter.h"
#include "tests/fixtures/TestDatabase.h"

#include <QTest>

namespace {

struct Module {
    TestDatabase db;
    ScriptedPresenter presenter;
    TDModul modul;
    DataSource documents; // what the purchases window binds the lines to
    Module()
    {
        DModul = &modul;
        db.exec(QStringLiteral("insert into asutus (id, nimi, soogid, paevad) values (1, 'Lasteaed', 'HLO', 'ETKNR')"));
        db.exec(QStringLiteral("insert into asutus (id, nimi, soogid, paevad) values (2, 'Kool', 'L', 'ETK')"));
        for (auto [id, name, unit] : {std::tuple{12, "Piim", "l"}, {13, "Õun", "kg"}, {14, "Leib", "kg"}})
            db.exec(QStringLiteral("insert into kaup (id, nimi, yhik) values (?, ?, ?)"),
                    {id, QString::fromUtf8(name), QString::fromUtf8(unit)});
        // Rows made here take low numbers; the program's own come from the generators above them.
        for (const char* gen : {"gen_row", "klient_id", "gen_ost", "gen_myyk"})
            db.exec(QStringLiteral("set generator %1 to 1000").arg(QString::fromLatin1(gen)));
        documents.setDataSet(&modul.QOstM);
        modul.QOstD.setMasterLink(&documents, QStringLiteral("MASTER"), QStringLiteral("ID"));
        modul.QOstM.afterOpen = nullptr; // the opening balance is tested on its own
    }
    ~Module() { DModul = nullptr; }
    void select(int institution = 1, int month = 3, int year = 2024)
    {
        confirmSelection(modul, institution, QStringLiteral("x"), month, year);
    }
    int count(const QString& sql) { return db.scalar(sql).toInt(); }
    // A purchase document of March with lines of the given foodstuffs, each of total 1.10.
    int document(std::initializer_list<int> foods)
    {
        static int id = 100;
        ++id;
        db.exec(QStringLiteral("insert into ost_m (id, asutusid, kuup, summa) values (?, 1, '2024-03-05', ?)"),
                {id, 1.10 * int(foods.size())});
        for (int f : foods)
            db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (?, ?, 1, 1.10)"), {id, f});
        return id;
    }
};

} // namespace

class TestRules : public QObject {
    Q_OBJECT

private slots:
    void institutionIsRequired();
    void monthRangeIsBound_data();
    void monthRangeIsBound();
    void periodIsNamedInOneForm_data();
    void periodIsNamedInOneForm();
    void patternsAreChecked_data();
    void patternsAreChecked();
    void newRowsGetTheirDefaults();
    void documentDeleteAsksAndTakesItsLines_data();
    void documentDeleteAsksAndTakesItsLines();
    void documentDeleteIsAllOrNothing();
    void lineShowsItsUnit();
    void documentTotalFollowsItsLines();
    void refusedWritesSayWhy_data();
    void refusedWritesSayWhy();
    void foodstuffEntryErrors();
    void linesHoldWhatTheyNeed_data();
    void linesHoldWhatTheyNeed();
};

void TestRules::institutionIsRequired()
{
    Module m;
    for (DataSet* ds : {&m.modul.QOstM, &m.modul.QLapsed, &m.modul.QMyykM, &m.modul.QTasu, &m.modul.QLapsedSel}) {
        QVERIFY_THROWS_EXCEPTION(Abort, ds->open());
        QVERIFY(!ds->isActive());
    }
    QCOMPARE(m.presenter.errors, QStringList(5, QStringLiteral("Valige asutus")));
}

void TestRules::monthRangeIsBound_data()
{
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("year");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::newRow("December") << 12 << 2001 << QDate(2001, 12, 1) << QDate(2002, 1, 1);
    QTest::newRow("February of a leap year") << 2 << 2024 << QDate(2024, 2, 1) << QDate(2024, 3, 1);
}

void TestRules::monthRangeIsBound()
{
    QFETCH(int, month);
    QFETCH(int, year);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    Module m;
    m.select(1, month, year);
    m.modul.QOstM.open();
    QCOMPARE(m.modul.QOstM.param(QStringLiteral("asutus")).toInt(), 1);
    QCOMPARE(m.modul.QOstM.param(QStringLiteral("KUUP1")).toDateTime().date(), from);
    QCOMPARE(m.modul.QOstM.param(QStringLiteral("KUUP2")).toDateTime().date(), to);
    m.modul.QLapsed.open(); // one parameter only: no month
    QVERIFY(!m.modul.QLapsed.param(QStringLiteral("KUUP1")).isValid());
}

void TestRules::periodIsNamedInOneForm_data()
{
    QTest::addColumn<int>("month");
    QTest::addColumn<QString>("text");
    const char* const texts[]
        = {"jaanuar 2026", "veebruar 2026", "märts 2026",     "aprill 2026",   "mai 2026",      "juuni 2026",
           "juuli 2026",   "august 2026",   "september 2026", "oktoober 2026", "november 2026", "detsember 2026"};
    for (int month = 1; month <= 12; ++month)
        QTest::newRow(texts[month - 1]) << month << QString::fromUtf8(texts[month - 1]);
}

// Titles, messages and reports name the month as the selection dialog lists it.
void TestRules::periodIsNamedInOneForm()
{
    QFETCH(int, month);
    QFETCH(QString, text);
    Module m;
    m.select(1, month, 2026);
    QCOMPARE(m.modul.PeriodText, text);
    QCOMPARE(monthclose::monthText(QDate(2026, month, 1)), text);
}

void TestRules::patternsAreChecked_data()
{
    QTest::addColumn<bool>("eater");
    QTest::addColumn<QString>("meals");
    QTest::addColumn<QString>("days");
    QTest::addColumn<QString>("message"); // empty: accepted
    QTest::newRow("unknown meal") << false << "HLX" << "ETKNR" << "Tundmatu toidukord: X";
    QTest::newRow("unknown weekday") << false << "HLO" << "ETKNRLPA" << "Tundmatu nädalapäev: A";
    QTest::newRow("dinner is Õ, not U") << true << "HLU" << "E" << "Tundmatu toidukord: U";
    QTest::newRow("all four meals, no days") << true << "HLOÕ" << "" << "";
    QTest::newRow("repeated letters") << false << "HH" << "EE" << "";
}

void TestRules::patternsAreChecked()
{
    QFETCH(bool, eater);
    QFETCH(QString, meals);
    QFETCH(QString, days);
    QFETCH(QString, message);
    Module m;
    m.select();
    DataSet& ds = eater ? m.modul.QLapsed : m.modul.QLadu;
    ds.open();
    ds.append();
    ds.setValue(QStringLiteral("NIMI"), QStringLiteral("Uus"));
    ds.setValue(QStringLiteral("SOOGID"), meals);
    ds.setValue(QStringLiteral("PAEVAD"), days);
    if (message.isEmpty()) {
        ds.post();
        QVERIFY(m.presenter.errors.isEmpty());
        return;
    }
    QVERIFY_THROWS_EXCEPTION(Abort, ds.post());
    QCOMPARE(m.presenter.errors, QStringList{message});
    QCOMPARE(ds.state(), DataSetState::Insert);
}

void TestRules::newRowsGetTheirDefaults()
{
    Module m;
    m.select(2, 3, 2024);
    m.modul.QLadu.open();
    m.modul.QLadu.append();
    QCOMPARE(m.modul.QLadu.value(QStringLiteral("PAEVAD")).toString(), QStringLiteral("ETKNR"));
    QVERIFY(m.modul.QLadu.value(QStringLiteral("ID")).toInt() > 0);
    m.modul.QLadu.cancel();

    m.modul.QLapsed.open();
    m.modul.QLapsed.append();
    QCOMPARE(m.modul.QLapsed.value(QStringLiteral("ASUTUSID")).toInt(), 2);
    QCOMPARE(m.modul.QLapsed.value(QStringLiteral("SOOGID")).toString(), QStringLiteral("L"));
    QCOMPARE(m.modul.QLapsed.value(QStringLiteral("PAEVAD")).toString(), QStringLiteral("ETK"));
    m.modul.QLapsed.setValue(QStringLiteral("NIMI"), QStringLiteral("Uus laps"));
    m.modul.QLapsed.setValue(QStringLiteral("GRUPP"), QStringLiteral("adm"));
    m.modul.QLapsed.post();
    QCOMPARE(m.db.scalar(QStringLiteral("select asutusid || grupp from laps")).toString(), QStringLiteral("2ADM"));

    m.modul.QOstM.open();
    m.modul.QOstM.append();
    QCOMPARE(m.modul.QOstM.value(QStringLiteral("KUUP")).toDate(), QDate(2024, 3, 1));
    QCOMPARE(m.modul.QOstM.value(QStringLiteral("LAOJAAK")).toInt(), 0);
    QVERIFY(m.modul.QOstM.value(QStringLiteral("ID")).toInt() > 0); // from the generator, before posting
    m.modul.QMyykM.open();
    m.modul.QMyykM.append();
    QCOMPARE(m.modul.QMyykM.value(QStringLiteral("KUUP")).toDate(), QDate(2024, 3, 1));
    QCOMPARE(m.modul.QMyykM.value(QStringLiteral("ASUTUSID")).toInt(), 2);
}

void TestRules::documentDeleteAsksAndTakesItsLines_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("Yes") << int(mrYes) << true;
    QTest::newRow("No or Esc") << int(mrNo) << false;
    QTest::newRow("close box") << int(mrCancel) << false;
}

void TestRules::documentDeleteAsksAndTakesItsLines()
{
    QFETCH(int, answer);
    QFETCH(bool, deleted);
    Module m;
    const int keep = m.document({12});
    const int doc = m.document({12, 13, 14});
    m.select();
    m.modul.QOstD.open();
    QVERIFY(m.modul.QOstM.locate(QStringLiteral("ID"), doc));
    QCOMPARE(m.modul.QOstD.rowCount(), 3);
    m.presenter.answers = {answer};
    if (deleted)
        m.modul.QOstM.deleteRow();
    else
        QVERIFY_THROWS_EXCEPTION(Abort, m.modul.QOstM.deleteRow());
    QCOMPARE(m.presenter.questions, QStringList{QStringLiteral("Kas soovite seda dokumenti kustutada?")});
    QCOMPARE(m.count(QStringLiteral("select count(*) from ost_d where master = %1").arg(doc)), deleted ? 0 : 3);
    QCOMPARE(m.count(QStringLiteral("select count(*) from ost_m where id = %1").arg(doc)), deleted ? 0 : 1);
    QCOMPARE(m.count(QStringLiteral("select count(*) from ost_d where master = %1").arg(keep)), 1);
    QCOMPARE(m.modul.QOstM.rowCount(), deleted ? 1 : 2);
}

void TestRules::documentDeleteIsAllOrNothing()
{
    Module m;
    const int doc = m.document({12, 13, 14});
    // The database refuses to delete one of the lines.
    m.db.exec(QStringLiteral("create exception keelatud 'Seda rida ei saa kustutada'"));
    m.db.exec(QStringLiteral("create trigger ost_d_kaitse for ost_d before delete as begin "
                             "if (old.kaup = 14) then exception keelatud; end"));
    m.select();
    m.modul.QOstD.open();
    QVERIFY(m.modul.QOstM.locate(QStringLiteral("ID"), doc));
    QVERIFY_THROWS_EXCEPTION(fb::Error, m.modul.QOstM.deleteRow());
    QCOMPARE(m.count(QStringLiteral("select count(*) from ost_d")), 3);
    QCOMPARE(m.count(QStringLiteral("select count(*) from ost_m")), 1);
    // The windows show what is stored again.
    QCOMPARE(m.modul.QOstM.rowCount(), 1);
    QCOMPARE(m.modul.QOstD.rowCount(), 3);
    QVERIFY(!m.modul.Trans.inUnitOfWork());
}

void TestRules::lineShowsItsUnit()
{
    Module m;
    m.document({12});
    m.select();
    m.modul.QCalc.open();
    m.modul.QOstD.open();
    QCOMPARE(m.modul.QOstD.value(QStringLiteral("YHIK")).toString(), QStringLiteral("l"));
    m.modul.QOstD.append();
    m.modul.QOstD.setValue(QStringLiteral("KAUP"), 13);
    QCOMPARE(m.modul.QOstD.value(QStringLiteral("YHIK")).toString(), QStringLiteral("kg"));
    m.modul.QOstD.setValue(QStringLiteral("KAUP"), 99);
    QVERIFY(m.modul.QOstD.value(QStringLiteral("YHIK")).toString().isEmpty());
}

void TestRules::documentTotalFollowsItsLines()
{
    Module m;
    m.select();
    m.modul.QCalc.open();
    m.modul.QOstD.open();
    QStringList shown;
    QObject::connect(&m.modul, &TDModul::documentTotalChanged, [&](const QString& t) { shown << t; });

    // A new document: its total follows the lines saved while it is still being inserted.
    m.modul.QOstM.append();
    m.modul.QOstM.setValue(QStringLiteral("FIRMA"), QStringLiteral("Piimandus"));
    for (auto [food, total] : {std::pair{12, 2.35}, {13, 0.10}}) {
        m.modul.QOstD.append();
        m.modul.QOstD.setValue(QStringLiteral("KAUP"), food);
        m.modul.QOstD.setValue(QStringLiteral("KOGUS"), 1);
        m.modul.QOstD.setValue(QStringLiteral("HIND"), total);
        m.modul.QOstD.post();
    }
    QCOMPARE(m.modul.QOstM.value(QStringLiteral("SUMMA")).toDouble(), 2.45);
    QCOMPARE(shown.last(), QStringLiteral("2.45"));
    m.modul.QOstM.post();
    QCOMPARE(m.db.scalar(QStringLiteral("select summa from ost_m")).toDouble(), 2.45);

    // Deleting a line recomputes the total as saving one does.
    m.modul.QOstD.first();
    m.modul.QOstD.deleteRow();
    m.modul.QOstD.post(); // the two-step delete takes effect
    QCOMPARE(m.modul.QOstM.value(QStringLiteral("SUMMA")).toDouble(), 0.10);
    m.modul.QOstM.post();
    QCOMPARE(m.db.scalar(QStringLiteral("select summa from ost_m")).toDouble(), 0.10);
}

// A row still referred to can be neither deleted nor given another key; the message says which
// of the two was refused.
void TestRules::refusedWritesSayWhy_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("dataset");
    QTest::addColumn<int>("key"); // the row's key
    QTest::addColumn<int>("newKey"); // 0: the row is deleted
    QTest::addColumn<QString>("message");
    const QString eaters = QStringLiteral("insert into laps (id, asutusid, nimi) values (1, 1, 'Mari')");
    const QString purchase = QStringLiteral(
        "insert into ost_m (id, asutusid) values (1, 1);insert into ost_d (master, kaup, kogus, hind) values (1, 12, 1, 1)");
    const QString menu = QStringLiteral(
        "insert into myyk_m (id, asutusid) values (1, 1);insert into myyk_d (master, kaup) values (1, 12)");
    const QString days = eaters
                         + QStringLiteral(";insert into soogipaevad (lapsid, kuup, h, l, o, u) "
                                          "values (1, '2024-03-04', 1, 1, 0, 0)");
    const QString fees = eaters
                         + QStringLiteral(";insert into tasu (lapsid, kuup, tasu, volg, tasutud, paevi) "
                                          "values (1, '2024-02-01', 80, 0, 0, 20)");
    QTest::newRow("institution with eaters")
        << eaters << "QLadu" << 1 << 0 << "Asutust ei saa kustutada: sellel on veel sööjaid.";
    QTest::newRow("institution with documents")
        << "insert into ost_m (id, asutusid) values (1, 1)"
        << "QLadu" << 1 << 0 << "Asutust ei saa kustutada: sellel on veel ostudokumente.";
    QTest::newRow("eater with eating days")
        << days << "QLapsed" << 1 << 0 << "Sööjat ei saa kustutada: tal on veel söögipäevi.";
    QTest::newRow("eater with a debt") << fees << "QLapsed" << 1 << 0
                                       << "Sööjat ei saa kustutada: tal on veel toiduraha arvestusi (tasu, võlg või "
                                          "makseid).";
    QTest::newRow("foodstuff on a purchase")
        << purchase << "QToiduaine" << 12 << 0 << "Toiduainet ei saa kustutada: see on veel ostudokumentides.";
    QTest::newRow("foodstuff on a menu sheet")
        << menu << "QToiduaine" << 12 << 0 << "Toiduainet ei saa kustutada: see on veel menüülehtedel.";
    QTest::newRow("foodstuff written off")
        << "insert into maha_m (id, asutusid, kuup) values (1, 1, '2024-03-04');"
           "insert into maha_d (id, master, kaup, kogus, pohjus) values (2, 1, 12, 1, 'muu')"
        << "QToiduaine" << 12 << 0 << "Toiduainet ei saa kustutada: see on veel mahakandmise aktides.";
    QTest::newRow("institution with a stocktaking")
        << "insert into inventuur (id, asutusid, kuup) values (1, 1, '2024-03-04')"
        << "QLadu" << 1 << 0 << "Asutust ei saa kustutada: sellel on veel inventuure.";

    QTest::newRow("code of a foodstuff on a purchase")
        << purchase << "QToiduaine" << 12 << 99 << "Toiduaine koodi ei saa muuta: kood on kasutusel ostudokumentides.";
    QTest::newRow("code of a foodstuff on a menu sheet")
        << menu << "QToiduaine" << 12 << 99 << "Toiduaine koodi ei saa muuta: kood on kasutusel menüülehtedel.";
    QTest::newRow("code of an institution with eaters")
        << eaters << "QLadu" << 1 << 99 << "Asutuse koodi ei saa muuta: kood on kasutusel sööjate nimekirjas.";
    QTest::newRow("code of an institution with menu sheets")
        << "insert into myyk_m (id, asutusid) values (1, 1)"
        << "QLadu" << 1 << 99 << "Asutuse koodi ei saa muuta: kood on kasutusel menüülehtedel.";
    QTest::newRow("code of an institution with its bank account")
        << "insert into asutus_pank (asutusid, iban) values (1, 'EE382200221020145685')"
        << "QLadu" << 1 << 99 << "Asutuse koodi ei saa muuta: kood on kasutusel asutuse pangaandmetes.";
    QTest::newRow("code of an eater with eating days")
        << days << "QLapsed" << 1 << 99 << "Sööja koodi ei saa muuta: kood on kasutusel söögipäevades.";
    QTest::newRow("code of an eater with a debt")
        << fees << "QLapsed" << 1 << 99
        << "Sööja koodi ei saa muuta: kood on kasutusel toiduraha arvestustes (tasu, võlg või maksed).";
}

void TestRules::refusedWritesSayWhy()
{
    QFETCH(QString, setup);
    QFETCH(QString, dataset);
    QFETCH(int, key);
    QFETCH(int, newKey);
    QFETCH(QString, message);
    Module m;
    QVERIFY(m.modul.checkSchema()); // the institution's bank details are a later table
    for (const QString& sql : setup.split(u';'))
        m.db.exec(sql);
    m.select();
    DataSet& ds = dataset == QLatin1String("QLadu") ? m.modul.QLadu
                  : dataset == QLatin1String("QLapsed") ? m.modul.QLapsed
                                                        : m.modul.QToiduaine;
    ds.open();
    const int before = ds.rowCount();
    QVERIFY(ds.locate(QStringLiteral("ID"), key));
    if (newKey)
        ds.setValue(QStringLiteral("ID"), newKey);
    else
        ds.deleteRow(); // two-step: marked
    try {
        ds.post();
        QFAIL("a row that is still referred to was deleted or given another key");
    } catch (const fb::Error& e) {
        QCOMPARE(e.message(), message);
    }
    QCOMPARE(ds.state(), newKey ? DataSetState::Edit : DataSetState::Delete);
    ds.cancel();
    QCOMPARE(ds.rowCount(), before);
    ds.refresh();
    QCOMPARE(ds.rowCount(), before);
    QVERIFY(ds.locate(QStringLiteral("ID"), key));
}

void TestRules::foodstuffEntryErrors()
{
    Module m;
    DataSet& ds = m.modul.QToiduaine;
    ds.open();
    ds.append();
    ds.setValue(QStringLiteral("ID"), 12);
    ds.setValue(QStringLiteral("NIMI"), QStringLiteral("Teine piim"));
    try {
        ds.post();
        QFAIL("a code was taken twice");
    } catch (const fb::Error& e) {
        QCOMPARE(e.message(), QStringLiteral("Sellise koodiga toiduaine on juba olemas. Valige teine kood."));
    }
    QCOMPARE(ds.state(), DataSetState::Insert);
    QCOMPARE(ds.value(QStringLiteral("NIMI")).toString(), QStringLiteral("Teine piim"));

    QVERIFY_THROWS_EXCEPTION(fb::Error, ds.setValue(QStringLiteral("ID"), QStringLiteral("12a")));
    ds.setValue(QStringLiteral("ID"), QStringLiteral("15"));
    ds.setValue(QStringLiteral("NIMI"), QStringLiteral("  "));
    try {
        ds.post();
        QFAIL("a foodstuff without a name was saved");
    } catch (const fb::Error& e) {
        QCOMPARE(e.message(), QStringLiteral("Väli „Nimi“ peab olema täidetud."));
    }
    ds.setValue(QStringLiteral("NIMI"), QStringLiteral("Keefir"));
    ds.post();
    QCOMPARE(m.count(QStringLiteral("select count(*) from kaup")), 4);
}

// A purchase line needs a foodstuff, a quantity other than 0 and a sum; a menu sheet's quantity
// is not negative. The opening balance's lines are computed stock and may come to nothing.
void TestRules::linesHoldWhatTheyNeed_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("balance"); // LAOJAAK of the purchase document
    QTest::addColumn<QVariantList>("values"); // KAUP, KOGUS, HIND / KAUP, KOGUS1..4
    QTest::addColumn<QString>("error");
    const QVariant null;
    QTest::newRow("purchase") << "ost_d" << 0 << QVariantList{12, 2.5, 3.1} << "";
    QTest::newRow("purchase, a return") << "ost_d" << 0 << QVariantList{12, -1, -1.2} << "";
    QTest::newRow("purchase, free of charge") << "ost_d" << 0 << QVariantList{12, 1, 0} << "";
    QTest::newRow("purchase, no foodstuff")
        << "ost_d" << 0 << QVariantList{null, 1, 1}
        << "Ostu real puudub toiduaine. Sisestage toiduaine kood või valige see loendist.";
    QTest::newRow("purchase, no quantity")
        << "ost_d" << 0 << QVariantList{12, null, 1} << "Ostu real puudub kogus. Kogus ei saa olla 0.";
    QTest::newRow("purchase, quantity 0")
        << "ost_d" << 0 << QVariantList{12, 0, 1} << "Ostu real puudub kogus. Kogus ei saa olla 0.";
    QTest::newRow("purchase, no sum") << "ost_d" << 0 << QVariantList{12, 2, null} << "Ostu real puudub summa.";
    QTest::newRow("opening balance, used up") << "ost_d" << 1 << QVariantList{12, 0, 0} << "";
    QTest::newRow("menu sheet") << "myyk_d" << 0 << QVariantList{12, 0, 1.5, 0, 0} << "";
    QTest::newRow("menu sheet, negative")
        << "myyk_d" << 0 << QVariantList{12, 0, -2, 0, 0} << "Menüülehe kogus ei saa olla negatiivne (KOGUS2: -2).";
}

void TestRules::linesHoldWhatTheyNeed()
{
    QFETCH(QString, table);
    QFETCH(int, balance);
    QFETCH(QVariantList, values);
    QFETCH(QString, error);
    Module m;
    m.db.exec(
        QStringLiteral("insert into ost_m (id, asutusid, kuup, laojaak, summa) values (7, 1, '2024-03-05', ?, 0)"),
        {balance});
    m.select();
    m.modul.QOstM.open();
    const bool purchase = table == QLatin1String("ost_d");
    std::unique_ptr<DataSet> menu;
    DataSet* lines = &m.modul.QOstD;
    QStringList columns{QStringLiteral("KAUP"), QStringLiteral("KOGUS"), QStringLiteral("HIND")};
    if (purchase) {
        m.modul.QCalc.open();
        lines->open();
    } else {
        menu = std::make_unique<DataSet>(m.modul.Trans);
        menu->setSql(QStringLiteral("select master, kaup, kogus1, kogus2, kogus3, kogus4 from myyk_d for update"));
        menu->beforePost = checkMenuSheetLine;
        menu->open();
        lines = menu.get();
        columns = QStringList{QStringLiteral("KAUP"), QStringLiteral("KOGUS1"), QStringLiteral("KOGUS2"),
                              QStringLiteral("KOGUS3"), QStringLiteral("KOGUS4")};
    }
    lines->append();
    if (!purchase)
        lines->setValue(QStringLiteral("MASTER"), 7);
    for (qsizetype i = 0; i < columns.size(); ++i)
        lines->setValue(columns[i], values[i]);
    const bool stored = error.isEmpty();
    if (stored) {
        lines->post();
    } else {
        QVERIFY_THROWS_EXCEPTION(Abort, lines->post());
        QCOMPARE(lines->state(), DataSetState::Insert); // still there to be mended
    }
    QCOMPARE(m.presenter.errors, stored ? QStringList() : QStringList{error});
    QCOMPARE(m.count(QStringLiteral("select count(*) from %1").arg(table)), stored ? 1 : 0);
}

QTEST_GUILESS_MAIN(TestRules)
#include "tst_rules.moc"
