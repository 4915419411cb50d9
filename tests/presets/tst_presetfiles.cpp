// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/presetfile.h"
#include "presets/presetlists.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace orvo;

namespace {

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class TestPresetFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void read_data();
    void read();
    void write_data();
    void write();
    void lineFeedsSurviveARoundTrip();
    void windows1252SurvivesARoundTrip();
    void failedWriteKeepsTheOldFile();
    void writeIntoMissingFolderFails();
    void genresNotice_data();
    void genresNotice();
};

void TestPresetFiles::read_data() {
    // A null array in this column means no file is written at all, while QByteArray("") still
    // creates a file of 0 bytes, so the first two rows test different cases that both report
    // nothing found.
    QTest::addColumn<QByteArray>("content"); // null: no file at all
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("found");
    const QByteArray nul(1, '\0');
    QTest::newRow("missing file") << QByteArray() << QStringList() << false;
    QTest::newRow("0 bytes") << QByteArray("") << QStringList() << false;
    // Only CR LF ends a line, and lines that are empty or hold only spaces are dropped: this input
    // gives the lines "a", "", "   ", "b", and only "a" and "b" are kept.
    QTest::newRow("blank and empty lines skipped")
        << QByteArray("a\r\n\r\n   \r\nb\r\n") << QStringList{"a", "b"} << true;
    QTest::newRow("blanks around an entry kept")
        << QByteArray("  x  \r\n") << QStringList{"  x  "} << true;
    // Without any CR LF, the whole content is one last line, so the LFs, the final one included,
    // stay inside the single entry.
    QTest::newRow("LF-only lines are one entry")
        << QByteArray("a\nb\n") << QStringList{"a\nb\n"} << true;
    QTest::newRow("lone CR stays inside") << QByteArray("a\rb\r\n") << QStringList{"a\rb"} << true;
    QTest::newRow("last line without CR LF")
        << QByteArray("a\r\nb") << QStringList{"a", "b"} << true;
    // Split at each CR LF, this input gives "", " ", a NUL, "\n" and "\r \r", and all of them are
    // dropped as blank; the file is not empty, so found is still true. A tab line is kept, as the
    // next row shows.
    QTest::newRow("only control characters")
        << QByteArray("\r\n \r\n") + nul + "\r\n\n\r\n\r \r\r\n"
        << QStringList() << true;
    QTest::newRow("tab line is an entry") << QByteArray("\t\r\n") << QStringList{"\t"} << true;
    QTest::newRow("duplicates kept") << QByteArray("a\r\na\r\n") << QStringList{"a", "a"} << true;
    QTest::newRow("locale encoding")
        << QString("Größe %a\r\n").toLocal8Bit() << QStringList{QString("Größe %a")} << true;
    QTest::newRow("a line from Windows, not valid UTF-8")
        << QByteArray("T - A (\x80 \xe9)\r\n") << QStringList{QString("T - A (€ é)")} << true;
    // Decoding is chosen line by line: the first line is not valid UTF-8 and the second is, yet
    // both must come back as the same text.
    QTest::newRow("each line in its own encoding")
        << QByteArray("Caf\xe9\r\nCaf\xc3\xa9\r\n") << QStringList{"Café", "Café"} << true;
}

void TestPresetFiles::read() {
    QFETCH(QByteArray, content);
    QFETCH(QStringList, entries);
    QFETCH(bool, found);
    QTemporaryDir dir;
    const QString path = dir.filePath("Schemes.cfg");
    // A null content leaves the path without a file, so ReadPresetEntries sees a missing file.
    if (!content.isNull())
        WriteBytes(path, content);
    // The list starts with one entry, so the comparison below shows that read entries are appended
    // after it and that nothing is cleared, even when the file is missing.
    QStringList read{"kept"};
    QCOMPARE(ReadPresetEntries(path, &read), found);
    QCOMPARE(read, QStringList{"kept"} + entries); // appended, never replaced
}

void TestPresetFiles::write_data() {
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QByteArray>("bytes");
    // An empty list still produces a file, of 0 bytes, and not a missing one.
    QTest::newRow("no entries give 0 bytes") << QStringList() << QByteArray("");
    // Empty entries are written as a bare CR LF, even though reading the file back drops them.
    QTest::newRow("every entry with CR LF, empty ones too")
        << QStringList{"a", "", "  b  "} << QByteArray("a\r\n\r\n  b  \r\n");
    QTest::newRow("locale encoding") << QStringList{QString("é")} << QString("é\r\n").toLocal8Bit();
}

