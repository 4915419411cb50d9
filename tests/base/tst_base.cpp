#include "base/eightbittext.h"
#include "base/paths.h"
#include "base/tempfolder.h"
#include "base/text.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace orvo;

class TestBase : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void trimControlChars_data();
    void trimControlChars();
    void ensureTrailingBackslash();
    void pathExists();
    void getTempFolder();
    void eightBitText_data();
    void eightBitText();
    void windows1252KeepsEveryByte();
};

void TestBase::trimControlChars_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    const QChar nul(0);
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("only controls") << QString("  \r\n") + nul + " "
                                   << "";
    QTest::newRow("blanks and controls around") << QString("  \r\nabc") + nul + " "
                                                << "abc";
    QTest::newRow("tab stays") << "\tabc"
                               << "\tabc";
    QTest::newRow("inner blank stops the walk") << "\r \rx"
                                                << "\rx";
    QTest::newRow("inside untouched") << " a \r\n b "
                                      << "a \r\n b";
    QTest::newRow("trailing lf") << "abc\n"
                                 << "abc";
}

void TestBase::trimControlChars() {
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(TrimControlChars(input), expected);
}

void TestBase::ensureTrailingBackslash() {
    QCOMPARE(EnsureTrailingBackslash("/music"), QString("/music/"));
    QCOMPARE(EnsureTrailingBackslash("/music/"), QString("/music/"));
    QCOMPARE(EnsureTrailingBackslash(""), QString("/"));
}

void TestBase::pathExists() {
    QTemporaryDir dir;
    const QString root = dir.path() + '/';
    QFile(root + "song.mp3").open(QIODevice::WriteOnly);
    QFile(root + ".hidden").open(QIODevice::WriteOnly);
    QDir(root).mkdir("sub");

    QVERIFY(!PathExists(QString()));
    QVERIFY(!PathExists(std::nullopt, QString()));
    QVERIFY(PathExists(root + "song.mp3"));
    QVERIFY(PathExists(root + "*.mp3"));
    QVERIFY(!PathExists(root + "*.ogg"));
    QVERIFY(!PathExists(root + ".hidden"));
    QVERIFY(!PathExists(root + "sub")); // a folder is no file
    QVERIFY(PathExists(std::nullopt, root + "sub"));
    QVERIFY(PathExists(std::nullopt, dir.path()));
    QVERIFY(!PathExists(std::nullopt, root + "missing"));
    QVERIFY(PathExists(QString("song.mp3"), dir.path()));
}

void TestBase::getTempFolder() {
    QTemporaryDir dir; // private to this user: used as it is
    const QByteArray old = qgetenv("TMPDIR");
    qputenv("TMPDIR", dir.path().toLocal8Bit());
    QCOMPARE(GetTempFolder(), dir.path() + '/');
    qputenv("TMPDIR", (dir.path() + '/').toLocal8Bit());
    QCOMPARE(GetTempFolder(), dir.path() + '/');

    // A folder that others may write to, like /tmp, gets a subfolder of our own.
    const QString shared = dir.filePath("shared");
    QVERIFY(QDir().mkdir(shared));
    QVERIFY(QFile::setPermissions(shared, QFileDevice::Permissions(0x7777)));
    qputenv("TMPDIR", shared.toLocal8Bit());
    const QString own = shared + QStringLiteral("/orvo-frontend-%1/").arg(::getuid());
    QCOMPARE(GetTempFolder(), own);
    QCOMPARE(GetTempFolder(), own);
    QCOMPARE(QFileInfo(own).permissions() & 0x0077, QFileDevice::Permissions());

    // Someone else's link in its place is never followed.
    QVERIFY(QDir(own).removeRecursively());
    QVERIFY(QFile::link(dir.path(), own.chopped(1)));
    QCOMPARE(GetTempFolder(), QString());
    qputenv("TMPDIR", old);
}

Q_DECLARE_METATYPE(orvo::EightBitEncoding)

// The program's own files are in the locale's encoding (UTF-8 here); what is not valid there is
// an old Windows copy.
void TestBase::eightBitText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<EightBitEncoding>("encoding");
    const auto locale = EightBitEncoding::Locale;
    const auto windows = EightBitEncoding::Windows1252;
    QTest::newRow("ASCII") << QByteArray("A - T") << "A - T" << locale;
    QTest::newRow("UTF-8") << QByteArray("Beyonc\xc3\xa9 \xe2\x82\xac") << u"Beyonc\u00e9 \u20ac"_qs
                           << locale;
    QTest::newRow("Latin-1 letter") << QByteArray("Beyonc\xe9") << u"Beyonc\u00e9"_qs << windows;
    QTest::newRow("the code page's own letters")
        << QByteArray("\x80 \x8a\x9c \x93x\x94 \x85")
        << u"\u20ac \u0160\u0153 \u201cx\u201d \u2026"_qs << windows;
    QTest::newRow("bytes the code page leaves open")
        << QByteArray("\x81\x8d\x8f\x90\x9d") << u"\u0081\u008d\u008f\u0090\u009d"_qs << windows;
    QTest::newRow("UTF-8 cut short") << QByteArray("Caf\xc3") << u"Caf\u00c3"_qs << windows;
    QTest::newRow("overlong UTF-8") << QByteArray("\xc0\xaf") << u"\u00c0\u00af"_qs << windows;
    QTest::newRow("empty") << QByteArray() << QString() << locale;
}

void TestBase::eightBitText() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(EightBitEncoding, encoding);
    const EightBitText decoded = DecodeEightBitText(bytes);
    QCOMPARE(decoded.text, text);
    QCOMPARE(decoded.encoding, encoding);
    QCOMPARE(EncodeEightBitText(decoded.text, decoded.encoding), bytes);
    QCOMPARE(EncodeEightBitText(decoded.text, EightBitEncoding::Locale), text.toUtf8());
}

// Any line of bytes comes back as it was, and a character the code page lacks is written in the
// locale's encoding rather than as a replacement.
void TestBase::windows1252KeepsEveryByte() {
    QByteArray all;
    for (int byte = 1; byte < 256; ++byte)
        all.append(char(byte));
    const EightBitText decoded = DecodeEightBitText(all);
    QCOMPARE(decoded.encoding, EightBitEncoding::Windows1252);
    QVERIFY(!decoded.text.contains(QChar::ReplacementCharacter));
    QCOMPARE(EncodeEightBitText(decoded.text, decoded.encoding), all);
    QCOMPARE(EncodeEightBitText(u"Caf\u00e9 \u65e5"_qs, EightBitEncoding::Windows1252),
             QByteArray("Caf\xc3\xa9 \xe6\x97\xa5"));
}

QTEST_GUILESS_MAIN(TestBase)
#include "tst_base.moc"
