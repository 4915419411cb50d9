/*
 * Checks the small helpers used when jobs are built: trimming the ends of typed text, adding a
 * closing '/', looking for files and folders, writing CRLF-ended text, choosing a private
 * temporary folder, and reading the Windows version probes. Each slot builds its inputs from data
 * rows or in a QTemporaryDir, so nothing is left behind. getTempFolder changes TMPDIR and puts the
 * old value back at its end.
 */
#include "helpers.h"
#include "osversion.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace orvo;

class TestHelpers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void trimControlChars_data();
    void trimControlChars();
    void ensureTrailingBackslash();
    void pathExists();
    void writeTextFile();
    void getTempFolder();
    void probes_data();
    void probes();
};

void TestHelpers::trimControlChars_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // The NUL is added with + nul because a NUL inside a C string literal would end it before the
    // characters after it.
    const QChar nul(0);
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("only controls") << QString("  \r\n") + nul + " "
                                   << "";
    QTest::newRow("blanks and controls around") << QString("  \r\nabc") + nul + " "
                                                << "abc";
    // A tab is not among the trimmed characters, even at the front.
    QTest::newRow("tab stays") << "\tabc"
                               << "\tabc";
    // The leading CR and the blank are dropped, yet the second CR stays, so trimming does not
    // repeat until no blank or control character is left at the front.
    QTest::newRow("inner blank stops the walk") << "\r \rx"
                                                << "\rx";
    QTest::newRow("inside untouched") << " a \r\n b "
                                      << "a \r\n b";
    QTest::newRow("trailing lf") << "abc\n"
                                 << "abc";
}

void TestHelpers::trimControlChars() {
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(TrimControlChars(input), expected);
}

void TestHelpers::ensureTrailingBackslash() {
    QCOMPARE(EnsureTrailingBackslash("/music"), QString("/music/"));
    QCOMPARE(EnsureTrailingBackslash("/music/"), QString("/music/"));
    // An empty path is not left empty: it becomes "/".
    QCOMPARE(EnsureTrailingBackslash(""), QString("/"));
}

void TestHelpers::pathExists() {
    QTemporaryDir dir;
    const QString root = dir.path() + '/';
    QFile(root + "song.mp3").open(QIODevice::WriteOnly);
    QFile(root + ".hidden").open(QIODevice::WriteOnly);
    QDir(root).mkdir("sub");

    // The one-argument form looks for files only: wildcards match, a name starting with a dot is
    // not found and a folder is not a file.
    QVERIFY(!PathExists(QString()));
    QVERIFY(!PathExists(std::nullopt, QString()));
    QVERIFY(PathExists(root + "song.mp3"));
    QVERIFY(PathExists(root + "*.mp3"));
    QVERIFY(!PathExists(root + "*.ogg"));
    QVERIFY(!PathExists(root + ".hidden"));
    QVERIFY(!PathExists(root + "sub")); // a folder is no file
    // With std::nullopt as the name, the second argument is checked as a folder, with or without
    // its closing '/'.
    QVERIFY(PathExists(std::nullopt, root + "sub"));
    QVERIFY(PathExists(std::nullopt, dir.path()));
    QVERIFY(!PathExists(std::nullopt, root + "missing"));
    // A name and a folder look for that file inside the folder, which is given here without its
    // '/'.
    QVERIFY(PathExists(QString("song.mp3"), dir.path()));
}

void TestHelpers::writeTextFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    // Every write ends the text with CRLF, so empty text gives a file of just those two bytes.
    QVERIFY(WriteTextFile("", path, false));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("\r\n"));
    file.close();

    // true appends to what is there; the expected bytes hold the earlier CRLF, then "x" and CRLF,
    // then the locally encoded text and its CRLF.
    QVERIFY(WriteTextFile("x", path, true));
    QVERIFY(WriteTextFile("\xe9t\xe9", path, true)); // Latin-1 é in the source, locale encoded
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("\r\nx\r\n") + QString("\xe9t\xe9").toLocal8Bit() + "\r\n");
    file.close();

    // false replaces the whole content rather than appending.
    QVERIFY(WriteTextFile("replaced", path, false));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("replaced\r\n"));

    QString error;
    // A missing parent folder makes the write fail, and the optional last argument receives a
    // non-empty message.
    QVERIFY(!WriteTextFile("x", dir.filePath("missing/a.txt"), false, &error));
    QVERIFY(!error.isEmpty());
}

