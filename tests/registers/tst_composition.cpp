// "Toiduained" → "Koostis": a foodstuff's composition and allergens typed, refused and kept,
// inside the main window on the offscreen platform.

#include "app/LogoMain.h"
#include "app/Windows.h"
#include "data/database.h"
#include "platform/dataset/DataSource.h"
#include "platform/widgets/NavigationBar.h"
#include "registers/CompositionPanel.h"
#include "registers/Toiduained.h"
#include "tests/fixtures/AppEnv.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

using nutrition::Nutrient;

const char* const kColumns = "energia_kj, energia_kcal, valk, rasv, kyllastunud, susivesikud, suhkrud, kiudained, "
                             "sool, yhiku_mass, allergeenid";

// Four foodstuffs, one of them (bread) with a composition stored before.
struct App : AppEnv {
    App()
    {
        if (!modul.checkSchema())
            qFatal("the schema steps failed");
        for (auto [id, name, unit] :
             {std::tuple{12, "Piim", "l"}, {13, "Õun", "kg"}, {14, "Leib", "kg"}, {15, "Muna", "tk"}})
            db.exec(QStringLiteral("insert into kaup (id, nimi, yhik) values (?, ?, ?)"),
                    {id, QString::fromUtf8(name), QString::fromUtf8(unit)});
        db.exec(QStringLiteral("insert into kaup_koostis (kaup, energia_kcal, valk, rasv, susivesikud, allergeenid) "
                               "values (14, 250, 8, 2, 48, 1)"));
    }
    bool ready() { return QTest::qWaitForWindowActive(&window); }

    // The register on the composition of this foodstuff.
    TFToiduained* openOn(int foodstuff)
    {
        auto* w = open<TFToiduained>(ChildKind::Toiduained);
        if (!w || !modul.QToiduaine.locate(QStringLiteral("ID"), foodstuff))
            return nullptr;
        w->Pages->setCurrentWidget(w->Koostis);
        return w;
    }
    bool closeWindow()
    {
        const bool closed = window.mdiArea()->subWindowList().first()->close();
        settle();
        return closed;
    }
    // The stored row as text, "-" for NULL.
    QString stored(int foodstuff)
    {
        const auto rows
            = db.rows(QStringLiteral("select %1 from kaup_koostis where kaup = ?").arg(QString::fromLatin1(kColumns)),
                      {foodstuff});
        if (rows.empty())
            return QStringLiteral("none");
        QStringList out;
        for (const QVariant& v : rows[0])
            out << (v.isNull() ? QStringLiteral("-") : QString::number(v.toDouble()));
        return out.join(u' ');
    }
};

void key(int k, Qt::KeyboardModifiers mods = {})
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), mods);
    QCoreApplication::processEvents();
}

// Types like a keyboard into whatever has the focus, letters outside ASCII too.
void type(const QString& text)
{
    for (const QChar c : text) {
        QWidget* target = QApplication::focusWidget();
        const auto k = Qt::Key(c.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Press, target, k, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, target, k, QString(c), Qt::NoModifier);
    }
}

// Replaces a field's text as a user does: into the field, everything selected, typed over.
void retype(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        type(text);
}

// The nine figures, the unit mass and the allergens, typed; "" leaves a figure empty.
struct Typed {
    QStringList figures; // in nutrition::Nutrient order, then the unit mass
    int choice = CompositionPanel::AllergensUnknown;
    QList<int> allergens; // numbers ticked
};

void fill(CompositionPanel* p, const Typed& t)
{
    for (int n = 0; n < nutrition::NutrientCount; ++n)
        retype(p->Toitaine[size_t(n)], t.figures.value(n));
    if (p->YhikuMass->isEnabled())
        retype(p->YhikuMass, t.figures.value(nutrition::NutrientCount));
    p->Allergeenid->setCurrentIndex(t.choice);
    for (int number : t.allergens)
        p->Allergeen[size_t(number - 1)]->setChecked(true);
}

QStringList shownFigures(const CompositionPanel* p)
{
    QStringList out;
    for (const QLineEdit* e : p->Toitaine)
        out << e->text();
    out << p->YhikuMass->text();
    return out;
}

} // namespace

Q_DECLARE_METATYPE(Typed)

