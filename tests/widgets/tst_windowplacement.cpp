// Window placements in kelvo.ini: a section per window class, the rest of the file untouched.

#include "platform/ini/IniFile.h"
#include "platform/widgets/WindowPlacement.h"

#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Stands for a register window: its class name names the section.
class TFLadu : public QWidget {
    Q_OBJECT
};

// Holds what a careless rewrite would lose: a comment, an empty value, backslashes, CRLF line ends
// and the section of another window. It has no TFLadu section, so the first window of each test
// starts without a stored placement.
const QByteArray kIni = "; Kelvo\r\n"
                        "[Database]\r\n"
                        "Server=\r\n"
                        "Path=C:\\Kelvo\\data\\kelvo.gdb\r\n"
                        "Protocol=0\r\n"
                        "\r\n"
                        "[TFOst]\r\n"
                        "Left=7\r\n";

QByteArray readAll(const QString& path)
{
    // Opened without the Text flag, so the CRLF ends stay and the bytes can be compared with kIni.
    // A file that can't be opened reads as empty, which then fails the comparison.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The lines of a file, whatever ends them.
QList<QByteArray> lines(const QByteArray& text)
{
    QList<QByteArray> result = text.split('\n');
    // Splitting at the line feed leaves the carriage return on each line; trimming takes it off,
    // along with blanks at both ends.
    for (QByteArray& l : result)
        l = l.trimmed();
    // A text that ends in a line feed splits into one empty item too many. Left in place, it would
    // make kIni's list longer than the matching start of a file that has a further section after
    // it.
    while (!result.isEmpty() && result.back().isEmpty())
        result.pop_back();
    return result;
}

} // namespace

class TestWindowPlacement : public QObject {
    Q_OBJECT

private slots:
    void init();
    void topLevelRoundTripKeepsTheRestOfTheFile();
    void maximisedWindowKeepsItsNormalGeometry();
    void mdiChildIsPlacedThroughItsSubWindow();
    void placementHoldsOverRestarts_data();
    void placementHoldsOverRestarts();
    void missingSectionLeavesTheWindowAlone();

private:
    QTemporaryDir m_dir;
    QString m_ini;
};

void TestWindowPlacement::init()
{
    // Runs before every test function and every data row. The directory is shared by all of them,
    // so the file is truncated and written anew to drop the placements stored by the one before.
    m_ini = m_dir.filePath(QStringLiteral("kelvo.ini"));
    QFile f(m_ini);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(kIni);
}

void TestWindowPlacement::topLevelRoundTripKeepsTheRestOfTheFile()
{
    {
        TFLadu window;
        new WindowPlacement(&window, m_ini);
        window.setGeometry(60, 70, 320, 240);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.close();
    }
    const IniFile ini(m_ini);
    // Section and key are looked up in lower case here and as written below: names in the file
    // match whatever their case.
    QCOMPARE(ini.value(u"tfladu", u"left"), QStringLiteral("60"));
    QCOMPARE(ini.value(u"TFLadu", u"Width"), QStringLiteral("320"));
    QCOMPARE(ini.value(u"TFLadu", u"State"), QStringLiteral("0"));
    // Comments, paths and other windows as they were.
    QCOMPARE(lines(readAll(m_ini)).mid(0, lines(kIni).size()), lines(kIni));

    TFLadu again;
    auto* placement = new WindowPlacement(&again, m_ini);
    // No section was passed, so the name comes from the window's class.
    QCOMPARE(placement->section(), QStringLiteral("TFLadu"));
    again.show(); // restored before it appears
    QCOMPARE(again.geometry(), QRect(60, 70, 320, 240));
}

void TestWindowPlacement::maximisedWindowKeepsItsNormalGeometry()
{
    {
        TFLadu window;
        new WindowPlacement(&window, m_ini);
        window.setGeometry(50, 40, 300, 200);
        // The geometry is set before maximising, so that there is a normal size to remember: the
        // file must get the width 300 and not that of the screen.
        window.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    } // destroyed without being closed
    const IniFile ini(m_ini);
    // State is 2 for a maximised window, where the normal window of the test above stored 0.
    QCOMPARE(ini.value(u"TFLadu", u"State"), QStringLiteral("2"));
    QCOMPARE(ini.value(u"TFLadu", u"Width"), QStringLiteral("300"));

    TFLadu again;
    WindowPlacement placement(&again, m_ini);
    // Called directly, with the window still hidden: the maximised state must be set without a
    // show.
    placement.restore();
    QVERIFY(again.windowState() & Qt::WindowMaximized);
    // Leaving the maximised state brings out the normal geometry that restore put beneath it.
    again.showNormal();
    QCOMPARE(again.geometry(), QRect(50, 40, 300, 200));
}

