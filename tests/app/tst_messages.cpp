/*
 * Checks how message texts are built and handed on, without showing a window. formatMessage and
 * standardErrorText are called directly and compared with finished strings. MsgBox and the error
 * boxes go through a ScriptedPresenter, which replies from a prepared list and records what it was
 * given.
 */
#include "platform/messages/Messages.h"
#include "tests/fixtures/ScriptedPresenter.h"

#include <QTest>

class TestMessages : public QObject {
    Q_OBJECT

private slots:
    void formats_data();
    void formats();
    void standardErrorFullStop_data();
    void standardErrorFullStop();
    void msgBoxStyles();
};

void TestMessages::formats_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QString>("expected");
    QTest::newRow("character") << "Tundmatu toidukord: %c" << QVariantList{QChar(u'Z')} << "Tundmatu toidukord: Z";
    QTest::newRow("O tilde") << "Tundmatu toidukord: %c" << QVariantList{QChar(u'Õ')} << "Tundmatu toidukord: Õ";
    QTest::newRow("texts") << "%s: Laojääk on negatiivne: (%s) %s "
                           << QVariantList{QStringLiteral("Kool"), QStringLiteral("02.03.2024"), QStringLiteral("13 Õun")}
                           << "Kool: Laojääk on negatiivne: (02.03.2024) 13 Õun ";
    // Inserted values are not scanned again, so per cent signs in data stay as they are.
    QTest::newRow("per cent in a value stays") << "%s" << QVariantList{QStringLiteral("100% ja %s ja %c")}
                                               << "100% ja %s ja %c";
    // The doubled sign uses up no value, so 7 goes to %d.
    QTest::newRow("doubled per cent") << "5 %% %d" << QVariantList{7} << "5 % 7";
    QTest::newRow("missing value shows nothing") << "a %s b" << QVariantList{} << "a  b";
    // An unknown specifier takes no value either: "y" is left for %s.
    QTest::newRow("foreign specifier as written") << "%x %s" << QVariantList{QStringLiteral("y")} << "%x y";
    // Each control becomes one space: three before "[2J" for \r, \t and escape, and one after it,
    // followed by the format's own last blank.
    QTest::newRow("a name's controls are spaces")
        << "%s: Laojääk on negatiivne: (%s) %s "
        << QVariantList{QStringLiteral("Kool\nVale rida"), QStringLiteral("02.03.2024"),
                        QStringLiteral("13 Õun\r\t\x1B[2J\u0085")}
        << "Kool Vale rida: Laojääk on negatiivne: (02.03.2024) 13 Õun   [2J  ";
    QTest::newRow("long text in full") << "%s" << QVariantList{QString(5000, u'ä')} << QString(5000, u'ä');
}

void TestMessages::formats()
{
    QFETCH(QString, format);
    QFETCH(QVariantList, values);
    QFETCH(QString, expected);
    QCOMPARE(formatMessage(format, std::vector<QVariant>(values.begin(), values.end())), expected);
}

void TestMessages::standardErrorFullStop_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Valige asutus" << "Valige asutus.";
    QTest::newRow("full stop") << "Valmis." << "Valmis.";
    // The stop is added only when the last character sorts after '.' (0x2E): ')' is 0x29 and gets
    // none, '5' is 0x35 and gets one.
    QTest::newRow("closing bracket sorts before") << "Viga (x)" << "Viga (x)";
    QTest::newRow("digit sorts after") << "Rida 5" << "Rida 5.";
    QTest::newRow("blank sorts before") << "Tekst " << "Tekst ";
    QTest::newRow("empty") << "" << "";
}

void TestMessages::standardErrorFullStop()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(standardErrorText(text), shown);
}

void TestMessages::msgBoxStyles()
{
    ScriptedPresenter p;
    // Answers are used in order: mrNo for the first box, mrRetry for the second.
    p.answers = {mrNo, mrRetry};
    QCOMPARE(MsgBox(0, QStringLiteral("Kas soovite seda dokumenti kustutada?")), int(mrNo));
    QCOMPARE(MsgBox(4, QStringLiteral("oma tekst %s"), QStringLiteral("x")), int(mrRetry));
    QCOMPARE(p.questions, (QStringList{"Kas soovite seda dokumenti kustutada?", "Vale MsgBox-i stiil"}));
    QCOMPARE(p.styles, (std::vector<int>{0, 4}));
    ErrorBox(QStringLiteral("Tundmatu nädalapäev: %c"), QChar(u'A'));
    // ErrorBoxText takes finished text, so "%s" stays, whereas ErrorBox fills in its values.
    ErrorBoxText(QStringLiteral("50% %s"));
    QCOMPARE(p.errors, (QStringList{"Tundmatu nädalapäev: A", "50% %s"}));
}

// No widget is used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestMessages)
#include "tst_messages.moc"