class TestComposition : public QObject {
    Q_OBJECT

private slots:
    void typedByKeyboardIsStoredAsShown();
    void refusedCompositionStoresNothing_data();
    void refusedCompositionStoresNothing();
    void unitMassIsAskedFor_data();
    void unitMassIsAskedFor();
    void allergensUnknownOrNone_data();
    void allergensUnknownOrNone();
    void leavingChangesAsks_data();
    void leavingChangesAsks();
};

// Enter goes from field to field and presses "Salvesta"; what is stored is what was shown, and the
// panel shows it back as stored.
void TestComposition::typedByKeyboardIsStoredAsShown()
{
    App a;
    QVERIFY(a.ready());
    TFToiduained* w = a.openOn(13);
    QVERIFY(w);
    CompositionPanel* p = w->Koostis;
    QCOMPARE(p->Toiduaine->text(), QStringLiteral("13 Õun (kg)"));
    QVERIFY(!p->YhikuMass->isEnabled()); // a kilogram needs no unit mass
    QCOMPARE(p->Allergeenid->currentIndex(), int(CompositionPanel::AllergensUnknown));

    p->Toitaine[0]->setFocus();
    for (const char* figure : {"218", "52", "0,3", "0.2", "", "11,4", "10,40", "2,4", "0"}) {
        type(QString::fromLatin1(figure));
        key(Qt::Key_Return);
    }
    QCOMPARE(QApplication::focusWidget(), p->Allergeenid); // the unit mass, disabled, is passed by
    p->Allergeenid->setCurrentIndex(CompositionPanel::AllergensNone);
    while (QApplication::focusWidget() != p->Salvesta && QApplication::focusWidget() != p->Loobu)
        key(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), p->Salvesta);
    key(Qt::Key_Return);

    QCOMPARE(a.presenter.errors, QStringList());
    QCOMPARE(a.stored(13), QStringLiteral("218 52 0.3 0.2 - 11.4 10.4 2.4 0 - 0"));
    QCOMPARE(shownFigures(p), (QStringList{"218", "52", "0,3", "0,2", "", "11,4", "10,4", "2,4", "0", ""}));
    QCOMPARE(p->Allergeenid->currentIndex(), int(CompositionPanel::AllergensNone));
    QVERIFY(!p->isModified());
    // Stored, closing asks nothing.
    QVERIFY(a.closeWindow());
    QCOMPARE(a.presenter.questions, QStringList());
}

void TestComposition::refusedCompositionStoresNothing_data()
{
    QTest::addColumn<int>("foodstuff");
    QTest::addColumn<Typed>("typed");
    QTest::addColumn<QString>("refusal"); // a part of the words shown
    const int none = CompositionPanel::AllergensNone;
    QTest::newRow("parts over 100 g") << 13 << Typed{{"", "", "60", "50"}, none, {}}
                                      << QStringLiteral("rohkem kui 100 g");
    QTest::newRow("saturated over fat") << 13 << Typed{{"", "", "", "5", "7"}, none, {}}
                                        << QStringLiteral(
                                               "Küllastunud rasvhappeid (7,0 g) on rohkem kui rasvu (5,0 g).");
    QTest::newRow("sugars over carbohydrate")
        << 14 << Typed{{"", "", "", "", "", "10", "12"}, none, {}} << QStringLiteral("rohkem kui süsivesikuid");
    QTest::newRow("kJ and kcal apart") << 13 << Typed{{"1000", "100"}, none, {}} << QStringLiteral("ei sobi kokku");
    QTest::newRow("energy far from its parts")
        << 14 << Typed{{"", "900", "8", "2", "", "48"}, none, {}} << QStringLiteral("kaugel koostisosade summast");
    QTest::newRow("not a number") << 13 << Typed{{"", "", "1x"}, none, {}}
                                  << QStringLiteral("Valk, g: „1x“ ei ole arv.");
    QTest::newRow("a negative figure") << 13 << Typed{{"", "", "", "-2"}, none, {}}
                                       << QStringLiteral("ei saa olla negatiivne");
    QTest::newRow("allergens chosen, none ticked")
        << 13 << Typed{{"", "52"}, CompositionPanel::AllergensChosen, {}}
        << QStringLiteral("Allergeenid on „valitud“, kuid ühtegi ei ole märgitud: märkige need või valige "
                          "„puuduvad“.");
}

