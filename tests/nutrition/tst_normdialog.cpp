// "Toitumisnormid": an edited range stored as typed (a decimal comma, an empty bound none), the
// refusals in words with nothing stored and the typing kept, a norm added and chosen for the
// selected institution, and changes never left unstored without being asked.

#include "data/Selection.h"
#include "data/database.h"
#include "nutrition/NormDialog.h"
#include "tests/fixtures/ScriptedPresenter.h"
#include "tests/fixtures/TestDatabase.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <memory>

namespace {

struct Fixture {
    TestDatabase db;
    ScriptedPresenter presenter;
    std::unique_ptr<TDModul> modul;

    Fixture()
    {
        // The schema's steps make the norm tables and their default norms.
        modul = std::make_unique<TDModul>();
        modul->checkSchema();
        DModul = modul.get();
        db.exec(QStringLiteral("insert into asutus (id, nimi) values (1, 'Lasteaed Sipsik')"));
        confirmSelection(*modul, 1, QStringLiteral("Lasteaed Sipsik"), 3, 2024);
    }
    ~Fixture() { DModul = nullptr; }

    int normId(const QString& name)
    {
        return db.scalar(QStringLiteral("select id from norm where nimi = ?"), {name}).toInt();
    }
    // "alates|kuni" of a norm's day indicator or (meal > 0) a meal's share, as stored.
    QString stored(const QString& norm, const QString& indicator, int meal = 0)
    {
        const auto rows
            = meal > 0 ? db.rows(QStringLiteral("select alates, kuni from norm_sook where norm = ? and sook = ?"),
                                 {normId(norm), meal})
                       : db.rows(QStringLiteral("select alates, kuni from norm_naitaja where norm = ? and naitaja = ?"),
                                 {normId(norm), indicator});
        if (rows.empty())
            return QStringLiteral("-");
        const auto text
            = [](const QVariant& v) { return v.isNull() ? QStringLiteral("null") : QString::number(v.toDouble()); };
        return text(rows[0][0]) + u'|' + text(rows[0][1]);
    }
    // Everything stored of the norms, to see that a refusal changed nothing.
    QString allNorms()
    {
        QStringList out;
        for (const auto& r : db.rows(QStringLiteral("select n.nimi, d.naitaja, d.alates, d.kuni from norm n "
                                                    "join norm_naitaja d on d.norm = n.id order by n.id, d.naitaja")))
            out << r[0].toString() + r[1].toString() + r[2].toString() + u'-' + r[3].toString();
        for (const auto& r : db.rows(QStringLiteral("select norm, sook, alates, kuni from norm_sook order by 1, 2")))
            out << r[0].toString() + r[1].toString() + r[2].toString() + u'-' + r[3].toString();
        return out.join(u';');
    }
};

void select(NormDialog& d, const QString& name)
{
    const QList<QListWidgetItem*> items = d.normList->findItems(name, Qt::MatchExactly);
    QVERIFY2(items.size() == 1, qPrintable(name));
    d.normList->setCurrentItem(items.front());
}

// Typed key by key, Estonian letters and dashes too.
void type(QLineEdit* edit, const QString& text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

int indicatorRow(const QString& indicator)
{
    return int(nutrition::indicators().indexOf(indicator));
}

} // namespace

class TestNormDialog : public QObject {
    Q_OBJECT

private slots:
    void storesTheEditedRanges();
    void refusals_data();
    void refusals();
    void addedAndChosen();
    void changesAreNotLeftUnasked();
};

void TestNormDialog::storesTheEditedRanges()
{
    Fixture f;
    NormDialog d(*f.modul);
    select(d, QStringLiteral("Lasteaed 4–7 a"));
    QCOMPARE(d.name->text(), QStringLiteral("Lasteaed 4–7 a"));
    // As stored, with the decimal comma; an empty cell is no bound.
    QCOMPARE(d.dayRanges->item(indicatorRow(QStringLiteral("sool")), NormDialog::ColFrom)->text(), QString());
    QCOMPARE(d.dayRanges->item(indicatorRow(QStringLiteral("sool")), NormDialog::ColTo)->text(), QStringLiteral("3,3"));

    d.dayRanges->item(indicatorRow(QStringLiteral("valk")), NormDialog::ColFrom)->setText(QStringLiteral("12,5"));
    d.dayRanges->item(indicatorRow(QStringLiteral("sool")), NormDialog::ColTo)->setText(QString());
    d.dayRanges->item(indicatorRow(QStringLiteral("kiudained")), NormDialog::ColFrom)->setText(QStringLiteral(" 9.5 "));
    d.mealShares->item(0, NormDialog::ColTo)->setText(QStringLiteral("27,5"));
    QVERIFY(d.hasChanges());
    QTest::mouseClick(d.storeButton, Qt::LeftButton);

    QCOMPARE(f.presenter.errors, QStringList());
    QCOMPARE(f.presenter.standardErrors, QStringList());
    QCOMPARE(f.stored(QStringLiteral("Lasteaed 4–7 a"), QStringLiteral("valk")), QStringLiteral("12.5|20"));
    QCOMPARE(f.stored(QStringLiteral("Lasteaed 4–7 a"), QStringLiteral("sool")), QStringLiteral("null|null"));
    QCOMPARE(f.stored(QStringLiteral("Lasteaed 4–7 a"), QStringLiteral("kiudained")), QStringLiteral("9.5|22"));
    QCOMPARE(f.stored(QStringLiteral("Lasteaed 4–7 a"), QString(), 1), QStringLiteral("25|27.5"));
    // The stored norm stays on screen as it was read back.
    QVERIFY(!d.hasChanges());
    QCOMPARE(d.normList->currentItem()->text(), QStringLiteral("Lasteaed 4–7 a"));
    QCOMPARE(d.dayRanges->item(indicatorRow(QStringLiteral("valk")), NormDialog::ColFrom)->text(),
             QStringLiteral("12,5"));
}

void TestNormDialog::refusals_data()
{
    QTest::addColumn<bool>("meal"); // a meal's share rather than a day's indicator
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    const int energy = indicatorRow(QStringLiteral("energia_kcal"));
    QTest::newRow("day range reversed")
        << false << energy << int(NormDialog::ColFrom) << "2000"
        << "Näitaja „energia_kcal“ vahemik 2000,0–1760,0 ei sobi: alumine piir on ülemisest suurem või negatiivne.";
    QTest::newRow("meal share reversed") << true << 0 << int(NormDialog::ColFrom) << "40"
                                         << "Hommikusöök: osa päeva energiast 40,0–30,0% ei sobi.";
    QTest::newRow("not a number") << false << indicatorRow(QStringLiteral("valk")) << int(NormDialog::ColTo) << "2O"
                                  << "Valk, % energiast, kuni: „2O“ ei ole arv.";
    QTest::newRow("two decimal separators") << true << 1 << int(NormDialog::ColTo) << "3,5,1"
                                            << "Lõunasöök, osa päeva energiast, kuni: „3,5,1“ ei ole arv.";
}

void TestNormDialog::refusals()
{
    QFETCH(bool, meal);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    Fixture f;
    const QString before = f.allNorms();
    NormDialog d(*f.modul);
    select(d, QStringLiteral("Lasteaed 4–7 a"));
    // A good change beside the bad one is not stored either.
    d.dayRanges->item(indicatorRow(QStringLiteral("rasv")), NormDialog::ColTo)->setText(QStringLiteral("33"));
    QTableWidget* table = meal ? d.mealShares : d.dayRanges;
    table->item(row, column)->setText(typed);
    QTest::mouseClick(d.storeButton, Qt::LeftButton);

    QCOMPARE(f.presenter.errors, QStringList{message});
    QCOMPARE(f.allNorms(), before);
    // What was typed stays to be mended.
    QCOMPARE(table->item(row, column)->text(), typed);
    QCOMPARE(d.dayRanges->item(indicatorRow(QStringLiteral("rasv")), NormDialog::ColTo)->text(), QStringLiteral("33"));
    QVERIFY(d.hasChanges());
}

void TestNormDialog::addedAndChosen()
{
    Fixture f;
    NormDialog d(*f.modul);
    QCOMPARE(d.institutionNorm->currentText(), QStringLiteral("(valimata)"));
    const int norms = d.normList->count();
    QTest::mouseClick(d.addButton, Qt::LeftButton);
    QCOMPARE(d.normList->count(), norms + 1);
    QCOMPARE(d.name->text(), QString());

    // A norm needs its name, and one of its own.
    QTest::mouseClick(d.storeButton, Qt::LeftButton);
    type(d.name, QStringLiteral("Kool 7–10 a"));
    QTest::mouseClick(d.storeButton, Qt::LeftButton);
    QCOMPARE(f.presenter.errors, (QStringList{QStringLiteral("Normil peab olema nimi."),
                                              QStringLiteral("Norm nimega „Kool 7–10 a“ on juba olemas.")}));

    d.name->clear();
    type(d.name, QStringLiteral("Sõimerühm"));
    d.dayRanges->item(indicatorRow(QStringLiteral("energia_kcal")), NormDialog::ColFrom)
        ->setText(QStringLiteral("800"));
    d.dayRanges->item(indicatorRow(QStringLiteral("energia_kcal")), NormDialog::ColTo)->setText(QStringLiteral("1000"));
    QTest::mouseClick(d.storeButton, Qt::LeftButton);
    QCOMPARE(f.presenter.errors.size(), 2);
    QVERIFY(f.normId(QStringLiteral("Sõimerühm")) > 5);
    QCOMPARE(f.stored(QStringLiteral("Sõimerühm"), QStringLiteral("energia_kcal")), QStringLiteral("800|1000"));
    QCOMPARE(f.stored(QStringLiteral("Sõimerühm"), QStringLiteral("valk")), QStringLiteral("null|null"));
    QCOMPARE(d.normList->count(), norms + 1);
    QCOMPARE(d.normList->currentItem()->text(), QStringLiteral("Sõimerühm"));

    // The selected institution's choice, and taking it back.
    d.institutionNorm->setCurrentIndex(d.institutionNorm->findText(QStringLiteral("Sõimerühm")));
    QTest::mouseClick(d.chooseButton, Qt::LeftButton);
    QCOMPARE(f.db.scalar(QStringLiteral("select norm from asutus_norm where asutusid = 1")).toInt(),
             f.normId(QStringLiteral("Sõimerühm")));
    d.institutionNorm->setCurrentIndex(0);
    QTest::mouseClick(d.chooseButton, Qt::LeftButton);
    QCOMPARE(f.db.scalar(QStringLiteral("select count(*) from asutus_norm")).toInt(), 0);
    QCOMPARE(f.presenter.standardErrors, QStringList());

    // A dialog opened again shows the choice as stored.
    d.institutionNorm->setCurrentIndex(d.institutionNorm->findText(QStringLiteral("Lasteaed 1–3 a")));
    QTest::mouseClick(d.chooseButton, Qt::LeftButton);
    NormDialog again(*f.modul);
    QCOMPARE(again.institutionNorm->currentText(), QStringLiteral("Lasteaed 1–3 a"));
}

void TestNormDialog::changesAreNotLeftUnasked()
{
    Fixture f;
    NormDialog d(*f.modul);
    const int valk = indicatorRow(QStringLiteral("valk"));
    select(d, QStringLiteral("Lasteaed 4–7 a"));
    d.dayRanges->item(valk, NormDialog::ColFrom)->setText(QStringLiteral("11"));

    // Declined: the other norm is shown and nothing is stored.
    f.presenter.answers = {mrNo};
    select(d, QStringLiteral("Kool 7–10 a"));
    QCOMPARE(f.presenter.questions,
             QStringList{QStringLiteral("Normi „Lasteaed 4–7 a“ muudatused on salvestamata. Kas salvestada?")});
    QCOMPARE(d.name->text(), QStringLiteral("Kool 7–10 a"));
    QCOMPARE(f.stored(QStringLiteral("Lasteaed 4–7 a"), QStringLiteral("valk")), QStringLiteral("10|20"));

    // Agreed: stored, and the norm asked for is shown.
    d.dayRanges->item(valk, NormDialog::ColFrom)->setText(QStringLiteral("12"));
    f.presenter.answers = {mrYes};
    select(d, QStringLiteral("Lasteaed 1–3 a"));
    QCOMPARE(f.stored(QStringLiteral("Kool 7–10 a"), QStringLiteral("valk")), QStringLiteral("12|20"));
    QCOMPARE(d.name->text(), QStringLiteral("Lasteaed 1–3 a"));
    QVERIFY(!d.hasChanges());

    // Agreed but refused: the changes stay on screen under their own norm.
    d.dayRanges->item(valk, NormDialog::ColTo)->setText(QStringLiteral("5"));
    f.presenter.answers = {mrYes};
    select(d, QStringLiteral("Kool 7–10 a"));
    QCOMPARE(f.presenter.errors.size(), 1);
    QCOMPARE(d.name->text(), QStringLiteral("Lasteaed 1–3 a"));
    QCOMPARE(d.normList->currentItem()->text(), QStringLiteral("Lasteaed 1–3 a"));
    QCOMPARE(d.dayRanges->item(valk, NormDialog::ColTo)->text(), QStringLiteral("5"));

    // A new norm declined is gone with what was typed in it.
    const int norms = d.normList->count();
    f.presenter.answers = {mrNo};
    QTest::mouseClick(d.addButton, Qt::LeftButton);
    QCOMPARE(d.normList->count(), norms + 1);
    type(d.name, QStringLiteral("Uus"));
    f.presenter.answers = {mrNo};
    select(d, QStringLiteral("Kool 7–10 a"));
    QCOMPARE(f.presenter.questions.size(), 5);
    QCOMPARE(f.presenter.questions.back(), QStringLiteral("Normi „Uus“ muudatused on salvestamata. Kas salvestada?"));
    QCOMPARE(d.normList->count(), norms);
    QCOMPARE(d.name->text(), QStringLiteral("Kool 7–10 a"));
    QCOMPARE(f.normId(QStringLiteral("Uus")), 0);
    QCOMPARE(f.stored(QStringLiteral("Lasteaed 1–3 a"), QStringLiteral("valk")), QStringLiteral("10|20"));

    // Closing asks too.
    d.dayRanges->item(valk, NormDialog::ColTo)->setText(QStringLiteral("25"));
    f.presenter.answers = {mrNo};
    d.reject();
    QCOMPARE(f.presenter.questions.size(), 6);
    QCOMPARE(f.stored(QStringLiteral("Kool 7–10 a"), QStringLiteral("valk")), QStringLiteral("12|20"));
    QCOMPARE(d.result(), int(QDialog::Rejected));
}

QTEST_MAIN(TestNormDialog)
#include "tst_normdialog.moc"