void TestPresetFiles::write() {
    QFETCH(QStringList, entries);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString existing = dir.filePath("TagOtherOpts.cfg");
    // The old content is longer than any expected output, so leftover bytes from an incomplete
    // truncation would make the exact comparison fail.
    WriteBytes(existing, "an older and much longer list\r\nwith two entries\r\n");
    const QString created = dir.filePath("PlayOtherOpts.cfg");
    QString error;
    QVERIFY(WritePresetEntries(existing, entries, &error));
    QVERIFY(WritePresetEntries(created, entries, &error));
    QCOMPARE(ReadBytes(existing), bytes);
    QCOMPARE(ReadBytes(created), bytes);
    // Hidden files are counted too, so any temporary or backup file left beside the two lists
    // makes this count differ from 2.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void TestPresetFiles::lineFeedsSurviveARoundTrip() {
    QTemporaryDir dir;
    const QString path = dir.filePath("RenOtherOpts.cfg");
    WriteBytes(path, "--a\n--b\n");
    QStringList entries;
    QVERIFY(ReadPresetEntries(path, &entries));
    // The error pointer is left out here, so WritePresetEntries must also work without one.
    QVERIFY(WritePresetEntries(path, entries));
    // Reading gives the one entry "--a\n--b\n", because LF alone never splits a line; writing then
    // adds CR LF after it.
    QCOMPARE(ReadBytes(path), QByteArray("--a\n--b\n\r\n"));
}

// A list from Windows comes back as the same characters in the locale's encoding, never with
// replacement characters.
void TestPresetFiles::windows1252SurvivesARoundTrip() {
    QTemporaryDir dir;
    const QString path = dir.filePath("OldNameSchemes.cfg");
    WriteBytes(path, "A - T\xedtulo\r\nN. T\r\n");
    QStringList entries;
    QVERIFY(ReadPresetEntries(path, &entries));
    QVERIFY(WritePresetEntries(path, entries));
    // The expected bytes are UTF-8 while the writer uses the locale's 8-bit encoding, so this
    // check assumes a UTF-8 locale.
    QCOMPARE(ReadBytes(path), QByteArray("A - T\xc3\xadtulo\r\nN. T\r\n"));
}

// A file size limit makes the write fail half-way, as a full disk would.
void TestPresetFiles::failedWriteKeepsTheOldFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("Schemes.cfg");
    const QByteArray old("%a - %t\r\n");
    WriteBytes(path, old);
    rlimit limit{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &limit) == 0);
    // Raising the soft limit to 4096 would fail if the hard limit is below it, so such a system
    // skips the test.
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < 4096)
        QSKIP("the file size limit is already below the test's");
    const rlimit saved = limit;
    limit.rlim_cur = 4096;
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the test
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    QVERIFY(setrlimit(RLIMIT_FSIZE, &limit) == 0);
    QString error;
    // 1000 entries of 20 characters plus CR LF come to 22,000 bytes, far past the 4096-byte limit.
    const bool ok = WritePresetEntries(path, QStringList(1000, QString(20, 'x')), &error);
    // The limit and the handler are restored before any check, because a failing QVERIFY returns
    // at once and would leave them in place for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    QVERIFY(!ok);
    QVERIFY(!error.isEmpty());
    QCOMPARE(ReadBytes(path), old);
    // Only the original file may remain, so a temporary file from the failed write must have been
    // removed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Schemes.cfg"});
}

void TestPresetFiles::writeIntoMissingFolderFails() {
    QTemporaryDir dir;
    // The folder "gone" is never created, and WritePresetEntries must fail instead of creating it.
    const QString path = dir.filePath("gone/Schemes.cfg");
    QString error;
    QVERIFY(!WritePresetEntries(path, {"a"}, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFile::exists(path));
}

void TestPresetFiles::genresNotice_data() {
    QTest::addColumn<QString>("entry"); // what lies in the folder
    QTest::addColumn<bool>("notice");
    QTest::newRow("no genre file") << "Schemes.cfg" << false;
    QTest::newRow("genre file") << "Genres.cfg" << true;
    // A folder named Genres.cfg does not count, so the notice depends on a regular file and not
    // just on the name.
    QTest::newRow("a folder of that name") << "Genres.cfg/" << false;
}

void TestPresetFiles::genresNotice() {
    QFETCH(QString, entry);
    QFETCH(bool, notice);
    QTemporaryDir dir;
    // A trailing slash in the row marks a folder; chopped(1) removes it before mkdir.
    if (entry.endsWith('/'))
        QVERIFY(QDir(dir.path()).mkdir(entry.chopped(1)));
    else
        WriteBytes(dir.filePath(entry), "Blues\r\n");
    QCOMPARE(ObsoleteGenresFilePresent(dir.path()), notice);
    // A trailing separator on the folder path must give the same answer.
    QCOMPARE(ObsoleteGenresFilePresent(dir.path() + '/'), notice);
}

QTEST_GUILESS_MAIN(TestPresetFiles)
#include "tst_presetfiles.moc"
