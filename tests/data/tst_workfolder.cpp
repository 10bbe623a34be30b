// The folder the program works in: the rule as a table, the facts of a real process, and the
// per-user folder made ready once and then left as the user keeps it.

#include "data/WorkFolder.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class TestWorkFolder : public QObject {
    Q_OBJECT

private slots:
    void rule_data();
    void rule();
    void factsOfTheProcess();
    void userFolderMadeOnceThenKept();
};

void TestWorkFolder::rule_data()
{
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("hasIni");
    QTest::addColumn<bool>("hasDatabase");
    QTest::addColumn<bool>("userFolder");
    // asked, kelvo.ini, data/kelvo.gdb -> per-user folder
    QTest::newRow("kelvo.ini here: used as before") << false << true << false << false;
    QTest::newRow("kelvo.ini and database here") << false << true << true << false;
    QTest::newRow("default database without kelvo.ini") << false << false << true << false;
    QTest::newRow("nothing here (home, a read-only folder)") << false << false << false << true;
    QTest::newRow("desktop entry, nothing here") << true << false << false << true;
    QTest::newRow("desktop entry, kelvo.ini here") << true << true << true << true;
}

void TestWorkFolder::rule()
{
    QFETCH(bool, asked);
    QFETCH(bool, hasIni);
    QFETCH(bool, hasDatabase);
    QFETCH(bool, userFolder);
    const WorkFolderFacts facts{asked, QStringLiteral("/srv/kontor"), hasIni, hasDatabase, QStringLiteral("/home/a/.local/share/kelvo")};
    const WorkFolderChoice choice = chooseWorkFolder(facts);
    QCOMPARE(choice.userFolder, userFolder);
    QCOMPARE(choice.folder, userFolder ? facts.userData : facts.current);
}

void TestWorkFolder::factsOfTheProcess()
{
    QTemporaryDir here;
    QTemporaryDir xdg;
    const QString previousDir = QDir::currentPath();
    const QByteArray previousXdg = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(xdg.path()));
    QDir::setCurrent(here.path());

    WorkFolderFacts f = gatherWorkFolderFacts(true);
    QVERIFY(f.userFolderAsked);
    QCOMPARE(QDir(f.current).canonicalPath(), QDir(here.path()).canonicalPath());
    QVERIFY(!f.currentHasIni && !f.currentHasDatabase);
    QCOMPARE(f.userData, QDir(xdg.path()).filePath(QStringLiteral("kelvo")));

    QFile(here.filePath(QStringLiteral("kelvo.ini"))).open(QIODevice::WriteOnly);
    QDir(here.path()).mkdir(QStringLiteral("data"));
    QFile(here.filePath(QStringLiteral("data/kelvo.gdb"))).open(QIODevice::WriteOnly);
    f = gatherWorkFolderFacts(false);
    QVERIFY(f.currentHasIni && f.currentHasDatabase && !f.userFolderAsked);

    QDir::setCurrent(previousDir);
    if (previousXdg.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", previousXdg);
}

void TestWorkFolder::userFolderMadeOnceThenKept()
{
    QTemporaryDir xdg;
    const QString folder = QDir(xdg.path()).filePath(QStringLiteral("kelvo"));
    // The sample database holds children's names: its owner's only, whatever the umask.
    const mode_t mask = ::umask(022);
    const bool prepared = prepareUserFolder(folder);
    ::umask(mask);
    QVERIFY(prepared);
    QCOMPARE(QFile::permissions(QDir(folder).filePath(QStringLiteral("data/kelvo.gdb"))),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    const QString ini = QDir(folder).filePath(QStringLiteral("kelvo.ini"));
    QFile file(ini);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("Path=./data/kelvo.gdb"));
    file.close();
    {
        // The sample database, opened as the program will.
        fb::Attachment a = fb::Attachment::attach(QDir(folder).filePath(QStringLiteral("data/kelvo.gdb")));
        fb::Transaction t(a);
        fb::Statement s(t, QStringLiteral("select count(*) from asutus"));
        fb::Cursor c = s.open(t);
        QVERIFY(c.next());
        QVERIFY(c.takeRow().front().toInt() > 0);
    }

    // The next start finds both: nothing is made again, the user's kelvo.ini stays as it is.
    const QByteArray own = "[Database]\r\nServer=kontor\r\nPath=/srv/kelvo.gdb\r\nProtocol=2\r\n[Muu]\r\nx=1\r\n";
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(own);
    file.close();
    QVERIFY(!prepareUserFolder(folder));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), own);
    file.close();

    // A kelvo.ini pointed at a server gets no sample database beside it, even when none is there.
    QVERIFY(QFile::remove(QDir(folder).filePath(QStringLiteral("data/kelvo.gdb"))));
    QVERIFY(!prepareUserFolder(folder));
    QVERIFY(!QFile::exists(QDir(folder).filePath(QStringLiteral("data/kelvo.gdb"))));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), own);
}

QTEST_GUILESS_MAIN(TestWorkFolder)
#include "tst_workfolder.moc"
