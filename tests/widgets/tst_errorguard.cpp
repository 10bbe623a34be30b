// The guard around every handler: what reaches the standard error box and what does not.

#include "platform/dataset/Abort.h"
#include "platform/fb/DatabaseError.h"
#include "platform/widgets/ErrorGuard.h"

#include <QTest>

#include <functional>

using Thrower = std::function<void()>;
// Makes std::function<void()> a meta type, the form in which addColumn stores each row's action
// and QFETCH hands it back.
Q_DECLARE_METATYPE(Thrower)

class TestErrorGuard : public QObject {
    Q_OBJECT

private slots:
    // Runs after every row, also after one whose QCOMPARE failed and returned early: the handler
    // set by the test holds a reference to its local list and must not outlive it.
    void cleanup() { setErrorHandler({}); }
    void handlersRunGuarded_data();
    void handlersRunGuarded();
};

void TestErrorGuard::handlersRunGuarded_data()
{
    QTest::addColumn<Thrower>("action");
    QTest::addColumn<bool>("done");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("no error") << Thrower([] {}) << true << QStringList();
    QTest::newRow("abort is silent") << Thrower([] { throw Abort(); }) << false << QStringList();
    // A text that ends in a letter is shown with a full stop added.
    QTest::newRow("database error") << Thrower([] { throw fb::Error(QStringLiteral("Tabel on lukus")); }) << false
                                    << QStringList{"Tabel on lukus."};
    QTest::newRow("own full stop") << Thrower([] { throw fb::Error(QStringLiteral("Valige asutus.")); }) << false
                                   << QStringList{"Valige asutus."};
    // The bracket is 0x29 and the full stop 0x2E, so a last character below the stop gets none
    // added; letters lie above it.
    QTest::newRow("closing bracket sorts before the stop")
        << Thrower([] { throw fb::Error(QStringLiteral("Viga (12)")); }) << false << QStringList{"Viga (12)"};
    QTest::newRow("letter beyond ASCII") << Thrower([] { throw std::runtime_error("Vigane kuupäev: Õ"); }) << false
                                         << QStringList{"Vigane kuupäev: Õ."};
    // An int carries no text to show, so a fixed message stands in for it.
    QTest::newRow("anything else") << Thrower([] { throw 42; }) << false << QStringList{"Tundmatu viga."};
}

void TestErrorGuard::handlersRunGuarded()
{
    QFETCH(Thrower, action);
    QFETCH(bool, done);
    QFETCH(QStringList, shown);

    QStringList messages;
    setErrorHandler([&](const QString& text) { messages << text; });
    // The result is true only when the action ran to its end; an abort gives false just as an
    // error does, and only the list of messages tells them apart.
    QCOMPARE(guarded(action), done);
    QCOMPARE(messages, shown);
}

QTEST_MAIN(TestErrorGuard)
#include "tst_errorguard.moc"
