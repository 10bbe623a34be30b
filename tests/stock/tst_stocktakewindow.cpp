// The window "Inventuur" driven through its widgets on the offscreen platform: counts typed by
// keyboard with their differences and totals, kept over a closed window, refused in words, the
// blind count, the count sheet, confirming, and the days it refuses.

#include "app/LogoMain.h"
#include "app/MessageBoxes.h"
#include "app/Windows.h"
#include "data/MonthClosing.h"
#include "data/Selection.h"
#include "data/database.h"
#include "platform/report/CsvExport.h"
#include "platform/widgets/ErrorGuard.h"
#include "stock/Stocktake.h"
#include "stock/count/CountSheet.h"
#include "stock/count/StocktakeGrid.h"
#include "stock/count/StocktakeWindow.h"
#include "tests/fixtures/ScriptedPresenter.h"
#include "tests/fixtures/TestDatabase.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using stocktake::SheetModel;

namespace {

const QDate kDay(2024, 3, 31);
enum Row { RowMilk, RowApple, RowBread }; // the sheet's lines, by code

// Institution 1 in March 2024. Bought on the 4th: milk 10 l for 8.00, apples 5 kg for 10.00, bread
// 4 kg for 6.00; 2 l of milk used on the 5th. Salt never moves, so it is on no sheet. The books at
// the month's end: milk 8 l at 0.80, apples 5 kg at 2.00, bread 4 kg at 1.50.
struct Module {
    TestDatabase db;
    ScriptedPresenter presenter;
    TDModul modul;
    QStringList shown; // what the grids refused, through the standard error box

    Module()
    {
        DModul = &modul;
        setErrorHandler([this](const QString& t) { shown << t; });
        db.exec(QStringLiteral("insert into asutus (id, nimi) values (1, 'Lasteaed Mesimumm')"));
        for (auto [id, name, unit] :
             {std::tuple{12, "Piim", "l"}, {13, "Õun", "kg"}, {14, "Leib", "kg"}, {15, "Sool", "kg"}})
            db.exec(QStringLiteral("insert into kaup (id, nimi, yhik) values (?, ?, ?)"),
                    {id, QString::fromUtf8(name), QString::fromUtf8(unit)});
        db.exec(QStringLiteral("insert into ost_m (id, asutusid, kuup, firma, laojaak, summa) "
                               "values (1, 1, '2024-03-04', 'Hulgiladu', 0, 24)"));
        for (auto [food, quantity, sum] : {std::tuple{12, 10.0, 8.0}, {13, 5.0, 10.0}, {14, 4.0, 6.0}})
            db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (1, ?, ?, ?)"),
                    {food, quantity, sum});
        db.exec(QStringLiteral("insert into myyk_m (id, asutusid, kuup) values (1, 1, '2024-03-05')"));
        db.exec(QStringLiteral("insert into myyk_d (master, kaup, kogus1, kogus2, kogus3, kogus4) "
                               "values (1, 12, 0, 2, 0, 0)"));
        if (!modul.checkSchema())
            qFatal("schema: %s", qPrintable(presenter.errors.join(u'\n')));
        confirmSelection(modul, 1, QStringLiteral("Lasteaed Mesimumm"), 3, 2024);
    }
    ~Module()
    {
        setErrorHandler({});
        DModul = nullptr;
    }

    // Every message the user was shown, in the order of the kinds.
    QString messages() const { return (presenter.errors + shown).join(u'\n'); }
    QVariant scalar(const QString& sql, const std::vector<QVariant>& params = {}) { return db.scalar(sql, params); }
    QVariant counted(int foodstuff)
    {
        return scalar(QStringLiteral("select d.loetud from inventuur_d d join inventuur i on i.id = d.master "
                                     "where i.asutusid = 1 and i.kuup = ? and d.kaup = ?"),
                      {kDay, foodstuff});
    }
};