void TestHelpers::getTempFolder() {
    QTemporaryDir dir; // private to this user: used as it is
    const QByteArray old = qgetenv("TMPDIR");
    qputenv("TMPDIR", dir.path().toLocal8Bit());
    // A folder only this user may change is returned with one '/' appended, whether or not TMPDIR
    // already ended in '/'.
    QCOMPARE(GetTempFolder(), dir.path() + '/');
    qputenv("TMPDIR", (dir.path() + '/').toLocal8Bit());
    QCOMPARE(GetTempFolder(), dir.path() + '/');

    // A folder that others may write to, like /tmp, gets a subfolder of our own.
    const QString shared = dir.filePath("shared");
    QVERIFY(QDir().mkdir(shared));
    // In Qt's flags 0x7777 grants read, write and execute to owner, user, group and others, so
    // anyone may write here, as in /tmp.
    QVERIFY(QFile::setPermissions(shared, QFileDevice::Permissions(0x7777)));
    qputenv("TMPDIR", shared.toLocal8Bit());
    const QString own = shared + QStringLiteral("/orvo-frontend-%1/").arg(::getuid());
    // The subfolder name carries the user id; the second call finds it already there and returns
    // the same path instead of failing.
    QCOMPARE(GetTempFolder(), own);
    QCOMPARE(GetTempFolder(), own);
    // Masking with 0x0077 keeps only the group and other bits, and none of them may be set on the
    // own subfolder.
    QCOMPARE(QFileInfo(own).permissions() & 0x0077, QFileDevice::Permissions());

    // Someone else's link in its place is never followed.
    QVERIFY(QDir(own).removeRecursively());
    // chopped(1) drops the closing '/' so the link takes the subfolder's own name.
    QVERIFY(QFile::link(dir.path(), own.chopped(1)));
    // An empty string is the failure result callers get.
    QCOMPARE(GetTempFolder(), QString());
    qputenv("TMPDIR", old);
}

void TestHelpers::probes_data() {
    QTest::addColumn<int>("platform");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<QString>("trueProbe");
    QTest::addColumn<bool>("pause");
    // Columns: platform, major and minor as given to OsVersionInfo, the one probe expected true
    // (empty for none), and whether a pause line is expected; platform 1 never pauses.
    QTest::newRow("95") << 1 << 4 << 0 << "95" << false;
    QTest::newRow("98") << 1 << 4 << 10 << "98" << false;
    QTest::newRow("Me") << 1 << 4 << 90 << "Me" << false;
    QTest::newRow("NT 4") << 2 << 4 << 0 << "NT4" << true;
    QTest::newRow("2000") << 2 << 5 << 0 << "2000" << true;
    QTest::newRow("XP") << 2 << 5 << 1 << "XP" << true;
    QTest::newRow("Server 2003") << 2 << 5 << 2 << "later" << true;
    QTest::newRow("10") << 2 << 10 << 0 << "later" << true;
    // NT 3.51 matches no probe and gets no pause, so the NT probes begin at major version 4.
    QTest::newRow("NT 3.51") << 2 << 3 << 51 << "" << false;
}

void TestHelpers::probes() {
    QFETCH(int, platform);
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(QString, trueProbe);
    QFETCH(bool, pause);
    // The first field marks the version as read; the build number, last, is left at zero.
    const OsVersionInfo v{true, platform, major, minor, 0};
    const QMap<QString, bool> probes{{"95", IsWin95(v)},          {"98", IsWin98(v)},
                                     {"Me", IsWinMe(v)},          {"NT4", IsWinNT4(v)},
                                     {"2000", IsWin2000(v)},      {"XP", IsWinXP(v)},
                                     {"later", IsWinNTAfterXP(v)}};
    // Every probe is compared, so each row proves that only the named probe is true.
    for (auto it = probes.begin(); it != probes.end(); ++it)
        QCOMPARE(it.value(), it.key() == trueProbe);
    QCOMPARE(QString(PauseLine(v)), pause ? QString("\r\npause") : QString());

    const OsVersionInfo failed{false, platform, major, minor, 0};
    // Version information that was not read gives no pause line, whatever its numbers.
    QCOMPARE(QString(PauseLine(failed)), QString());
    QCOMPARE(QString(PauseLine()), QString()); // this system is no Windows
}

QTEST_GUILESS_MAIN(TestHelpers)
#include "test_helpers.moc"
