// SIGTERM, SIGINT and SIGHUP end the program as "&Lõpp" does: every child window closes through
// its close handler without a question (a pending row its rules accept is saved, any other is
// given up), an open dialog is cancelled, and the placements are written.

#include "app/LogoMain.h"
#include "platform/os/TerminationSignals.h"
#include "registers/Laod.h"
#include "registers/Toiduained.h"
#include "tests/fixtures/AppEnv.h"

#include <QDialog>
#include <QFile>
#include <QMdiSubWindow>
#include <QTest>

#include <csignal>

namespace {

struct App : AppEnv {
    TerminationSignals termination;
    App()
    {
        db.exec(QStringLiteral("insert into asutus (id, nimi, soogid, paevad) values (1, 'Lasteaed', 'HLO', 'ETKNR')"));
        QObject::connect(&termination, &TerminationSignals::requested, &window, &TLogoAppForm::endWithoutQuestions);
    }

    // The handler has written its byte when raise() returns: the notifier, then the deferred
    // closing, run on the next two passes of the event loop.
    void signal(int number)
    {
        QVERIFY(!TerminationSignals::isPending());
        std::raise(number);
        QVERIFY(TerminationSignals::isPending());
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        settle();
    }

    QString ini() const
    {
        QFile f(QStringLiteral("kelvo.ini"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

} // namespace

class TestTermination : public QObject {
    Q_OBJECT

private slots:
    void pendingRowIsSavedOrGivenUp_data();
    void pendingRowIsSavedOrGivenUp();
    void openDialogIsCancelled();
};

void TestTermination::pendingRowIsSavedOrGivenUp_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("meals");
    QTest::addColumn<QString>("stored");
    QTest::newRow("SIGTERM, accepted row saved") << int(SIGTERM) << "HL" << "HL";
    QTest::newRow("SIGHUP, refused row given up") << int(SIGHUP) << "HX" << "HLO";
    QTest::newRow("SIGINT, accepted row saved") << int(SIGINT) << "L" << "L";
}

void TestTermination::pendingRowIsSavedOrGivenUp()
{
    QFETCH(int, signal);
    QFETCH(QString, meals);
    QFETCH(QString, stored);
    App a;
    a.open<TFLadu>(ChildKind::Ladu);
    a.open<TFToiduained>(ChildKind::Toiduained);
    a.modul.QLadu.first();
    a.modul.QLadu.setValue(QStringLiteral("SOOGID"), meals);
    QCOMPARE(a.modul.QLadu.state(), DataSetState::Edit);

    a.signal(signal);
    QCOMPARE(a.windows(), 0);
    QVERIFY(!a.window.isVisible());
    QVERIFY(a.presenter.questions.isEmpty());
    QCOMPARE(a.db.scalar(QStringLiteral("select soogid from asutus where id = 1")).toString(), stored);
    QVERIFY(!a.modul.QLadu.isActive());
    const QString ini = a.ini();
    for (const char* section : {"[TLogoAppForm]", "[TFLadu]", "[TFToiduained]", "[Database]"})
        QVERIFY2(ini.contains(QLatin1String(section)), qPrintable(ini));
}

// A question or dialog open at the moment is closed as Cancel; the windows close after it.
void TestTermination::openDialogIsCancelled()
{
    App a;
    QDialog dialog(&a.window);
    int result = -1;
    QTimer::singleShot(0, [&] { a.signal(SIGTERM); });
    result = dialog.exec();
    a.settle();
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(!a.window.isVisible());
}

QTEST_MAIN(TestTermination)
#include "tst_termination.moc"
