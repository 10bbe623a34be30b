/*
 * Turns literal kelvo.ini bytes into files and checks what comes back: a database name, a detected
 * encoding, or an error that stops the program from connecting. Text goes through IniFile for
 * decoding and key lookup, then DatabaseConfig for defaults and the engine's connection string,
 * and in two tests through TDModul, which connects while it is being constructed. Tests named in
 * pairs work together: QTest runs the _data slot to fill a table, then the plain slot once for
 * each row. The rows share one file path, so a result must be read before the next write replaces
 * the content.
 */
#include "data/DatabaseConfig.h"
#include "data/database.h"
#include "tests/fixtures/ScriptedPresenter.h"
#include "platform/fb/DatabaseError.h"
#include "platform/ini/IniFile.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

class TestConfig : public QObject {
    Q_OBJECT

private slots:
    void databaseSettings_data();
    void databaseSettings();
    void missingFileGivesDefaults();
    void writingKeepsOtherLines();
    void encodings_data();
    void encodings();
    void unreadableFileIsReported();
    void programReportsUndecodableFile();
    void missingDatabaseSaidInWords();
    void parseInt_data();
    void parseInt();

private:
    // Lives as long as the test object and is deleted with everything in it, so no test cleans up
    // after itself.
    QTemporaryDir m_dir;
    // Puts the bytes on disk exactly as given: without QIODevice::Text no line end is translated,
    // which the CRLF and UTF-16 cases rely on. The local QFile flushes and closes on return, so
    // the caller can open the path at once. A second call overwrites the first file.
    QString write(const QByteArray& content)
    {
        const QString path = m_dir.filePath(QStringLiteral("kelvo.ini"));
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(content);
        return path;
    }
};

void TestConfig::databaseSettings_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QString>("name");

    // With no keys at all the path falls back to ./data/kelvo.gdb and the protocol to 0, which
    // makes the name the bare path.
    QTest::newRow("empty file") << QByteArray() << "" << "./data/kelvo.gdb" << 0 << "./data/kelvo.gdb";
    QTest::newRow("no database section") << QByteArray("[TFLadu]\nPath=x\n") << "" << "./data/kelvo.gdb" << 0
                                         << "./data/kelvo.gdb";
    // Protocol 2 joins server and path with a colon.
    QTest::newRow("tcp") << QByteArray("[Database]\nServer=kontor\nPath=/srv/kelvo.gdb\nProtocol=2\n") << "kontor"
                         << "/srv/kelvo.gdb" << 2 << "kontor:/srv/kelvo.gdb";
    // The doubled backslashes are C++ escapes; the file holds C:\Kelvo\data\KELVO.GDB. The reader
    // must not treat \K or \d as escapes, nor leave the \r of the line end in the value.
    QTest::newRow("windows path keeps backslashes")
        << QByteArray("[Database]\r\nServer=srv\r\nPath=C:\\Kelvo\\data\\KELVO.GDB\r\nProtocol=2\r\n") << "srv"
        << "C:\\Kelvo\\data\\KELVO.GDB" << 2 << "srv:C:\\Kelvo\\data\\KELVO.GDB";
    // Protocol 1 gives two backslashes, the server, one backslash and the path: \\srv\d:\db.gdb.
    QTest::newRow("netbeui") << QByteArray("[Database]\nServer=srv\nPath=d:\\db.gdb\nProtocol=1\n") << "srv"
                             << "d:\\db.gdb" << 1 << "\\\\srv\\d:\\db.gdb";
    QTest::newRow("spx") << QByteArray("[Database]\nServer=srv\nPath=vol:db.gdb\nProtocol=3\n") << "srv"
                         << "vol:db.gdb" << 3 << "srv@vol:db.gdb";
    // The field keeps the 7 as read; only databaseName() falls back to the bare path and ignores
    // the server.
    QTest::newRow("protocol out of range is local") << QByteArray("[Database]\nServer=srv\nPath=db.gdb\nProtocol=7\n")
                                                    << "srv" << "db.gdb" << 7 << "db.gdb";
    QTest::newRow("non-numeric protocol reads 0") << QByteArray("[Database]\nServer=srv\nPath=db.gdb\nProtocol=TCP\n")
                                                  << "srv" << "db.gdb" << 0 << "db.gdb";
    // Blanks around the key, the equals sign and the value are dropped too, so "server = srv "
    // reads as "srv".
    QTest::newRow("names are case-insensitive")
        << QByteArray("[DATABASE]\nserver = srv \nPATH= /x.gdb\nprotocol=2\n") << "srv" << "/x.gdb" << 2
        << "srv:/x.gdb";
    QTest::newRow("quoted value loses its quotes") << QByteArray("[Database]\nPath=\"/a b/k.gdb\"\n") << ""
                                                   << "/a b/k.gdb" << 0 << "/a b/k.gdb";
    // A key that is present but empty differs from a missing one: the default path applies only
    // when there is no Path line.
    QTest::newRow("empty path is taken as written") << QByteArray("[Database]\nPath=\n") << "" << "" << 0 << "";
    QTest::newRow("first of a repeated key wins") << QByteArray("[Database]\nPath=a.gdb\nPath=b.gdb\n") << ""
                                                  << "a.gdb" << 0 << "a.gdb";
    QTest::newRow("comment lines are skipped") << QByteArray("[Database]\n;Path=a.gdb\nPath=b.gdb\n") << ""
                                               << "b.gdb" << 0 << "b.gdb";
    // Path under [Other] must not be taken for the database, so the default stays. Server alone
    // does not make the name remote, because the protocol is still 0.
    QTest::newRow("keys of other sections do not leak")
        << QByteArray("[Database]\nServer=srv\n[Other]\nPath=zzz\n") << "srv" << "./data/kelvo.gdb" << 0
        << "./data/kelvo.gdb";
}