// The window standing on the screen with the focus, as a user has it.
std::unique_ptr<TFInventuur> openWindow()
{
    auto w = std::make_unique<TFInventuur>();
    w->show();
    w->activateWindow();
    if (!QTest::qWaitForWindowActive(w.get()))
        qWarning("the window did not become active");
    return w;
}

// The day typed into the date field and Enter pressed.
void openDay(TFInventuur& w, const QString& day, bool blind = false)
{
    w.Kuup->setFocus();
    w.Kuup->selectAll();
    QTest::keyClicks(w.Kuup, day);
    if (w.Pime->isEnabled())
        w.Pime->setChecked(blind);
    QTest::keyClick(w.Kuup, Qt::Key_Return);
}

QString cell(const TFInventuur& w, int row, int column)
{
    return w.sheetModel()->index(row, column).data().toString();
}

// Types into the line's count (the first key opens its editor); Enter writes it. Returns the
// editor.
QWidget* typeCount(TFInventuur& w, int row, const QString& text, bool enter = true)
{
    w.Grid->setFocus();
    w.Grid->setCurrentIndex(w.sheetModel()->index(row, SheetModel::ColName));
    QTest::keyClicks(w.Grid, text.left(1));
    QWidget* editor = QApplication::focusWidget();
    QTest::keyClicks(editor, text.mid(1));
    if (enter) {
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // Qt writes an editor's text queued
    }
    return editor;
}

// The texts of the count sheet's column header and rows, a band a line.
QStringList sheetTexts(const report::Document& d)
{
    QStringList out;
    for (const report::Page& p : d.pages)
        for (report::BandKind kind : {report::BandKind::ColumnHeader, report::BandKind::Detail})
            for (int band : p.bandsOf(kind))
                out << p.texts(band).join(u'|');
    return out;
}

} // namespace

class TestStocktakeWindow : public QObject {
    Q_OBJECT

private slots:
    void countsShowDifferencesAndTotals();
    void countsSurviveClosing();
    void blindCountHidesTheBooks_data();
    void blindCountHidesTheBooks();
    void confirmWritesAndLocks();
    void confirmedElsewhereMeanwhile();
    void refusedCountKeepsTheOld_data();
    void refusedCountKeepsTheOld();
    void refusalInAMessageBox();
    void dayRefused_data();
    void dayRefused();
    void countsFromFile();
    void fromTheMainWindow();
};

