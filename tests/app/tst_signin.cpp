// Signing in: the dialog of a server seat, the role the connection takes, the institutions and
// menus a role is offered.

#include "app/LogoMain.h"
#include "app/Laoselect.h"
#include "app/SignInDialog.h"
#include "app/Windows.h"
#include "data/DatabaseConfig.h"
#include "data/DemoData.h"
#include "data/Selection.h"
#include "data/SignIn.h"
#include "data/database.h"
#include "platform/fb/DatabaseError.h"
#include "tests/fixtures/ScriptedPresenter.h"
#include "tests/fixtures/TestDatabase.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

namespace {

const QString kKitchenUser = QStringLiteral("KOKK1");
const QString kKitchenPassword = QStringLiteral("Kokk-1");

// Answers the sign-in dialog once it stands there: notes the name it shows and types a password.
void answerSignIn(QStringList* shownNames, const QString& password, bool cancel = false)
{
    QTimer::singleShot(0, [=] {
        auto* d = qobject_cast<TSignInDialog*>(QApplication::activeModalWidget());
        if (!d) {
            answerSignIn(shownNames, password, cancel);
            return;
        }
        *shownNames << d->Kasutaja->text();
        if (d->Kasutaja->text().isEmpty())
            d->Kasutaja->setText(QStringLiteral("SYSDBA"));
        d->Parool->setText(password);
        QTest::mouseClick(cancel ? d->CancelBtn : d->OKBtn, Qt::LeftButton);
    });
}

// A user of the kitchen role, with every table's privileges granted to the role (what the role
// may not do is the database's business, not this test's).
struct KitchenUser {
    TestDatabase& db;
    explicit KitchenUser(TestDatabase& database)
        : db(database)
    {
        if (!TestDatabase::server().isEmpty())
            db.exec(QStringLiteral("create or alter user %1 password '%2' using plugin Srp")
                        .arg(kKitchenUser, kKitchenPassword));
        db.exec(QStringLiteral("execute block as begin if (not exists (select 1 from rdb$roles where rdb$role_name = "
                               "'KELVO_KOKK')) then execute statement 'create role kelvo_kokk'; end"));
        db.exec(QStringLiteral(
            "execute block as declare n varchar(63); begin "
            "for select trim(rdb$relation_name) from rdb$relations where coalesce(rdb$system_flag, 0) = 0 into n do "
            "execute statement 'grant all on ' || n || ' to role kelvo_kokk'; "
            "for select trim(rdb$procedure_name) from rdb$procedures where coalesce(rdb$system_flag, 0) = 0 into n do "
            "execute statement 'grant execute on procedure ' || n || ' to role kelvo_kokk'; end"));
        db.exec(QStringLiteral("grant kelvo_kokk to user %1").arg(kKitchenUser));
    }
    ~KitchenUser()
    {
        if (!TestDatabase::server().isEmpty())
            db.exec(QStringLiteral("drop user %1 using plugin Srp").arg(kKitchenUser));
    }
    fb::Credentials credentials() const { return {kKitchenUser, kKitchenPassword, {}}; }
    // The user's institutions as the roles' procedure gives them: here the school alone.
    void giveOnlySecondInstitution()
    {
        db.exec(QStringLiteral("create procedure kasutaja_asutused returns (asutusid integer) as begin "
                               "for select id from asutus where id = 2 or current_user = 'SYSDBA' into asutusid "
                               "do suspend; end"));
        db.exec(QStringLiteral("grant select on asutus to procedure kasutaja_asutused"));
        db.exec(QStringLiteral("grant execute on procedure kasutaja_asutused to role kelvo_kokk"));
    }
};

// Embedded, the person is the system's user whatever name the engine is given.
QString shownName()
{
    return TestDatabase::server().isEmpty() ? signin::operatingSystemUser() : kKitchenUser;
}

std::vector<int> ids(const std::vector<InstitutionEntry>& entries)
{
    std::vector<int> out;
    for (const InstitutionEntry& e : entries)
        out.push_back(e.id);
    return out;
}

} // namespace

