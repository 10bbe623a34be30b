// Users in the program: the "Kasutajad" window of an administrator, what each role is shown, and a
// user whose rights are taken away while their program is open.

#include "app/LogoMain.h"
#include "app/Laoselect.h"
#include "app/MonthClosingDialog.h"
#include "app/UsersDialog.h"
#include "app/Windows.h"
#include "data/Selection.h"
#include "data/SignIn.h"
#include "data/Users.h"
#include "data/WorkLock.h"
#include "data/database.h"
#include "platform/dataset/Abort.h"
#include "platform/dataset/DataSet.h"
#include "platform/fb/DatabaseError.h"
#include "tests/fixtures/AdminProcess.h"
#include "tests/fixtures/ScriptedPresenter.h"
#include "tests/fixtures/TestDatabase.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {

// A server keeps its users between runs: each run has names of its own.
const QString kSuffix = QString::number(QDateTime::currentMSecsSinceEpoch() % 1000000);

// Adds up to six digits of the clock, taken once when the program starts, to a base name: with
// 123456, MÄRT becomes MÄRT123456. The base is read as UTF-8 because some names have letters
// beyond ASCII.
QString named(const char* base)
{
    return QString::fromUtf8(base) + kSuffix;
}

bool server()
{
    return !TestDatabase::server().isEmpty();
}

// A database at the current schema with two institutions, a foodstuff and March's opening
// balance of the first, as SYSDBA.
struct Office {
    // Members are destroyed in reverse order, so the module closes its connection before the
    // database it uses goes away. Keep the database first.
    TestDatabase db;
    ScriptedPresenter presenter;
    std::unique_ptr<TDModul> owner = std::make_unique<TDModul>();

    Office()
    {
        DModul = owner.get();
        // A QVERIFY would merely return from the constructor and let the test run on with half a
        // schema, so a failure here ends the process.
        if (!owner->checkSchema())
            qFatal("the schema steps failed");
        db.exec(QStringLiteral("insert into asutus (id, nimi, soogid, paevad) values (1, 'Lasteaed', 'HL', 'ETKNR')"));
        db.exec(QStringLiteral("insert into asutus (id, nimi, soogid, paevad) values (2, 'Kool', 'HL', 'ETKNR')"));
        db.exec(QStringLiteral("insert into kaup (id, nimi, yhik) values (14, 'Leib', 'kg')"));
        db.exec(QStringLiteral("insert into ost_m (id, asutusid, kuup, laojaak, firma, summa) "
                               "values (50, 1, '2024-03-01', 1, 'Laojääk', 0)"));
    }
    ~Office() { DModul = nullptr; }

    // A user of the role with the institutions: through the server a real one with a password,
    // embedded the name with the role granted (the engine takes any name without one).
    fb::Credentials user(const QString& name, const QString& role, const QList<int>& institutions,
                         const QString& password = QStringLiteral("Pääs-1"))
    {
        // Embedded, no user is created, so the role is granted by hand before the session sets the
        // institutions. The name is quoted as an identifier because it stands in the statement's
        // text, where a parameter is not possible.
        if (!server())
            db.exec(QStringLiteral("grant %1 to user %2").arg(users::roleName(role), users::quotedName(name)));
        users::Session admin(db.databasePath(), fb::Credentials::fromEnvironment());
        if (server())
            admin.add(name, password, role, institutions);
        else
            admin.set(name, role, institutions);
        return {name, server() ? password : QString(), {}};
    }
    void removeUser(const QString& name)
    {
        users::Session(db.databasePath(), fb::Credentials::fromEnvironment()).remove(name);
    }
};