void TestStocktakeWindow::countsShowDifferencesAndTotals()
{
    Module m;
    auto w = openWindow();
    QCOMPARE(w->Kuup->text(), QStringLiteral("31.03.2024")); // March is not today's month
    QVERIFY(!w->Kinnita->isEnabled());
    openDay(*w, QStringLiteral("31.03.2024"));
    QVERIFY2(m.messages().isEmpty(), qPrintable(m.messages()));
    QAbstractItemModelTester tester(w->sheetModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    // What moved in the month, by code, with the books at the day's end and the day's average.
    SheetModel* model = w->sheetModel();
    QCOMPARE(model->rowCount(), 3);
    const QStringList expected[] = {{"12", "Piim", "l", "8,000", "", "", "0,80", ""},
                                    {"13", "Õun", "kg", "5,000", "", "", "2,00", ""},
                                    {"14", "Leib", "kg", "4,000", "", "", "1,50", ""}};
    for (int row = 0; row < 3; ++row) {
        QStringList cells;
        for (int c = 0; c < SheetModel::ColumnCount; ++c)
            cells << cell(*w, row, c);
        QCOMPARE(cells, expected[row]);
    }
    QVERIFY(!w->Grid->isColumnHidden(SheetModel::ColBooks));
    QCOMPARE(w->Kokku->text(), QStringLiteral("Puudujääk: 0 toiduainet, 0,00 EUR.   Ülejääk: 0 toiduainet, 0,00 EUR.   "
                                              "Lugemata: 3 toiduainet."));

    // A shortage typed with a decimal comma; Enter goes down to the next line's count.
    typeCount(*w, RowMilk, QStringLiteral("7,5"));
    QCOMPARE(cell(*w, RowMilk, SheetModel::ColCounted), QStringLiteral("7,500"));
    QCOMPARE(cell(*w, RowMilk, SheetModel::ColDifference), QStringLiteral("-0,500"));
    QCOMPARE(cell(*w, RowMilk, SheetModel::ColValue), QStringLiteral("-0,40"));
    QCOMPARE(w->Grid->currentIndex(), model->index(RowApple, SheetModel::ColCounted));
    QCOMPARE(m.counted(12), QVariant(7.5));

    // A surplus with a decimal point, typed straight into the current line.
    QTest::keyClicks(w->Grid, QStringLiteral("5"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(".25"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(cell(*w, RowApple, SheetModel::ColDifference), QStringLiteral("0,250"));
    QCOMPARE(cell(*w, RowApple, SheetModel::ColValue), QStringLiteral("0,50"));
    QCOMPARE(m.counted(13), QVariant(5.25));
    QCOMPARE(w->Kokku->text(), QStringLiteral("Puudujääk: 1 toiduaine, 0,40 EUR.   Ülejääk: 1 toiduaine, 0,50 EUR.   "
                                              "Lugemata: 1 toiduaine."));

    // The difference and the totals follow the text as it is typed; Esc drops it.
    QWidget* editor = typeCount(*w, RowBread, QStringLiteral("3"), false);
    QCOMPARE(cell(*w, RowBread, SheetModel::ColDifference), QStringLiteral("-1,000"));
    QVERIFY2(w->Kokku->text().startsWith(QStringLiteral("Puudujääk: 2 toiduainet, 1,90 EUR.")),
             qPrintable(w->Kokku->text()));
    QTest::keyClick(editor, Qt::Key_Escape);
    QCoreApplication::processEvents();
    QCOMPARE(cell(*w, RowBread, SheetModel::ColDifference), QString());
    QVERIFY(m.counted(14).isNull());
    QVERIFY2(w->Kokku->text().endsWith(QStringLiteral("Lugemata: 1 toiduaine.")), qPrintable(w->Kokku->text()));

    // An emptied cell clears the count.
    w->Grid->setCurrentIndex(model->index(RowApple, SheetModel::ColCounted));
    QTest::keyClick(w->Grid, Qt::Key_F2);
    auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(line);
    QCOMPARE(line->text(), QStringLiteral("5,25"));
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    QTest::keyClick(line, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(cell(*w, RowApple, SheetModel::ColCounted), QString());
    QCOMPARE(cell(*w, RowApple, SheetModel::ColDifference), QString());
    QVERIFY(m.counted(13).isNull());
    QCOMPARE(w->Kokku->text(), QStringLiteral("Puudujääk: 1 toiduaine, 0,40 EUR.   Ülejääk: 0 toiduainet, 0,00 EUR.   "
                                              "Lugemata: 2 toiduainet."));
    QVERIFY2(m.messages().isEmpty(), qPrintable(m.messages()));
}

void TestStocktakeWindow::countsSurviveClosing()
{
    Module m;
    {
        auto w = openWindow();
        openDay(*w, QStringLiteral("31.03.2024"));
        w->Komisjon[0]->setFocus();
        QTest::keyClicks(w->Komisjon[0], QStringLiteral("Mari Maasikas"));
        typeCount(*w, RowMilk, QStringLiteral("7,5"));
        // Typed and not yet written when the window closes.
        typeCount(*w, RowBread, QStringLiteral("3,25"), false);
        QVERIFY(w->close());
    }
    QCOMPARE(m.counted(12), QVariant(7.5));
    QCOMPARE(m.counted(14), QVariant(3.25));
    QCOMPARE(m.scalar(QStringLiteral("select komisjon1 from inventuur")).toString(), QStringLiteral("Mari Maasikas"));

    auto w = openWindow();
    QVERIFY(w->Pime->isEnabled()); // nothing open yet
    openDay(*w, QStringLiteral("31.03.2024"), true);
    // The day's sheet as it was begun, not a blind one now.
    QVERIFY(!w->Pime->isChecked());
    QVERIFY(!w->Pime->isEnabled());
    QVERIFY(!w->sheet().blind);
    QCOMPARE(cell(*w, RowMilk, SheetModel::ColCounted), QStringLiteral("7,500"));
    QCOMPARE(cell(*w, RowApple, SheetModel::ColCounted), QString());
    QCOMPARE(cell(*w, RowBread, SheetModel::ColCounted), QStringLiteral("3,250"));
    QCOMPARE(w->Komisjon[0]->text(), QStringLiteral("Mari Maasikas"));
    QCOMPARE(m.scalar(QStringLiteral("select count(*) from inventuur")).toInt(), 1);
    QVERIFY2(m.messages().isEmpty(), qPrintable(m.messages()));
}

void TestStocktakeWindow::blindCountHidesTheBooks_data()
{
    QTest::addColumn<bool>("blind");
    QTest::newRow("counted against the books") << false;
    QTest::newRow("blind") << true;
}

void TestStocktakeWindow::blindCountHidesTheBooks()
{
    QFETCH(bool, blind);
    Module m;
    auto w = openWindow();
    std::shared_ptr<const report::Document> printed;
    w->setPreview([&](QWidget*, std::shared_ptr<const report::Document> pages) { printed = std::move(pages); });
    openDay(*w, QStringLiteral("31.03.2024"), blind);
    QCOMPARE(w->sheet().blind, blind);
    QCOMPARE(m.scalar(QStringLiteral("select pime from inventuur")).toInt(), blind ? 1 : 0);
    for (int column : {SheetModel::ColBooks, SheetModel::ColDifference, SheetModel::ColValue})
        QCOMPARE(w->Grid->isColumnHidden(column), blind);
    QVERIFY(!w->Grid->isColumnHidden(SheetModel::ColCounted));
    typeCount(*w, RowMilk, QStringLiteral("7,5"));
    QCOMPARE(w->Kokku->text().contains(QStringLiteral("EUR")), !blind);

    w->Komisjon[1]->setText(QStringLiteral("Jüri Juurikas"));
    QTest::mouseClick(w->Prindi, Qt::LeftButton);
    QVERIFY(printed);
    QCOMPARE(printed->title, QStringLiteral("Inventuuri loendusleht"));
    const report::Page& first = printed->pages.front();
    const QStringList title = first.texts(first.bandsOf(report::BandKind::Title).front());
    QVERIFY2(title.contains(QStringLiteral("Lasteaed Mesimumm")), qPrintable(title.join(u'|')));
    QVERIFY2(title.contains(QStringLiteral("Inventuur 31.03.2024 päeva lõpu seisuga")), qPrintable(title.join(u'|')));
    // The books, unless blind; the count's column left empty to write in, whatever was typed.
    const QStringList expected = blind
                                     ? QStringList{"Kood|Toiduaine|Ühik|Loetud", "12|Piim|l", "13|Õun|kg", "14|Leib|kg"}
                                     : QStringList{"Kood|Toiduaine|Ühik|Arvel|Loetud", "12|Piim|l|8,000",
                                                   "13|Õun|kg|5,000", "14|Leib|kg|4,000"};
    QCOMPARE(sheetTexts(*printed), expected);
    const QStringList signatures = first.texts(first.bandsOf(report::BandKind::Summary).front());
    QVERIFY2(signatures.contains(QStringLiteral("Jüri Juurikas")), qPrintable(signatures.join(u'|')));
    QCOMPARE(signatures.count(QStringLiteral("allkiri")), 3);

    // The same table for a spreadsheet.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("loendus.csv"));
    stocktake::saveCountSheetCsv(w->sheet(), QStringLiteral("Lasteaed Mesimumm"), file);
    QFile csv(file);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(csv.readAll());
    QVERIFY2(text.contains(blind ? QStringLiteral(";Kood;Toiduaine;Ühik;Loetud\r\n")
                                 : QStringLiteral(";Kood;Toiduaine;Ühik;Arvel;Loetud\r\n")),
             qPrintable(text));
    QCOMPARE(text.contains(QStringLiteral("8,000")), !blind);
    // Filled in, it is read back by its columns: the milk counted, the rest not.
    QStringList lines = text.split(QStringLiteral("\r\n"));
    for (QString& l : lines)
        if (l.contains(QStringLiteral(";12;Piim;")))
            l += QStringLiteral("7,5");
    const stocktake::ParsedCounts back = stocktake::parseCounts(lines.join(QStringLiteral("\r\n")).toUtf8(), {12, 13, 14},
                                                                {12, 13, 14});
    QVERIFY2(back.errors.isEmpty(), qPrintable(back.errors.join(u'\n')));
    QCOMPARE(int(back.counts.size()), 1);
    QCOMPARE(back.counts[0].first, 12);
    QCOMPARE(back.counts[0].second, 7.5);
    QVERIFY2(m.messages().isEmpty(), qPrintable(m.messages()));
}

void TestStocktakeWindow::confirmWritesAndLocks()
{
    Module m;
    auto w = openWindow();
    openDay(*w, QStringLiteral("31.03.2024"));
    w->Komisjon[0]->setText(QStringLiteral("Mari Maasikas"));
    typeCount(*w, RowMilk, QStringLiteral("7,5"));
    typeCount(*w, RowApple, QStringLiteral("5,25"));

    // Declined: nothing written, the sheet still counts.
    m.presenter.answers = {mrNo};
    QTest::mouseClick(w->Kinnita, Qt::LeftButton);
    QCOMPARE(m.presenter.questions.size(), 1);
    QCOMPARE(m.presenter.questions.front(),
             QStringLiteral("Kas kinnitada inventuur 31.03.2024?\n"
                            "Puudujääk: 1 toiduaine, 0,40 EUR – kantakse maha.\n"
                            "Ülejääk: 1 toiduaine, 0,50 EUR – võetakse arvele.\n"
                            "Lugemata: 1 toiduaine – nende arvestuslik kogus jääb, nagu on.\n"
                            "Kinnitatud inventuuri ei saa enam muuta."));
    QCOMPARE(m.scalar(QStringLiteral("select count(*) from maha_m")).toInt(), 0);
    QVERIFY(m.scalar(QStringLiteral("select kinnitatud from inventuur")).isNull());
    QVERIFY(w->readOnlyReason().isEmpty());

    QTest::mouseClick(w->Kinnita, Qt::LeftButton);
    QCOMPARE(m.presenter.questions.size(), 3); // the question, then what was done
    const QString done = m.presenter.questions.last();
    const int writeOff = m.scalar(QStringLiteral("select id from maha_m where liik = 0")).toInt();
    const int surplus = m.scalar(QStringLiteral("select id from maha_m where liik = 1")).toInt();
    QVERIFY(writeOff > 0 && surplus > 0);
    QCOMPARE(done,
             QStringLiteral("Inventuur 31.03.2024 on kinnitatud. Puudujääk (1 toiduaine, 0,40 EUR) on kantud maha "
                            "dokumendiga nr %1. Ülejääk (1 toiduaine, 0,50 EUR) on võetud arvele dokumendiga nr %2.")
                 .arg(writeOff)
                 .arg(surplus));
    const auto lines = m.db.rows(QStringLiteral("select m.liik, d.kaup, d.kogus, d.pohjus, m.komisjon1 from maha_d d "
                                                "join maha_m m on m.id = d.master order by m.liik"));
    QCOMPARE(lines.size(), size_t(2));
    QCOMPARE(lines[0],
             (std::vector<QVariant>{0, 12, 0.5, QStringLiteral("inventuuri vahe"), QStringLiteral("Mari Maasikas")}));
    QCOMPARE(lines[1],
             (std::vector<QVariant>{1, 13, 0.25, QStringLiteral("inventuuri vahe"), QStringLiteral("Mari Maasikas")}));

    // Read-only from now on, and it says so when typed into.
    QVERIFY(!w->readOnlyReason().isEmpty());
    QVERIFY(!w->Kinnita->isEnabled());
    QVERIFY(w->Komisjon[0]->isReadOnly());
    QVERIFY(w->Prindi->isEnabled());
    QVERIFY(!(w->sheetModel()->flags(w->sheetModel()->index(RowBread, SheetModel::ColCounted)) & Qt::ItemIsEditable));
    w->Grid->setFocus();
    w->Grid->setCurrentIndex(w->sheetModel()->index(RowBread, SheetModel::ColCounted));
    QTest::keyClicks(w->Grid, QStringLiteral("4"));
    QCOMPARE(m.shown, QStringList{QStringLiteral("Inventuur on kinnitatud: seda ei saa enam muuta.")});
    QVERIFY(m.counted(14).isNull());
    w.reset();

    // Opened again, it shows what was confirmed.
    auto again = openWindow();
    openDay(*again, QStringLiteral("31.03.2024"));
    QVERIFY(again->sheet().confirmed);
    QVERIFY(!again->Kinnita->isEnabled());
    QVERIFY2(again->Olek->text().contains(QStringLiteral("Kinnitatud ")), qPrintable(again->Olek->text()));
    QVERIFY2(again->Olek->text().contains(QStringLiteral("dokumendiga nr %1").arg(writeOff)),
             qPrintable(again->Olek->text()));
    // The books as the confirmation left them: the counts.
    QCOMPARE(cell(*again, RowMilk, SheetModel::ColBooks), QStringLiteral("8,000"));
    QCOMPARE(cell(*again, RowMilk, SheetModel::ColDifference), QStringLiteral("-0,500"));
    QCOMPARE(m.scalar(QStringLiteral("select count(*) from maha_m")).toInt(), 2);
}

void TestStocktakeWindow::confirmedElsewhereMeanwhile()
{
    Module m;
    auto w = openWindow();
    openDay(*w, QStringLiteral("31.03.2024"));
    typeCount(*w, RowMilk, QStringLiteral("7,5"));
    // Another seat confirms the same sheet.
    QVERIFY(stocktake::confirm(m.modul, w->sheet().id).done);

    typeCount(*w, RowBread, QStringLiteral("3"));
    QCOMPARE(m.shown.size(), 1);
    QVERIFY2(m.shown.front().startsWith(QStringLiteral("Inventuuri 31.03.2024 kinnitas juba ")),
             qPrintable(m.shown.front()));
    QCOMPARE(cell(*w, RowBread, SheetModel::ColCounted), QString());
    QVERIFY(m.counted(14).isNull());
    QCoreApplication::processEvents(); // the sheet is read again once the refusal is said
    QVERIFY(w->sheet().confirmed);
    QVERIFY(!w->Kinnita->isEnabled());
}

void TestStocktakeWindow::refusedCountKeepsTheOld_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("words");
    QTest::newRow("negative") << "-2"
                              << "Loetud kogus ei saa olla negatiivne: toiduaine 12 Piim, „-2“.";
    QTest::newRow("text") << "palju"
                          << "„palju“ ei ole arv: toiduaine 12 Piim loetud kogus kirjutatakse numbriga, "
                             "näiteks 12,5.";
    QTest::newRow("two commas") << "1,2,3"
                                << "„1,2,3“ ei ole arv: toiduaine 12 Piim loetud kogus kirjutatakse "
                                   "numbriga, näiteks 12,5.";
    QTest::newRow("a unit") << "5kg"
                            << "„5kg“ ei ole arv: toiduaine 12 Piim loetud kogus kirjutatakse numbriga, "
                               "näiteks 12,5.";
}

void TestStocktakeWindow::refusedCountKeepsTheOld()
{
    QFETCH(QString, typed);
    QFETCH(QString, words);
    Module m;
    auto w = openWindow();
    openDay(*w, QStringLiteral("31.03.2024"));
    typeCount(*w, RowMilk, QStringLiteral("7,5"));
    QVERIFY(m.shown.isEmpty());

    typeCount(*w, RowMilk, typed);
    QCOMPARE(m.shown, QStringList{words});
    QCOMPARE(cell(*w, RowMilk, SheetModel::ColCounted), QStringLiteral("7,500"));
    QCOMPARE(cell(*w, RowMilk, SheetModel::ColDifference), QStringLiteral("-0,500"));
    QCOMPARE(m.counted(12), QVariant(7.5));
    // The cursor stays on the line.
    QCOMPARE(w->Grid->currentIndex().row(), int(RowMilk));
    QCoreApplication::processEvents();
    QCOMPARE(w->Grid->openEditor(), nullptr);

    // Closing with refused text in the editor says why and keeps the window open.
    typeCount(*w, RowMilk, typed, false);
    QVERIFY(!w->close());
    QCOMPARE(m.shown, (QStringList{words, words}));
    QCOMPARE(m.counted(12), QVariant(7.5));
    QVERIFY(w->close());
}

// The program's own box takes the focus from the editor while it says why: one message, and the
// editor is not closed from under the write that was refused.
void TestStocktakeWindow::refusalInAMessageBox()
{
    Module m;
    MessageBoxPresenter boxes;
    setMessagePresenter(&boxes);
    setErrorHandler({});
    QStringList said;
    QTimer answer;
    answer.setInterval(10);
    connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            said << box->text();
            box->accept();
        }
    });
    answer.start();
    auto w = openWindow();
    openDay(*w, QStringLiteral("31.03.2024"));
    typeCount(*w, RowMilk, QStringLiteral("7,5"));
    typeCount(*w, RowMilk, QStringLiteral("-2"));
    QTRY_COMPARE(said.size(), 1);
    QVERIFY2(said.front().startsWith(QStringLiteral("Loetud kogus ei saa olla negatiivne")), qPrintable(said.front()));
    QCOMPARE(cell(*w, RowMilk, SheetModel::ColCounted), QStringLiteral("7,500"));
    QCOMPARE(w->Grid->openEditor(), nullptr);

    // Left by an arrow: the same, and the cursor goes where the arrow says.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QWidget* editor = typeCount(*w, RowApple, QStringLiteral("palju"), false);
    QTest::keyClick(editor, Qt::Key_Down);
    QTRY_COMPARE(said.size(), 2);
    QCOMPARE(cell(*w, RowApple, SheetModel::ColCounted), QString());
    QCOMPARE(w->Grid->currentIndex().row(), int(RowBread));
    QCOMPARE(m.counted(12), QVariant(7.5));
    QVERIFY(m.counted(13).isNull());
    setMessagePresenter(&m.presenter);
}

void TestStocktakeWindow::dayRefused_data()
{
    QTest::addColumn<QString>("day");
    QTest::addColumn<bool>("closeMarch");
    QTest::addColumn<QString>("words");
    QTest::newRow("no date") << "32.03.2024" << false << "„32.03.2024“ ei ole kuupäev.";
    QTest::newRow("another month") << "05.04.2024" << false
                                   << "Inventuuri kuupäev 05.04.2024 ei ole valitud kuus (märts 2024).";
    QTest::newRow("closed month") << "31.03.2024" << true
                                  << "Kuu märts 2024 on suletud: selle kuu dokumente, söögipäevi, toiduraha ega "
                                     "makseid ei saa muuta.";
}

void TestStocktakeWindow::dayRefused()
{
    QFETCH(QString, day);
    QFETCH(bool, closeMarch);
    QFETCH(QString, words);
    Module m;
    if (closeMarch) {
        const monthclose::Outcome closed
            = monthclose::closeMonth(m.modul, 1, QDate(2024, 3, 1), QStringLiteral("Aruanne"));
        QVERIFY2(closed.done, qPrintable(closed.error));
    }
    auto w = openWindow();
    openDay(*w, day);
    QCOMPARE(m.presenter.errors, QStringList{words});
    QCOMPARE(w->sheet().id, 0);
    QCOMPARE(w->sheetModel()->rowCount(), 0);
    QVERIFY(!w->Kinnita->isEnabled());
    QVERIFY(!w->Prindi->isEnabled());
    QCOMPARE(w->Kuup->text(), day);
    QCOMPARE(m.scalar(QStringLiteral("select count(*) from inventuur")).toInt(), 0);
}

void TestStocktakeWindow::countsFromFile()
{
    Module m;
    auto w = openWindow();
    openDay(*w, QStringLiteral("31.03.2024"));
    typeCount(*w, RowBread, QStringLiteral("4"));
    QTemporaryDir dir;
    const auto write = [&](const QString& name, const QByteArray& content) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
            qFatal("cannot write the count file");
        return f.fileName();
    };

    // A fault on any line: each said by its line, nothing taken.
    const QString faulty = write(QStringLiteral("vigane.csv"), "kood;kogus\n12;7,5\n99;1\n13;-1\n15;2\n");
    QVERIFY(!w->readCountsFile(faulty));
    QCOMPARE(m.presenter.errors.size(), 1);
    const QString said = m.presenter.errors.front();
    for (const char* line : {"\nRida 3: ", "\nRida 4: ", "\nRida 5: "})
        QVERIFY2(said.contains(QString::fromLatin1(line)), qPrintable(said));
    QVERIFY2(!said.contains(QStringLiteral("Rida 2: ")), qPrintable(said));
    QVERIFY(m.counted(12).isNull());
    QCOMPARE(cell(*w, RowMilk, SheetModel::ColCounted), QString());

    // A good file: stored and shown; a count it replaces is asked about first.
    const QString good = write(QStringLiteral("loetud.csv"), "12;7,5\r\n13;5.25\r\n14;3\r\n");
    QVERIFY(w->readCountsFile(good));
    QCOMPARE(m.presenter.questions.size(), 2);
    QCOMPARE(
        m.presenter.questions.front(),
        QStringLiteral("Failis on 3 loetud kogust; neist üks asendab juba sisestatud koguse. Kas võtta need failist?"));
    QCOMPARE(m.presenter.questions.last(), QStringLiteral("Failist on salvestatud 3 loetud kogust."));
    QCOMPARE(m.counted(12), QVariant(7.5));
    QCOMPARE(m.counted(13), QVariant(5.25));
    QCOMPARE(m.counted(14), QVariant(3.0));
    QCOMPARE(cell(*w, RowApple, SheetModel::ColDifference), QStringLiteral("0,250"));
    QCOMPARE(w->Kokku->text(), QStringLiteral("Puudujääk: 2 toiduainet, 1,90 EUR.   Ülejääk: 1 toiduaine, 0,50 EUR.   "
                                              "Lugemata: 0 toiduainet."));
}

void TestStocktakeWindow::fromTheMainWindow()
{
    Module m;
    TLogoAppForm main;
    registerWindows(main);
    main.show();
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    main.Inventuur->trigger();
    QPointer<TFInventuur> w = qobject_cast<TFInventuur*>(main.child(ChildKind::Inventuur));
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("Inventuur"));
    QCOMPARE(QApplication::focusWidget(), w->Kuup);
    openDay(*w, QStringLiteral("31.03.2024"));
    typeCount(*w, RowMilk, QStringLiteral("7,5"), false);

    // The month's windows close before its closing: what was typed is kept.
    QVERIFY(main.closeMonthWindows());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!w);
    QCOMPARE(m.counted(12), QVariant(7.5));
    QVERIFY2(m.messages().isEmpty(), qPrintable(m.messages()));
}

QTEST_MAIN(TestStocktakeWindow)
#include "tst_stocktakewindow.moc"