void TestWindowPlacement::mdiChildIsPlacedThroughItsSubWindow()
{
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    {
        auto* child = new TFLadu;
        // Created before the child has a sub window, so the placement can't settle at construction
        // which widget it has to move.
        new WindowPlacement(child, m_ini);
        QMdiSubWindow* sub = area.addSubWindow(child);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
        // Set after the show, so the values stored are those at closing and not those the window
        // appeared with.
        sub->setGeometry(30, 20, 250, 180);
        sub->close();
    }
    // 30 is the sub window's position in the area. The child's own position is relative to the
    // frame around it and would give another number.
    QCOMPARE(IniFile(m_ini).value(u"TFLadu", u"Left"), QStringLiteral("30"));

    auto* child = new TFLadu;
    new WindowPlacement(child, m_ini);
    QMdiSubWindow* sub = area.addSubWindow(child);
    sub->show();
    QCOMPARE(sub->geometry(), QRect(30, 20, 250, 180));
}

void TestWindowPlacement::placementHoldsOverRestarts_data()
{
    QTest::addColumn<bool>("mdi");
    QTest::addColumn<bool>("closed"); // closed by the user, or destroyed with the program
    QTest::newRow("main window, closed") << false << true;
    QTest::newRow("main window, destroyed") << false << false;
    QTest::newRow("child window, closed") << true << true;
    QTest::newRow("child window, destroyed with the main window") << true << false;
}

// Each start reads what the one before wrote and gets the same window, round after round.
void TestWindowPlacement::placementHoldsOverRestarts()
{
    QFETCH(bool, mdi);
    QFETCH(bool, closed);
    // Both rectangles fit their surroundings, so nothing has a reason to move them: in the area of
    // 900 by 700 the child window ends at 40 + 652 = 692 and 30 + 476 = 506.
    const QRect placed = mdi ? QRect(40, 30, 652, 476) : QRect(70, 60, 652, 476);
    // Only the first start sets the geometry; the other three must get it from the file. A frame
    // counted in on saving but not on restoring would shift or grow the window a little each
    // round.
    for (int start = 0; start < 4; ++start) {
        auto area = std::make_unique<QMdiArea>();
        area->resize(900, 700);
        QWidget* window = nullptr;
        if (mdi) {
            area->show();
            QVERIFY(QTest::qWaitForWindowExposed(area.get()));
            auto* child = new TFLadu;
            new WindowPlacement(child, m_ini);
            // From here on window is the sub window, not the child, so the geometry set and
            // compared includes the frame.
            window = area->addSubWindow(child);
        } else {
            window = new TFLadu;
            new WindowPlacement(window, m_ini);
        }
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        if (start == 0)
            window->setGeometry(placed);
        QCOMPARE(window->geometry(), placed);
        if (closed)
            window->close();
        // Takes the sub window and its child with it, so window dangles afterwards in the child
        // case. Only the main window, which has no parent, is deleted by hand below.
        area.reset();
        if (!mdi)
            delete window;
        const IniFile ini(m_ini);
        QCOMPARE(QRect(ini.intValue(u"TFLadu", u"Left"), ini.intValue(u"TFLadu", u"Top"),
                       ini.intValue(u"TFLadu", u"Width"), ini.intValue(u"TFLadu", u"Height")),
                 placed);
    }
}

void TestWindowPlacement::missingSectionLeavesTheWindowAlone()
{
    QWidget window;
    // The section name given here takes the place of the class name, and kIni has no such section.
    // Declared after the window, the placement is also destroyed before it.
    WindowPlacement placement(&window, m_ini, QStringLiteral("TFMaksmine"));
    window.setGeometry(10, 20, 200, 100);
    placement.restore();
    QCOMPARE(window.geometry(), QRect(10, 20, 200, 100));
    // Compared byte for byte, line ends included: a restore that finds nothing must not write
    // either.
    QCOMPARE(readAll(m_ini), kIni);
}

QTEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