void TestConfig::databaseSettings()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, server);
    QFETCH(QString, path);
    QFETCH(int, protocol);
    QFETCH(QString, name);
    const DatabaseConfig c = DatabaseConfig::load(write(ini));
    QCOMPARE(c.server, server);
    QCOMPARE(c.path, path);
    QCOMPARE(c.protocol, protocol);
    QCOMPARE(c.databaseName(), name);
}

// A file that does not exist is no error and yields the defaults, unlike one that exists but
// cannot be read or decoded. Nothing here writes missing.ini.
void TestConfig::missingFileGivesDefaults()
{
    const DatabaseConfig c = DatabaseConfig::load(m_dir.filePath(QStringLiteral("missing.ini")));
    QCOMPARE(c.databaseName(), QStringLiteral("./data/kelvo.gdb"));
}

void TestConfig::writingKeepsOtherLines()
{
    const QString path = write("; hand-written\n[Database]\nPath=C:\\db\\K.GDB\nFoo=bar\n\n[TFLadu]\nLeft=1\n");
    IniFile ini(path);
    // Section and key match without regard to case, so this replaces Left=1 instead of adding a
    // second line.
    ini.setValue(u"tfladu", u"LEFT", QStringLiteral("5"));
    // Neither this section nor its key is in the file yet, so saving has to add both.
    ini.setValue(u"TLogoAppForm", u"Top", QStringLiteral("7"));
    QVERIFY(ini.save());

    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY(text.startsWith(QStringLiteral("; hand-written\n[Database]\nPath=C:\\db\\K.GDB\nFoo=bar\n")));
    IniFile again(path);
    QCOMPARE(again.value(u"TFLadu", u"Left"), QStringLiteral("5"));
    QCOMPARE(again.value(u"TLOGOAPPFORM", u"top"), QStringLiteral("7"));
    // One key, spelled as in the last setValue: the old line was rewritten under the new spelling,
    // not kept beside it.
    QCOMPARE(again.keys(u"TFLadu"), QStringList{QStringLiteral("LEFT")});

    // A file written on Windows keeps its line ends.
    const QString crlf = write("[Database]\r\nPath=C:\\K.GDB\r\n");
    IniFile windows(crlf);
    windows.setValue(u"TFLadu", u"Top", QStringLiteral("1"));
    QVERIFY(windows.save());
    QFile w(crlf);
    QVERIFY(w.open(QIODevice::ReadOnly));
    // The added blank line, section header and key take the CRLF of the existing text; the old
    // bytes stay in front unchanged.
    QCOMPARE(w.readAll(), QByteArray("[Database]\r\nPath=C:\\K.GDB\r\n\r\n[TFLadu]\r\nTop=1\r\n"));
}