// The data module of a signed-in user, the one the program's windows use.
struct SignedIn {
    // Declare this after the Office and after the guard that removes the user. Destruction runs
    // backwards: the user's connection closes, then the user is removed, then the database goes.
    TDModul modul;
    explicit SignedIn(const fb::Credentials& credentials)
        : modul(QStringLiteral("./kelvo.ini"), credentials)
    {
        // Takes the global pointer over from the Office's module. The destructor sets it to null,
        // not back to the Office's, so code that runs after this object is gone cannot count on
        // it.
        DModul = &modul;
    }
    ~SignedIn() { DModul = nullptr; }
};

// Runs the main window's start as far as the selection, which is given up: the menus are then as
// the role is shown them.
void startMainWindow(TLogoAppForm& window)
{
    registerWindows(window);
    // FormShow does not come back while the modal selection is open, so the cancelling is queued
    // before the call and runs inside the dialog's own event loop.
    QTimer::singleShot(0, [] {
        std::function<void()> cancel = [&cancel] {
            if (auto* d = qobject_cast<TDSelectLadu*>(QApplication::activeModalWidget()))
                d->reject();
            else
                QTimer::singleShot(0, cancel);
        };
        cancel();
    });
    window.FormShow();
}

// Compares the whole text of the name column and gives -1 for a name that is not listed. Look the
// row up again after a save or a refresh, as it may have moved.
int rowOf(UsersDialog& dialog, const QString& name)
{
    for (int row = 0; row < dialog.table->rowCount(); ++row)
        if (dialog.table->item(row, 0)->text() == name)
            return row;
    return -1;
}

// Sets every tick both ways, so ids is the whole wanted set and not an addition: {2} for a user
// who has institution 1 takes 1 away and gives 2, and {} clears them all.
void check(UsersDialog& dialog, const QList<int>& ids)
{
    for (int i = 0; i < dialog.institutions->count(); ++i) {
        QListWidgetItem* item = dialog.institutions->item(i);
        item->setCheckState(ids.contains(item->data(Qt::UserRole).toInt()) ? Qt::Checked : Qt::Unchecked);
    }
}

// Clicks New before typing, so the text goes into a new user's form and not over a listed one.
// Saving is left to the caller, who then checks the refusal or the result.
void fillNew(UsersDialog& dialog, const QString& name, const QString& role, const QList<int>& ids,
             const QString& password, const QString& again)
{
    QTest::mouseClick(dialog.newButton, Qt::LeftButton);
    dialog.name->setText(name);
    dialog.role->setCurrentIndex(dialog.role->findText(role)); // -1: none chosen
    check(dialog, ids);
    dialog.password->setText(password);
    dialog.passwordAgain->setText(again);
}

} // namespace

class TestUsers : public QObject {
    Q_OBJECT

private slots:
    void refusedInTheWindow_data();
    void refusedInTheWindow();
    void roleAndInstitutionsChanged();
    void shownByRole_data();
    void shownByRole();
    void administratorManagesUsers();
    void revokedWhileOpen_data();
    void revokedWhileOpen();
};

// A row has one fault and is otherwise acceptable, so the message can come from that rule alone.
// The shown column holds the beginning of the expected message and also tells the test when to
// leave the role out.
void TestUsers::refusedInTheWindow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("again");
    QTest::addColumn<QString>("shown");
    QTest::newRow("space") << QStringLiteral("Mari Kask") << QStringLiteral("a1") << QStringLiteral("a1")
                           << QStringLiteral("Kasutajanimi „Mari Kask“ ei sobi");
    QTest::newRow("apostrophe") << QStringLiteral("o'Brien") << QStringLiteral("a1") << QStringLiteral("a1")
                                << QStringLiteral("Kasutajanimi „o'Brien“ ei sobi");
    QTest::newRow("quote") << QStringLiteral("Ma\"ri") << QStringLiteral("a1") << QStringLiteral("a1")
                           << QStringLiteral("Kasutajanimi „Ma\"ri“ ei sobi");
    QTest::newRow("empty name") << QString() << QStringLiteral("a1") << QStringLiteral("a1")
                                << QStringLiteral("Kasutajanimi „“ ei sobi");
    QTest::newRow("passwords differ") << QStringLiteral("Mari") << QStringLiteral("Õun-1") << QStringLiteral("Õun-2")
                                      << QStringLiteral("Paroolid ei ole samad.");
    // Two empty passwords are equal, so the comparison of the two fields lets them through and a
    // separate rule has to catch them.
    QTest::newRow("empty password") << QStringLiteral("Mari") << QString() << QString()
                                    << QStringLiteral("Parool ei tohi olla tühi.");
    QTest::newRow("no role") << QStringLiteral("Mari") << QStringLiteral("a1") << QStringLiteral("a1")
                             << QStringLiteral("Valige kasutaja roll.");
    // Windows-1252 has ž but not ą, and the message names the letter that cannot be kept, not the
    // whole password.
    QTest::newRow("letter outside the character set")
        << QStringLiteral("Mari") << QStringLiteral("ąž") << QStringLiteral("ąž")
        << QStringLiteral("Paroolis ei saa olla märki „ą“.");
}