// The words are shown with the error box; what was stored before stays, and so does what was typed.
void TestComposition::refusedCompositionStoresNothing()
{
    QFETCH(int, foodstuff);
    QFETCH(Typed, typed);
    QFETCH(QString, refusal);
    App a;
    QVERIFY(a.ready());
    TFToiduained* w = a.openOn(foodstuff);
    QVERIFY(w);
    const QString before = a.stored(foodstuff);
    fill(w->Koostis, typed);
    const QStringList shown = shownFigures(w->Koostis);
    QTest::keyClick(w->Koostis, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(a.presenter.errors.size(), 1);
    QVERIFY2(a.presenter.errors[0].contains(refusal), qPrintable(a.presenter.errors[0]));
    QCOMPARE(a.stored(foodstuff), before);
    QCOMPARE(shownFigures(w->Koostis), shown);
    QVERIFY(w->Koostis->isModified());
    QVERIFY(a.shownErrors.isEmpty());
}

void TestComposition::unitMassIsAskedFor_data()
{
    QTest::addColumn<int>("foodstuff");
    QTest::addColumn<QString>("label");
    QTest::newRow("litre") << 12 << QStringLiteral("1 l mass, g");
    QTest::newRow("piece") << 15 << QStringLiteral("1 tk mass, g");
}

// A foodstuff counted in litres or pieces: the field is open and named for its unit; a composition
// without it is refused with the question, the focus on the field; given, it is stored.
void TestComposition::unitMassIsAskedFor()
{
    QFETCH(int, foodstuff);
    QFETCH(QString, label);
    App a;
    QVERIFY(a.ready());
    TFToiduained* w = a.openOn(foodstuff);
    QVERIFY(w);
    CompositionPanel* p = w->Koostis;
    QCOMPARE(p->YhikuMassLabel->text(), label);
    QVERIFY(p->YhikuMass->isEnabled());
    fill(p, Typed{{"", "64"}, CompositionPanel::AllergensChosen, {7}});
    QTest::mouseClick(p->Salvesta, Qt::LeftButton);
    QCOMPARE(a.presenter.errors.size(), 1);
    QVERIFY2(a.presenter.errors[0].contains(QStringLiteral("ühiku mass")), qPrintable(a.presenter.errors[0]));
    QCOMPARE(QApplication::focusWidget(), p->YhikuMass);
    QCOMPARE(a.stored(foodstuff), QStringLiteral("none"));

    type(QStringLiteral("1030,5"));
    QTest::mouseClick(p->Salvesta, Qt::LeftButton);
    QCOMPARE(a.presenter.errors.size(), 1);
    QCOMPARE(a.stored(foodstuff), QStringLiteral("- 64 - - - - - - - 1030.5 64"));

    // The unit changed to kilograms in the list: the field is no longer asked for.
    w->Pages->setCurrentWidget(w->TabSheet1);
    a.modul.QToiduaine.setValue(QStringLiteral("YHIK"), QStringLiteral("kg"));
    QCOMPARE(p->YhikuMassLabel->text(), QStringLiteral("Ühiku mass, g"));
    QVERIFY(!p->YhikuMass->isEnabled());
}

void TestComposition::allergensUnknownOrNone_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("shown"); // the choice once read again
    const int unknown = CompositionPanel::AllergensUnknown;
    const int none = CompositionPanel::AllergensNone;
    const int chosen = CompositionPanel::AllergensChosen;
    QTest::newRow("not known") << unknown << QList<int>{} << "NULL" << unknown;
    QTest::newRow("none") << none << QList<int>{} << "0" << none;
    // Ticking a box is a choice of allergens by itself.
    QTest::newRow("gluten and milk") << unknown << QList<int>{1, 7} << "65" << chosen;
    QTest::newRow("molluscs, the last") << chosen << QList<int>{14} << "8192" << chosen;
}