// Lets QTest columns and QFETCH carry the enum in a QVariant. The macro has to stand at global
// scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(IniFile::Encoding)

namespace {

// The ö exists in Latin-1, but š, ž and € do not, so decoding Windows-1252 bytes as Latin-1 would
// give a different path and fail.
const QString kOfficePath = QStringLiteral("/srv/Köök šž €/kelvo.gdb");

// The encoder adds no byte order mark by itself. Rows that need one put U+FEFF in front of the
// text, which comes out as FF FE in little-endian and FE FF in big-endian order.
QByteArray utf16(QStringConverter::Encoding e, const QString& text)
{
    return QStringEncoder(e)(text);
}

} // namespace

void TestConfig::encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<IniFile::Encoding>("encoding");

    const QString text = QStringLiteral("[Database]\r\nServer=kontor\r\nPath=") + kOfficePath + QStringLiteral("\r\nProtocol=2\r\n");
    using E = IniFile::Encoding;
    QTest::newRow("UTF-8") << text.toUtf8() << true << E::Utf8;
    QTest::newRow("UTF-8 with BOM") << "\xEF\xBB\xBF" + text.toUtf8() << true << E::Utf8WithBom;
    QTest::newRow("UTF-16 LE") << utf16(QStringConverter::Utf16LE, QChar(0xFEFF) + text) << true << E::Utf16LE;
    QTest::newRow("UTF-16 BE") << utf16(QStringConverter::Utf16BE, QChar(0xFEFF) + text) << true << E::Utf16BE;
    // š 0x9A, ž 0x9E, € 0x80: Latin-1 has none of them.
    const QByteArray ansi("[Database]\r\nServer=kontor\r\nPath=/srv/K\xF6\xF6k \x9A\x9E \x80/kelvo.gdb\r\nProtocol=2\r\n");
    // A lone F6 byte is not valid UTF-8, and with no mark in front the reader settles on
    // Windows-1252.
    QTest::newRow("Windows-1252") << ansi << true << E::Windows1252;

    // In the unreadable rows the encoding column is only a filler: the test returns before
    // comparing it.
    QTest::newRow("UTF-16 without BOM") << utf16(QStringConverter::Utf16LE, text) << false << E::Utf8;
    // C3 starts a two-byte sequence, but 28 is no continuation byte. The mark promises UTF-8, so
    // there is no fallback to Windows-1252 here.
    QTest::newRow("UTF-8 BOM, invalid bytes") << QByteArray("\xEF\xBB\xBF[Database]\nPath=\xC3\x28\n") << false << E::Utf8;
    QTest::newRow("UTF-16 odd length") << utf16(QStringConverter::Utf16LE, QChar(0xFEFF) + text) + 'x' << false << E::Utf8;
    // The bytes 00 D8 are U+D800 in little-endian order, a high surrogate with no low one after
    // it. The length 2 is passed because the literal starts with a zero byte and would otherwise
    // count as empty.
    QTest::newRow("UTF-16 lone surrogate")
        << utf16(QStringConverter::Utf16LE, QChar(0xFEFF) + text) + QByteArray("\x00\xD8", 2) << false << E::Utf8;
}