// What cannot be a user or a password is said in words; nothing is made, the form keeps it.
void TestUsers::refusedInTheWindow()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, again);
    QFETCH(QString, shown);
    Office office;
    UsersDialog dialog(*office.owner);
    const int listed = dialog.table->rowCount();
    // The role is left out just for the row whose message begins with "Valige". The other rows
    // choose one, so a missing role cannot be what refuses them.
    fillNew(dialog, name, shown.startsWith(QLatin1String("Valige")) ? QString() : QStringLiteral("kokk"), {1}, password,
            again);
    QTest::mouseClick(dialog.saveButton, Qt::LeftButton);
    QCOMPARE(office.presenter.errors.size(), 1);
    QVERIFY2(office.presenter.errors.front().startsWith(shown), qPrintable(office.presenter.errors.front()));
    QCOMPARE(dialog.table->rowCount(), listed);
    QCOMPARE(dialog.name->text(), name);
    QVERIFY(office.db.rows(QStringLiteral("select 1 from kasutaja_asutus")).empty());
    // Names are folded to upper case when a user is saved, so one made from "Mari" would be found
    // as MARI. The privileges are looked at as well, since a role can be granted without a user
    // being made.
    QVERIFY(office.db.rows(QStringLiteral("select 1 from sec$users where sec$user_name = 'MARI'")).empty());
    QVERIFY(office.db.rows(QStringLiteral("select 1 from rdb$user_privileges where rdb$user = 'MARI'")).empty());
}