class TestSignIn : public QObject {
    Q_OBJECT

private slots:
    void wrongPasswordAskedAgain_data();
    void wrongPasswordAskedAgain();
    void kitchenConnectsInItsRole();
    void signedInConnectionIsTakenOver();
    void kitchenIsOfferedItsOwn();
};

void TestSignIn::wrongPasswordAskedAgain_data()
{
    QTest::addColumn<int>("wrongBeforeRight"); // 3: never right
    QTest::addColumn<bool>("cancelAtEnd");
    QTest::addColumn<int>("outcome");
    QTest::newRow("right at once") << 0 << false << int(signin::Outcome::SignedIn);
    QTest::newRow("right at the third") << 2 << false << int(signin::Outcome::SignedIn);
    QTest::newRow("three wrong") << 3 << false << int(signin::Outcome::Refused);
    QTest::newRow("given up after one wrong") << 1 << true << int(signin::Outcome::GivenUp);
}

// A wrong name or password is said in Estonian and asked again with the name kept, three times.
void TestSignIn::wrongPasswordAskedAgain()
{
    if (TestDatabase::server().isEmpty())
        QSKIP("the embedded engine checks no password (scripts/test-server.sh)");
    QFETCH(int, wrongBeforeRight);
    QFETCH(bool, cancelAtEnd);
    QFETCH(int, outcome);
    TestDatabase db;
    ScriptedPresenter presenter;
    const QString right = fb::Credentials::fromEnvironment().password;
    QStringList shown;
    TSignInDialog dialog;
    int asked = 0;
    const signin::Result r = signin::signIn(db.databasePath(), QString(), [&](QString& user, QString& password) {
        const bool last = asked == wrongBeforeRight;
        answerSignIn(&shown, last ? right : right + QStringLiteral("x"), last && cancelAtEnd);
        ++asked;
        return dialog.ask(user, password);
    });
    QCOMPARE(int(r.outcome), outcome);
    const int wrong = std::min(wrongBeforeRight, signin::kTries);
    QCOMPARE(presenter.errors, QStringList(qsizetype(wrong), QStringLiteral("Vale kasutajanimi või parool.")));
    // The first time empty, then the name typed before.
    QCOMPARE(shown.size(), std::min(wrongBeforeRight + 1, signin::kTries));
    for (qsizetype i = 1; i < shown.size(); ++i)
        QCOMPARE(shown.at(i), QStringLiteral("SYSDBA"));
    if (r.outcome == signin::Outcome::SignedIn)
        QCOMPARE(r.credentials.user, QStringLiteral("SYSDBA"));
    QVERIFY(dialog.Parool->text().isEmpty());
}

// The role granted to the user is named at connection, so its privileges are in force; a user
// without a program role connects without one.
void TestSignIn::kitchenConnectsInItsRole()
{
    TestDatabase db;
    KitchenUser kitchen(db);
    ScriptedPresenter presenter;
    TDModul modul(QStringLiteral("./kelvo.ini"), kitchen.credentials());
    QCOMPARE(presenter.errors, QStringList());
    QCOMPARE(modul.UserName, shownName());
    QCOMPARE(modul.Role, QStringLiteral("KELVO_KOKK"));
    QVERIFY(modul.isKitchen());
    QVERIFY(!modul.isAdministrator());
    TDModul owner;
    QCOMPARE(owner.Role, QString());
    QVERIFY(owner.isAdministrator());
    // The journal's person: the system's user on an embedded connection, the engine's otherwise.
    ScratchQuery q(owner.Trans);
    q.setSql(QStringLiteral("select rdb$get_context('USER_SESSION', 'KELVO_OS_KASUTAJA') as k from rdb$database"));
    QVERIFY(q.run());
    const bool embedded = TestDatabase::server().isEmpty();
    QCOMPARE(q.value(QStringLiteral("K")).toString(), embedded ? signin::operatingSystemUser() : QString());
    QCOMPARE(owner.UserName, embedded ? signin::operatingSystemUser() : fb::Credentials::fromEnvironment().user);
}