void TestComposition::allergensUnknownOrNone()
{
    QFETCH(int, choice);
    QFETCH(QList<int>, ticked);
    QFETCH(QString, stored);
    QFETCH(int, shown);
    App a;
    QVERIFY(a.ready());
    TFToiduained* w = a.openOn(13);
    QVERIFY(w);
    fill(w->Koostis, Typed{{"", "52"}, choice, ticked});
    emit w->Koostis->storeRequested();
    QCOMPARE(a.presenter.errors, QStringList());
    QCOMPARE(a.db.scalar(QStringLiteral("select coalesce(cast(allergeenid as varchar(10)), 'NULL') "
                                        "from kaup_koostis where kaup = 13"))
                 .toString(),
             stored);

    // Read again in another window: the choice and the boxes as stored.
    QVERIFY(a.closeWindow());
    w = a.openOn(13);
    QCOMPARE(w->Koostis->Allergeenid->currentIndex(), shown);
    for (int number = 1; number <= 14; ++number)
        QCOMPARE(w->Koostis->Allergeen[size_t(number - 1)]->isChecked(), ticked.contains(number));

    // Known to hold none: no box stays ticked.
    w->Koostis->Allergeenid->setCurrentIndex(CompositionPanel::AllergensNone);
    for (const QCheckBox* box : w->Koostis->Allergeen)
        QVERIFY(!box->isChecked());
}

void TestComposition::leavingChangesAsks_data()
{
    QTest::addColumn<bool>("byClosing"); // else by moving to the next foodstuff
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("kcal"); // typed for bread, stored with 250
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("stays"); // on bread, the window open
    QTest::newRow("moving, yes") << false << int(mrYes) << "240"
                                 << "240" << false;
    QTest::newRow("moving, no") << false << int(mrNo) << "240"
                                << "250" << false;
    QTest::newRow("moving, refused") << false << int(mrYes) << "2400"
                                     << "250" << true;
    QTest::newRow("closing, yes") << true << int(mrYes) << "240"
                                  << "240" << false;
    QTest::newRow("closing, no") << true << int(mrNo) << "240"
                                 << "250" << false;
    QTest::newRow("closing, refused") << true << int(mrYes) << "2400"
                                      << "250" << true;
}

// Leaving a foodstuff whose composition was changed, or closing the window, asks; refused, the
// composition stays typed on its foodstuff.
void TestComposition::leavingChangesAsks()
{
    QFETCH(bool, byClosing);
    QFETCH(int, answer);
    QFETCH(QString, kcal);
    QFETCH(QString, stored);
    QFETCH(bool, stays);
    App a;
    QVERIFY(a.ready());
    TFToiduained* w = a.openOn(14);
    QVERIFY(w);
    CompositionPanel* p = w->Koostis;
    QCOMPARE(p->Toiduaine->text(), QStringLiteral("14 Leib (kg)"));
    QCOMPARE(p->Toitaine[Nutrient::EnergyKcal]->text(), QStringLiteral("250"));
    QCOMPARE(p->Allergeenid->currentIndex(), int(CompositionPanel::AllergensChosen));
    retype(p->Toitaine[Nutrient::EnergyKcal], kcal);
    a.presenter.answers = {answer};

    if (byClosing) {
        QCOMPARE(a.closeWindow(), !stays);
    } else {
        w->IB_NavigationBar1->action(NavigationBar::Next)->trigger();
        QCoreApplication::processEvents(); // the way back after a refusal comes queued
    }
    QCOMPARE(a.presenter.questions,
             QStringList{QStringLiteral("Toiduaine „Leib“ koostis on salvestamata. Kas salvestada?")});
    QCOMPARE(a.db.scalar(QStringLiteral("select energia_kcal from kaup_koostis where kaup = 14")).toString(), stored);
    QCOMPARE(a.presenter.errors.size(), stays ? 1 : 0);
    if (stays) {
        QCOMPARE(a.modul.QToiduaine.value(QStringLiteral("ID")).toInt(), 14);
        QCOMPARE(w->Pages->currentWidget(), w->Koostis);
        QCOMPARE(p->Toitaine[Nutrient::EnergyKcal]->text(), kcal);
        QVERIFY(p->isModified());
    } else if (!byClosing) {
        // The next foodstuff's own composition, none stored.
        QCOMPARE(a.modul.QToiduaine.value(QStringLiteral("ID")).toInt(), 15);
        QCOMPARE(p->Toiduaine->text(), QStringLiteral("15 Muna (tk)"));
        QCOMPARE(p->Toitaine[Nutrient::EnergyKcal]->text(), QString());
        QVERIFY(!p->isModified());
    }
}

QTEST_MAIN(TestComposition)
#include "tst_composition.moc"