// The list shows a user's role and institutions by name; the form changes both at once.
void TestUsers::roleAndInstitutionsChanged()
{
    Office office;
    const QString name = named("MÄRT");
    office.user(name, QStringLiteral("kokk"), {1});
    const auto cleanup = qScopeGuard([&] { office.removeUser(name); });
    UsersDialog dialog(*office.owner);
    const int row = rowOf(dialog, name);
    QVERIFY(row >= 0);
    QCOMPARE(dialog.table->item(row, 1)->text(), QStringLiteral("kokk"));
    QCOMPARE(dialog.table->item(row, 2)->text(), QStringLiteral("Lasteaed"));
    // Selecting a row loads that user into the form. The name is read-only from then on, because
    // it tells whose role and institutions the save will change.
    dialog.table->selectRow(row);
    QCOMPARE(dialog.name->text(), name);
    QVERIFY(dialog.name->isReadOnly());
    dialog.role->setCurrentIndex(dialog.role->findText(QStringLiteral("raamatupidaja")));
    check(dialog, {2});
    QTest::mouseClick(dialog.saveButton, Qt::LeftButton);
    QVERIFY2(office.presenter.errors.isEmpty(), qPrintable(office.presenter.errors.join(u'\n')));
    const int again = rowOf(dialog, name);
    QCOMPARE(dialog.table->item(again, 1)->text(), QStringLiteral("raamatupidaja"));
    QCOMPARE(dialog.table->item(again, 2)->text(), QStringLiteral("Kool"));
    // Privilege 'M' is membership of a role in Firebird's system tables. A single row is expected
    // because the new role replaces kokk; had the old one stayed, there would be two. The name
    // column is padded, hence the trim.
    const auto roles = office.db.rows(QStringLiteral("select trim(rdb$relation_name) from rdb$user_privileges "
                                                     "where rdb$user = ? and rdb$privilege = 'M'"),
                                      {name});
    QCOMPARE(roles.size(), size_t(1));
    QCOMPARE(roles.front().front().toString(), QStringLiteral("KELVO_RAAMATUPIDAJA"));
    QCOMPARE(office.db.scalar(QStringLiteral("select list(asutusid) from kasutaja_asutus where kasutaja = ?"), {name})
                 .toString(),
             QStringLiteral("2"));

    // Only what changes is written: the journal tells the institution given and nothing else.
    const qint64 mark = office.db.scalar(QStringLiteral("select coalesce(max(id), 0) from logi")).toLongLong();
    // Institution 2 is given already, so the save may journal one insert, for institution 1.
    // Deleting the user's rows and writing both anew would leave more entries after the mark,
    // which is the journal's last id, or 0 when it is empty.
    check(dialog, {1, 2});
    QTest::mouseClick(dialog.saveButton, Qt::LeftButton);
    QVERIFY2(office.presenter.errors.isEmpty(), qPrintable(office.presenter.errors.join(u'\n')));
    const auto journalled = office.db.rows(
        QStringLiteral("select tegevus, asutusid from logi where id > ? and tabel = 'KASUTAJA_ASUTUS'"), {mark});
    QCOMPARE(journalled.size(), size_t(1));
    QCOMPARE(journalled[0][0].toString(), QStringLiteral("I"));
    QCOMPARE(journalled[0][1].toInt(), 1);

    // None ticked: said so, and stored so.
    check(dialog, {});
    QTest::mouseClick(dialog.saveButton, Qt::LeftButton);
    // The presenter keeps notices in the same list as questions, so the remark about having no
    // institution is counted here. It does not stop the save: the user's rows are gone afterwards.
    QCOMPARE(office.presenter.questions.size(), 1);
    QVERIFY(office.presenter.questions.front().contains(QStringLiteral("ei ole ühtegi asutust")));
    QVERIFY(office.db.rows(QStringLiteral("select 1 from kasutaja_asutus where kasutaja = ?"), {name}).empty());
}

void TestUsers::shownByRole_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<bool>("administrator");
    // The order matters, because mid(3) takes the last three. The accountant thus lacks
    // EArveAndmed, Arveldusarve and Kasutajad and keeps the first three, while the cook lacks all
    // six.
    const QStringList entries{QStringLiteral("Teatised"),    QStringLiteral("PangaImport"),
                              QStringLiteral("KuuSulgemine"), QStringLiteral("EArveAndmed"),
                              QStringLiteral("Arveldusarve"), QStringLiteral("Kasutajad")};
    QTest::newRow("haldur") << QStringLiteral("haldur") << QStringList() << true;
    QTest::newRow("raamatupidaja") << QStringLiteral("raamatupidaja") << entries.mid(3) << false;
    QTest::newRow("kokk") << QStringLiteral("kokk") << entries << false;
}