// The connection that checked the password, already in the user's role, is the one the data
// module works on: a seat connects once. One to another database is not taken.
void TestSignIn::signedInConnectionIsTakenOver()
{
    TestDatabase other;
    const fb::Attachment elsewhere = fb::Attachment::attach(other.databasePath());
    TestDatabase db; // the working folder, with its kelvo.ini, is this one's
    KitchenUser kitchen(db);
    ScriptedPresenter presenter;
    const QString database = DatabaseConfig::load(QStringLiteral("./kelvo.ini")).databaseName();
    const fb::Credentials given = kitchen.credentials();
    const signin::Result r = signin::signIn(database, QString(), [&](QString& user, QString& password) {
        user = given.user;
        password = given.password;
        return true;
    });
    QCOMPARE(int(r.outcome), int(signin::Outcome::SignedIn));
    QCOMPARE(r.credentials.role, QStringLiteral("KELVO_KOKK"));
    QVERIFY(r.attachment.isConnected());
    {
        TDModul modul(QStringLiteral("./kelvo.ini"), r.credentials, r.attachment);
        QCOMPARE(presenter.errors, QStringList());
        QVERIFY(modul.IBConn.attachment().core() == r.attachment.core());
        QCOMPARE(modul.Role, QStringLiteral("KELVO_KOKK"));
        ScratchQuery q(modul.Trans);
        q.setSql(QStringLiteral("select current_role as r from rdb$database"));
        QVERIFY(q.run());
        QCOMPARE(q.value(QStringLiteral("R")).toString().trimmed(), QStringLiteral("KELVO_KOKK"));
    }
    TDModul modul(QStringLiteral("./kelvo.ini"), r.credentials, elsewhere);
    QVERIFY(modul.IBConn.attachment().core() != elsewhere.core());
    QCOMPARE(modul.IBConn.attachment().database(), database);
}

// The selection offers the user's institutions once the database names them, another is refused
// in words; the kitchen's menu has no eaters, fees, payments or their reports.
void TestSignIn::kitchenIsOfferedItsOwn()
{
    TestDatabase db;
    demo::fill(db.attachment(), QDate(2024, 3, 10));
    KitchenUser kitchen(db);
    ScriptedPresenter presenter;
    TDModul modul(QStringLiteral("./kelvo.ini"), kitchen.credentials());
    DModul = &modul;
    const auto reset = qScopeGuard([] { DModul = nullptr; });
    // A database before the roles' procedure: every institution.
    QCOMPARE(ids(readInstitutions(modul)), (std::vector<int>{1, 2}));
    kitchen.giveOnlySecondInstitution();
    QCOMPARE(ids(readInstitutions(modul)), std::vector<int>{2});
    QCOMPARE(ids(readInstitutions(modul, false)), (std::vector<int>{1, 2}));
    try {
        confirmSelection(modul, 1, QStringLiteral("Lasteaed"), 3, 2024);
        QFAIL("another institution was selected");
    } catch (const fb::Error& e) {
        QCOMPARE(e.message(), QStringLiteral("Teil ei ole õigust asutuse Lasteaed andmetele."));
    }
    QCOMPARE(modul.InstitutionId, 0);

    TLogoAppForm window;
    registerWindows(window);
    int listed = -1;
    QTimer::singleShot(0, [&] {
        std::function<void()> pick = [&] {
            auto* d = qobject_cast<TDSelectLadu*>(QApplication::activeModalWidget());
            if (!d || d->Ladu->count() == 0) {
                QTimer::singleShot(0, pick);
                return;
            }
            listed = d->Ladu->count();
            QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
        };
        pick();
    });
    QVERIFY(window.FormShow());
    QCOMPARE(listed, 1);
    QCOMPARE(modul.InstitutionId, 2);
    auto* user = window.statusBar()->findChild<QLabel*>(QStringLiteral("Kasutaja"));
    QVERIFY(user);
    QCOMPARE(user->text(), shownName());
    for (QAction* a :
         {window.Ost, window.Myyk, window.Osturaport, window.MyykRaport, window.Laoseis, window.Toiduained})
        QVERIFY2(a->isVisible(), qPrintable(a->objectName()));
    for (QAction* a :
         {window.Toiduraha, window.Tasu, window.Soojad, window.Tasumine, window.Koond, window.Lapsed, window.Ladu})
        QVERIFY2(!a->isVisible(), qPrintable(a->objectName()));
}

QTEST_MAIN(TestSignIn)
#include "tst_signin.moc"
