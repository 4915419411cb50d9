// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/eightbittext.h"
#include "base/paths.h"
#include "base/tempfolder.h"
#include "base/text.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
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

namespace {

// The mode of a folder as chmod gives it, sticky bit included.
void SetMode(const QString& path, mode_t mode) {
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode) == 0);
}

bool IsPrivate(const QString& folder) {
    struct stat info {};
    return ::lstat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

} // namespace

void TestBase::getTempFolder() {
    QTemporaryDir dir; // private to this user: used as it is
    const QByteArray old = qgetenv("TMPDIR"), oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", dir.path().toLocal8Bit());
    QCOMPARE(GetTempFolder(), dir.path() + '/');
    qputenv("TMPDIR", (dir.path() + '/').toLocal8Bit());
    QCOMPARE(GetTempFolder(), dir.path() + '/');
    // A link to it is resolved: the script is started by a path that holds no link.
    QVERIFY(QFile::link(dir.path(), dir.filePath("link")));
    qputenv("TMPDIR", dir.filePath("link").toLocal8Bit());
    QCOMPARE(GetTempFolder(), dir.path() + '/');

    // A folder that others may write to under the sticky bit, like /tmp, gets a subfolder of
    // our own.
    const QString shared = dir.filePath("shared");
    QVERIFY(QDir().mkdir(shared));
    SetMode(shared, 01777);
    qputenv("TMPDIR", shared.toLocal8Bit());
    const QString own = shared + QStringLiteral("/orvo-frontend-%1/").arg(::getuid());
    QCOMPARE(GetTempFolder(), own);
    QCOMPARE(GetTempFolder(), own);
    QVERIFY(IsPrivate(own));
    QVERIFY(IsJobFolderStillOurs(own));

    // Someone's link in its place is never followed, nor does it stop the jobs: a fresh
    // private folder serves, the same one for every job of this process.
    QVERIFY(QDir(own).removeRecursively());
    QVERIFY(QFile::link(dir.path(), own.chopped(1)));
    const QString fresh = GetTempFolder();
    QVERIFY2(fresh.startsWith(own.chopped(1) + '-') && IsPrivate(fresh), qPrintable(fresh));
    QCOMPARE(GetTempFolder(), fresh);

    // Without the sticky bit others could move even our own subfolder aside, and a folder above
    // that others may write to could be swapped whole: the user's runtime folder serves.
    const QString runtime = dir.filePath("runtime");
    QVERIFY(QDir().mkdir(runtime));
    SetMode(runtime, 0700);
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    SetMode(shared, 0777);
    QCOMPARE(GetTempFolder(), runtime + "/orvo-frontend/");
    QVERIFY(IsPrivate(runtime + "/orvo-frontend"));
    QVERIFY(!IsJobFolderStillOurs(fresh));
    const QString below = shared + "/mine";
    QVERIFY(QDir().mkdir(below));
    SetMode(below, 0700);
    qputenv("TMPDIR", below.toLocal8Bit());
    QCOMPARE(GetTempFolder(), runtime + "/orvo-frontend/");
    QVERIFY(!IsJobFolderStillOurs(below));
    qunsetenv("XDG_RUNTIME_DIR");
    QCOMPARE(GetTempFolder(), QString());

    qputenv("TMPDIR", old);
    if (oldRuntime.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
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