// What a role lacks is not offered: the menu entries are hidden, a month's reopening is not a
// button, the institutions are read-only, the kitchen deletes no foodstuff.
void TestUsers::shownByRole()
{
    QFETCH(QString, role);
    QFETCH(QStringList, hidden);
    QFETCH(bool, administrator);
    Office office;
    const QString name = named(role == QLatin1String("kokk")     ? "KOKK"
                               : role == QLatin1String("haldur") ? "HALD"
                                                                 : "RAAM");
    const fb::Credentials credentials = office.user(name, role, {1});
    const auto cleanup = qScopeGuard([&] { office.removeUser(name); });
    SignedIn user(credentials);
    QCOMPARE(user.modul.Role, users::roleName(role));
    TLogoAppForm window;
    startMainWindow(window);
    // EArved is in no row's hidden list, so all three roles must see it. Actions are found by
    // object name, and one that is not found fails with its name instead of a null pointer.
    for (const QString& entry :
         {QStringLiteral("Teatised"), QStringLiteral("PangaImport"), QStringLiteral("KuuSulgemine"),
          QStringLiteral("EArveAndmed"), QStringLiteral("Arveldusarve"), QStringLiteral("Kasutajad"),
          QStringLiteral("EArved")}) {
        auto* a = window.findChild<QAction*>(entry);
        QVERIFY2(a, qPrintable(entry));
        QVERIFY2(a->isVisible() == !hidden.contains(entry), qPrintable(entry));
    }
    MonthClosingDialog closing(user.modul, [] { return true; });
    // The dialog is not shown here, so isVisible would be false for every role. isVisibleTo asks
    // whether the button would appear if the dialog did.
    QCOMPARE(closing.reopenButton->isVisibleTo(&closing), administrator);
    if (role != QLatin1String("kokk")) {
        window.openChild(ChildKind::Ladu);
        QCOMPARE(user.modul.QLadu.isReadOnly(), !administrator);
    }
    window.openChild(ChildKind::Toiduained);
    QCOMPARE(user.modul.QToiduaine.deleteAllowed(), role != QLatin1String("kokk"));

    // The users themselves: the administrator's alone, whatever way another reaches them.
    office.presenter.errors.clear();
    // For a role without the right, the constructor does not throw: it tells the presenter and
    // leaves the table empty. The errors were cleared just before, so the list holds what this
    // dialog says.
    UsersDialog users(user.modul);
    if (administrator) {
        QVERIFY2(office.presenter.errors.isEmpty(), qPrintable(office.presenter.errors.join(u'\n')));
        QVERIFY(rowOf(users, name) >= 0);
    } else {
        QCOMPARE(office.presenter.errors, QStringList{QStringLiteral("Teil ei ole õigust kasutajaid hallata: see on "
                                                                     "halduri töö.")});
        QCOMPARE(users.table->rowCount(), 0);
    }
}