// Read in its encoding, written back in it: a placement saved into the file changes nothing else.
void TestConfig::encodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);
    QFETCH(IniFile::Encoding, encoding);
    const QString path = write(bytes);
    IniFile ini(path);
    QCOMPARE(ini.error().isEmpty(), readable);
    if (!readable) {
        QVERIFY(ini.error().contains(path));
        QVERIFY_THROWS_EXCEPTION(fb::Error, DatabaseConfig::load(path));
        // Setting a value is allowed in memory even after a failed read; it is save() that must
        // refuse, or the user's file would be replaced by one holding only this key.
        ini.setValue(u"TFLadu", u"Top", QStringLiteral("1"));
        QVERIFY(!ini.save());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), bytes); // never replaced
        return;
    }
    QCOMPARE(ini.encoding(), encoding);
    const DatabaseConfig c = DatabaseConfig::load(path);
    QCOMPARE(c.databaseName(), QStringLiteral("kontor:") + kOfficePath);

    ini.setValue(u"TFLadu", u"Top", QStringLiteral("1"));
    QVERIFY(ini.save());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    // TFLadu is a new section and goes to the end, so every original byte, the mark included, must
    // still lead the file. On failure the bytes are shown in hex, since UTF-16 would not print.
    QVERIFY2(written.startsWith(bytes), written.toHex().constData());
    IniFile again(path);
    QCOMPARE(again.encoding(), encoding);
    QCOMPARE(again.value(u"Database", u"Path"), kOfficePath);
    QCOMPARE(again.value(u"TFLadu", u"Top"), QStringLiteral("1"));
}

void TestConfig::unreadableFileIsReported()
{
    // A directory in the file's place cannot be read (permissions do not stop root).
    QTemporaryDir dir;
    // A directory of its own is needed: in m_dir this name may already be a plain file, and mkdir
    // would fail.
    const QString path = dir.filePath(QStringLiteral("kelvo.ini"));
    QVERIFY(QDir().mkdir(path));
    const IniFile ini(path);
    // Existing but unreadable is what separates this case from a missing file, which gives the
    // defaults.
    QVERIFY(ini.exists());
    QCOMPARE(ini.error(), QStringLiteral("Seadistusfaili %1 ei saa lugeda.").arg(path));
    try {
        DatabaseConfig::load(path);
        QFAIL("an unreadable kelvo.ini gave the defaults");
    } catch (const fb::Error& e) {
        QCOMPARE(e.message(), ini.error());
    }
}

// The data module shows why and opens nothing, not the default local database.
void TestConfig::programReportsUndecodableFile()
{
    const QString path = write(utf16(QStringConverter::Utf16LE, QStringLiteral("[Database]\nServer=kontor\nProtocol=2\n")));
    // Must be constructed before the module, whose constructor already reports the error.
    ScriptedPresenter presenter;
    TDModul modul(path);
    // The list comparison also demands that the message is shown just once, with no connection
    // error following it.
    QCOMPARE(presenter.errors, QStringList{IniFile(path).error()});
    QVERIFY(!modul.IBConn.isOpen());
}

// The engine's English ("I/O error … No such file") never reaches the user.
void TestConfig::missingDatabaseSaidInWords()
{
    // Never created, so the configuration is valid and only the connection fails.
    const QString db = m_dir.filePath(QStringLiteral("puudub.gdb"));
    const QString path = write("[Database]\nPath=" + db.toUtf8() + "\n");
    ScriptedPresenter presenter;
    TDModul modul(path);
    QCOMPARE(presenter.errors.size(), 1);
    const QString shown = presenter.errors.front();
    // Both %1 places receive the same path from the single arg() call. Only the start is compared,
    // so text may follow the code.
    QVERIFY2(shown.startsWith(QStringLiteral("Andmebaasiga %1 ei saa ühendust. Andmebaasi faili %1 ei ole: kontrollige "
                                             "faili asukohta. (Andmebaasi veakood 335544344.)")
                                  .arg(db)),
             qPrintable(shown));
    QVERIFY2(!shown.contains(QLatin1String("No such file")) && !shown.contains(QLatin1String("I/O error")),
             qPrintable(shown));
    QVERIFY(!modul.IBConn.isOpen());
}

void TestConfig::parseInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << "2" << 2;
    QTest::newRow("blanks") << "  3 " << 3;
    QTest::newRow("negative") << "-1" << -1;
    QTest::newRow("leading digits") << "2tcp" << 2;
    QTest::newRow("letters") << "TCP" << 0;
    QTest::newRow("empty") << "" << 0;
    // 99999999999 is above 2147483647, so the result stops at the largest int instead of wrapping
    // round.
    QTest::newRow("huge") << "99999999999" << std::numeric_limits<int>::max();
}

void TestConfig::parseInt()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(IniFile::parseInt(text), value);
}

// Runs on QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
