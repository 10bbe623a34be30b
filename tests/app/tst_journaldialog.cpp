// "Muudatuste logi": the filters give the rows they name, the old and new values stand side by
// side, the pages and the CSV file come from the journal's report; the entry is an
// administrator's only.

#include "app/JournalDialog.h"
#include "app/LogoMain.h"
#include "app/Windows.h"
#include "tests/fixtures/JournalRows.h"
#include "tests/fixtures/WhenModal.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

// The table's lines as the user reads them: the chosen columns of each, joined by "|".
QStringList shown(const JournalDialog& d, std::initializer_list<journal::Column> columns)
{
    QStringList out;
    const QAbstractItemModel* m = d.lines->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList fields;
        for (journal::Column c : columns)
            fields << m->data(m->index(r, c)).toString();
        out << fields.join(u'|');
    }
    return out;
}

void choose(QComboBox* box, const QVariant& data)
{
    const int i = box->findData(data);
    QVERIFY2(i >= 0, qPrintable(data.toString()));
    box->setCurrentIndex(i);
}

} // namespace

class TestJournalDialog : public QObject {
    Q_OBJECT

private slots:
    void filtersPrintAndCsv();
    void entryForAdministratorOnly();
};

void TestJournalDialog::filtersPrintAndCsv()
{
    journaltest::SixRows env;
    std::shared_ptr<const report::Document> previewed;
    JournalDialog d(env.modul, [&](QWidget* owner, std::shared_ptr<const report::Document> pages) {
        QCOMPARE(owner, &d);
        previewed = std::move(pages);
    });
    d.show();
    // The current month at first: the fixture's rows are older.
    QCOMPARE(d.lines->model()->rowCount(), 0);
    QVERIFY(!d.csvButton->isEnabled());
    QCOMPARE(d.user->count(), 4); // empty and the three users

    using namespace journal;
    d.from->setDate(QDate(2024, 3, 1));
    d.to->setDate(QDate(2024, 4, 30));
    choose(d.institution, 2);
    QTest::mouseClick(d.showButton, Qt::LeftButton);
    QCOMPARE(shown(d, {User, Table, ColumnName, OldValue, NewValue}),
             (QStringList{"JÜRI|TASU|TASUTUD|0.00|3.00", "MARI|OST_M|FIRMA|Vana|"}));

    choose(d.institution, 0);
    choose(d.table, QStringLiteral("OST_D"));
    QTest::mouseClick(d.showButton, Qt::LeftButton);
    QCOMPARE(shown(d, {Key, ColumnName, OldValue, NewValue}),
             (QStringList{"MASTER=101 KAUP=12|HIND|1.50|1.75", "MASTER=101 KAUP=12|KOGUS|2.000|3.000"}));

    choose(d.table, QString());
    choose(d.month, QDate(2024, 4, 1));
    QTest::mouseClick(d.showButton, Qt::LeftButton);
    QCOMPARE(shown(d, {Action, Rows}), (QStringList{"kustutatud|", "töö|24"}));

    choose(d.month, QDate(2024, 3, 1));
    d.user->setEditText(QStringLiteral("MARI"));
    QTest::mouseClick(d.showButton, Qt::LeftButton);
    QCOMPARE(shown(d, {When, ColumnName}),
             (QStringList{"2024-03-04 09:00:00|FIRMA", "2024-03-04 10:00:00|HIND", "2024-03-04 10:00:00|KOGUS"}));
    QCOMPARE(d.count->text(), QStringLiteral("Muudatusi: 2, ridu: 3"));

    // Printed: the title, what the filter asked for and the lines.
    QTest::mouseClick(d.previewButton, Qt::LeftButton);
    QVERIFY(previewed);
    QCOMPARE(previewed->title, QStringLiteral("Muudatuste logi"));
    QStringList texts;
    for (const report::Page& p : previewed->pages)
        for (int b = 0; b < int(p.bands.size()); ++b)
            texts << p.texts(b);
    QVERIFY(texts.contains(QStringLiteral("Periood 01.03.2024 – 30.04.2024, kasutaja MARI, kuu 03.2024")));
    QVERIFY(texts.contains(QStringLiteral("KOGUS")));
    QVERIFY(texts.contains(QStringLiteral("3.000")));

    // Saved as CSV: the same lines, the awkward value whole.
    const QString path = env.db.dir() + QStringLiteral("/logi.csv");
    whenModal([path](QWidget* w) {
        if (auto* dialog = qobject_cast<QFileDialog*>(w)) {
            dialog->selectFile(path);
            QMetaObject::invokeMethod(dialog, "accept");
        }
    });
    QTest::mouseClick(d.csvButton, Qt::LeftButton);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF")); // the byte order mark a spreadsheet takes for UTF-8
    const QStringList rows = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[0], QStringLiteral(";Aeg;Kasutaja;Roll;Tabel;Rida;Tegevus;Asutus;Kuu;Ridu;Veerg;Vana;Uus"));
    QVERIFY2(rows[1].endsWith(QStringLiteral(";FIRMA;;\"Piim; \"\"Talu\"\" õunad\"")), qPrintable(rows[1]));
    QCOMPARE(rows[3], QStringLiteral(";2024-03-04 10:00:00;MARI;raamatupidaja;OST_D;MASTER=101 KAUP=12;"
                                     "muudetud;1;2024-03;;KOGUS;2.000;3.000"));

    // A period that ends before it starts is said, and the lines stay.
    d.to->setDate(QDate(2024, 2, 1));
    QTest::mouseClick(d.showButton, Qt::LeftButton);
    QCOMPARE(env.presenter.errors, QStringList{QStringLiteral("Periood on tühi: „Kuni“ on enne „Alates“.")});
    QCOMPARE(d.lines->model()->rowCount(), 3);
}

void TestJournalDialog::entryForAdministratorOnly()
{
    journaltest::SixRows env;
    {
        TLogoAppForm window;
        registerWindows(window);
        QVERIFY(window.findChild<QAction*>(QStringLiteral("MuudatusteLogi")));
    }
    if (!TestDatabase::server().isEmpty())
        QSKIP("the kitchen's user is made embedded only");
    // The embedded engine takes the name without a password; the role is what counts.
    env.db.exec(QStringLiteral("grant kelvo_kokk to user KOKK_LOGI"));
    TDModul kitchen(QStringLiteral("./kelvo.ini"),
                    fb::Credentials{QStringLiteral("KOKK_LOGI"), QStringLiteral("x"), {}});
    QCOMPARE(kitchen.Role, QStringLiteral("KELVO_KOKK"));
    DModul = &kitchen;
    TLogoAppForm window;
    registerWindows(window);
    DModul = &env.modul;
    QVERIFY(!window.findChild<QAction*>(QStringLiteral("MuudatusteLogi")));
}

QTEST_MAIN(TestJournalDialog)
#include "tst_journaldialog.moc"