// An administrator other than SYSDBA makes, changes and removes users through the window: the
// window's connection takes the role Firebird asks of those who manage users.
void TestUsers::administratorManagesUsers()
{
    if (!server())
        QSKIP("users and passwords are the server's");
    Office office;
    const QString administrator = named("HALDUR");
    const fb::Credentials credentials = office.user(administrator, QStringLiteral("haldur"), {});
    const auto cleanup = qScopeGuard([&] { office.removeUser(administrator); });
    SignedIn user(credentials);
    QCOMPARE(user.modul.Role, QStringLiteral("KELVO_HALDUR"));
    UsersDialog dialog(user.modul);
    QVERIFY2(office.presenter.errors.isEmpty(), qPrintable(office.presenter.errors.join(u'\n')));
    QVERIFY(rowOf(dialog, administrator) >= 0);

    const QString name = named("ÕIE");
    const QString password = QStringLiteral("Šokolaad 'ja' \"žele\"");
    // Typed in lower case and looked for in upper case, so the folding must handle Õ too. The
    // password has both kinds of quotes, spaces and letters beyond ASCII, all of which have to
    // reach the server unchanged.
    fillNew(dialog, name.toLower(), QStringLiteral("kokk"), {1}, password, password);
    QTest::mouseClick(dialog.saveButton, Qt::LeftButton);
    QVERIFY2(office.presenter.errors.isEmpty(), qPrintable(office.presenter.errors.join(u'\n')));
    QVERIFY(rowOf(dialog, name) >= 0);
    fb::Attachment::attach(office.db.databasePath(), {name, password, {}}).detach();

    dialog.table->selectRow(rowOf(dialog, name));
    dialog.password->setText(QStringLiteral("Uus-1"));
    dialog.passwordAgain->setText(QStringLiteral("Uus-1"));
    QTest::mouseClick(dialog.passwordButton, Qt::LeftButton);
    QVERIFY2(office.presenter.errors.isEmpty(), qPrintable(office.presenter.errors.join(u'\n')));
    // The old password has to fail as well as the new one work; trying the new one alone would not
    // show that the old was replaced.
    QVERIFY_THROWS_EXCEPTION(fb::DatabaseError, fb::Attachment::attach(office.db.databasePath(), {name, password, {}}));
    fb::Attachment::attach(office.db.databasePath(), {name, QStringLiteral("Uus-1"), {}}).detach();

    // kelvo-admin as the same administrator: the same functions.
    QProcessEnvironment as;
    as.insert(QStringLiteral("ISC_USER"), administrator);
    as.insert(QStringLiteral("ISC_PASSWORD"), credentials.password);
    AdminRun r = runAdmin(office.db.dir(),
                          {QStringLiteral("user"), QStringLiteral("set"), name, QStringLiteral("--role"),
                           QStringLiteral("raamatupidaja"), QStringLiteral("--institution"), QStringLiteral("2")},
                          as);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    r = runAdmin(office.db.dir(), {QStringLiteral("user"), QStringLiteral("list")}, as);
    // The command lists institutions by id where the window gives names. The line break right
    // after the 2 means that the user has no further institution.
    QVERIFY2(r.out.contains(QRegularExpression(name + QStringLiteral("\\s+raamatupidaja\\s+2\n"))),
             qPrintable(r.out + r.err));
    dialog.refresh(name);
    QCOMPARE(dialog.table->item(rowOf(dialog, name), 2)->text(), QStringLiteral("Kool"));
    // A user SYSDBA made: the role SYSDBA granted is taken back too.
    const QString older = named("VANEM");
    office.user(older, QStringLiteral("kokk"), {1});
    // The test removes this user itself further down. The guard therefore looks first and acts
    // only when the test stopped before that point.
    const auto removeOlder = qScopeGuard([&] {
        if (!office.db.rows(QStringLiteral("select 1 from sec$users where sec$user_name = ?"), {older}).empty())
            office.removeUser(older);
    });
    r = runAdmin(office.db.dir(),
                 {QStringLiteral("user"), QStringLiteral("set"), older, QStringLiteral("--role"),
                  QStringLiteral("raamatupidaja")},
                 as);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // refresh leaves the named user selected, and the click on Remove below acts on that
    // selection.
    dialog.refresh(older);
    QCOMPARE(dialog.table->item(rowOf(dialog, older), 1)->text(), QStringLiteral("raamatupidaja"));
    office.presenter.answers = {mrYes};
    QTest::mouseClick(dialog.removeButton, Qt::LeftButton);
    QVERIFY2(office.presenter.errors.isEmpty(), qPrintable(office.presenter.errors.join(u'\n')));
    QCOMPARE(rowOf(dialog, older), -1);
    // This user's first role was granted by SYSDBA, not by the administrator who removes the user.
    // A grant left behind would pass to the next user given the same name.
    QVERIFY(office.db.rows(QStringLiteral("select 1 from rdb$user_privileges where rdb$user = ?"), {older}).empty());
    dialog.table->selectRow(rowOf(dialog, name));

    // Asked first; No keeps the user.
    office.presenter.answers = {mrNo, mrYes};
    QTest::mouseClick(dialog.removeButton, Qt::LeftButton);
    QVERIFY(rowOf(dialog, name) >= 0);
    QTest::mouseClick(dialog.removeButton, Qt::LeftButton);
    QVERIFY2(office.presenter.errors.isEmpty(), qPrintable(office.presenter.errors.join(u'\n')));
    QCOMPARE(rowOf(dialog, name), -1);
    QVERIFY_THROWS_EXCEPTION(fb::DatabaseError,
                             fb::Attachment::attach(office.db.databasePath(), {name, QStringLiteral("Uus-1"), {}}));

    // Nobody removes themselves.
    dialog.table->selectRow(rowOf(dialog, administrator));
    QTest::mouseClick(dialog.removeButton, Qt::LeftButton);
    QCOMPARE(office.presenter.errors.size(), 1);
    QCOMPARE(office.presenter.errors.front(), QStringLiteral("Iseennast ei saa eemaldada."));
}

void TestUsers::revokedWhileOpen_data()
{
    QTest::addColumn<bool>("removed");
    QTest::newRow("institution taken away") << false;
    QTest::newRow("user removed") << true;
}

// An accountant's program is open on an institution when the administrator takes it away (or the
// user): the next document with its line is refused in words, and nothing of it is stored.
void TestUsers::revokedWhileOpen()
{
    QFETCH(bool, removed);
    Office office;
    const QString name = named("RAAM");
    const fb::Credentials credentials = office.user(name, QStringLiteral("raamatupidaja"), {1});
    const auto cleanup = qScopeGuard([&] {
        if (!removed)
            office.removeUser(name);
    });
    SignedIn user(credentials);
    confirmSelection(user.modul, 1, QStringLiteral("Lasteaed"), 3, 2024);
    TLogoAppForm window;
    registerWindows(window);
    window.show();
    QVERIFY(window.openChild(ChildKind::Ost));
    QVERIFY(user.modul.QOstM.locate(QStringLiteral("ID"), 50));

    // Done while the user's window and connection stay open, so the refusal must rest on the
    // rights at the moment of writing, not at sign-in. Giving no role leaves the role alone; the
    // empty list takes every institution away.
    if (removed)
        office.removeUser(name);
    else
        users::Session(office.db.databasePath(), fb::Credentials::fromEnvironment())
            .set(name, std::nullopt, QList<int>{});

    DModul = &user.modul;
    QString shown;
    // The refusal can arrive in two ways: as a database error, put into words by errorText, or as
    // Abort, in which case the text is looked for among the presenter's errors. Either way it ends
    // up in shown.
    try {
        user.modul.QOstM.insert();
        user.modul.QOstM.setValue(QStringLiteral("KUUP"), QDate(2024, 3, 4));
        user.modul.QOstM.setValue(QStringLiteral("FIRMA"), QStringLiteral("Pagar"));
        user.modul.QOstD.append();
        user.modul.QOstD.setValue(QStringLiteral("KAUP"), 14);
        user.modul.QOstD.setValue(QStringLiteral("KOGUS"), 2);
        user.modul.QOstD.setValue(QStringLiteral("HIND"), 3.5);
        user.modul.QOstD.post();
        user.modul.QOstM.post();
    } catch (const fb::Error& e) {
        shown = worklock::errorText(e);
    } catch (const Abort&) {
    }
    if (shown.isEmpty() && !office.presenter.errors.isEmpty())
        shown = office.presenter.errors.last();
    QVERIFY2(shown.startsWith(QStringLiteral("Teil ei ole õigust asutuse 1 andmeid muuta")), qPrintable(shown));
    // Rows still being edited after the refusal are given up, the line before its document, so
    // that nothing is pending when the window and the module close.
    for (DataSet* ds : {&user.modul.QOstD, &user.modul.QOstM})
        if (ds->isEditing())
            ds->cancel();
    // Counted through the Office's own connection: the document is the fixture's, and there are no
    // lines.
    QCOMPARE(office.db.scalar(QStringLiteral("select count(*) from ost_m")).toInt(), 1);
    QCOMPARE(office.db.scalar(QStringLiteral("select count(*) from ost_d")).toInt(), 0);
}

QTEST_MAIN(TestUsers)
#include "tst_users.moc"
