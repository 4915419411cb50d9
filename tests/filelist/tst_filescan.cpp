// SPDX-License-Identifier: GPL-3.0-or-later
#include "filelist/fileaddition.h"
#include "filelist/folderscan.h"
#include "filelist/paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace orvo;

namespace {

// Creates an empty file by opening it for writing; a failed open records the failure with the path
// and returns from this helper only, so the calling test goes on.
void Touch(const QString& path) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
}

// Reduces rows to their display names in order, so a whole result can be compared with a plain
// string list in one QCOMPARE.
QStringList Texts(const QList<FileListItem>& rows) {
    QStringList texts;
    for (const FileListItem& row : rows)
        texts.append(row.text);
    return texts;
}

// Like Texts, but collects each row's folder tag, which the tests expect to end in a separator.
QStringList Tags(const QList<FileListItem>& rows) {
    QStringList tags;
    for (const FileListItem& row : rows)
        tags.append(row.tag);
    return tags;
}

} // namespace

class TestFileScan : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void extractPath_data();
    void extractPath();
    void matchesWildcard_data();
    void matchesWildcard();
    void listFolderFiles_data();
    void listFolderFiles();
    void dropRows();
    void dropRefusesUncarriablePaths();
    void openFileResult();
    void qtNameFilter_data();
    void qtNameFilter();
    void refusedPathsMessage();

private:
    // init() runs before every test function and every data row, so reassigning this pointer
    // deletes the previous scratch folder and its contents.
    std::unique_ptr<QTemporaryDir> tmp_; // a fresh folder for every test function and row
    QString root_;                       // that folder, ending in the separator
};

void TestFileScan::init() {
    tmp_ = std::make_unique<QTemporaryDir>();
    QVERIFY(tmp_->isValid());
    // The trailing '/' lets tests build paths by appending a bare name, as in root_ + "a.mp3".
    root_ = tmp_->path() + '/';
}

void TestFileScan::extractPath_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::newRow("file in folder") << "/music/song.mp3"
                                    << "/music/"
                                    << "song.mp3";
    QTest::newRow("root") << "/song.mp3"
                          << "/"
                          << "song.mp3";
    QTest::newRow("no separator") << "song.mp3"
                                  << ""
                                  << "song.mp3";
    QTest::newRow("ends in separator") << "/music/"
                                       << "/music/"
                                       << "";
#ifndef Q_OS_WIN
    // Only outside Windows is a backslash an ordinary file-name character, so the split must
    // happen at '/' alone.
    QTest::newRow("backslash is part of the name") << "/music/a\\b.mp3"
                                                   << "/music/"
                                                   << "a\\b.mp3";
#endif
}

void TestFileScan::extractPath() {
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QCOMPARE(ExtractFolder(path), folder);
    QCOMPARE(ExtractFileName(path), name);
}

void TestFileScan::matchesWildcard_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("matches");
    QTest::newRow("case does not count") << "SONG.Mp3"
                                         << "*.mp3" << true;
    QTest::newRow("longer extension") << "song.mp3x"
                                      << "*.mp3" << false;
    QTest::newRow("extension inside") << "song.mp3.txt"
                                      << "*.mp3" << false;
    // "*" must give back characters: if it took "a.mp3" only, ".mp3" would still have to match the
    // tail, and the match succeeds.
    QTest::newRow("star backtracks") << "a.mp3.mp3"
                                     << "*.mp3" << true;
    QTest::newRow("plus is literal") << "track.mp+"
                                     << "*.mp+" << true;
    // "?" stands for exactly one character, so the two-letter stem "ab" cannot match.
    QTest::newRow("question mark is one") << "ab.wv"
                                          << "?.wv" << false;
    QTest::newRow("empty pattern") << "a.mp3"
                                   << "" << false;
    // Only letters have a case: these pairs differ in the same bit as a and A do.
    QTest::newRow("brackets are not braces") << "song[1].mp3"
                                             << "song{1}.mp3" << false;
    QTest::newRow("at sign is not backtick") << "a@b.mp3"
                                             << "a`b.mp3" << false;
    // Case folding covers Latin and Cyrillic letters beyond ASCII, not just A to Z.
    QTest::newRow("letters beyond ASCII fold") << QString::fromUtf8("\u00C4RA \u0416.MP3")
                                               << QString::fromUtf8("\u00E4ra \u0436.mp3") << true;
    QTest::newRow("Kelvin sign folds onto k")
        << QString::fromUtf8("\u212Aey.mp3") << "key.*" << true;
    QTest::newRow("long s folds onto s")
        << QString::fromUtf8("\u017Fong.mp3") << "SONG.MP3" << true;
    QTest::newRow("accent counts") << QString::fromUtf8("caf\u00E9.mp3") << "cafe.mp3" << false;
}

void TestFileScan::matchesWildcard() {
    QFETCH(QString, name);
    QFETCH(QString, pattern);
    QFETCH(bool, matches);
    QCOMPARE(MatchesWildcard(name, pattern), matches);
}

void TestFileScan::listFolderFiles_data() {
    QTest::addColumn<QString>("patterns");
    QTest::addColumn<QStringList>("names");
    // Pattern order first, names sorted without regard to case within a pattern; no text file,
    // no "mp+", no folder named like an audio file, no link to a folder.
    QTest::newRow("supported types")
        << QString(kSupportedTypes)
        << QStringList{"b.mp3", "C.MP3", "a.ogg", "d.mpc", ".hidden.flac", "z.FLAC"};
    // Each pattern is applied in its own pass, so a name matching both patterns is listed once per
    // pattern and never de-duplicated.
    QTest::newRow("a name matching two patterns is listed twice")
        << "*.ogg;*.OGG" << QStringList{"a.ogg", "a.ogg"};
    QTest::newRow("nothing matches") << "*.wav" << QStringList{};
}

void TestFileScan::listFolderFiles() {
    QFETCH(QString, patterns);
    QFETCH(QStringList, names);
    for (const char* name :
         {"a.ogg", "z.FLAC", "C.MP3", "b.mp3", "c.txt", "track.mp+", "d.mpc", ".hidden.flac"})
        Touch(root_ + name);
    // The folder named x.mp3, the link to a folder and sub/inner.mp3 must all stay unlisted: only
    // regular files directly in the folder count.
    QVERIFY(QDir(root_).mkdir("x.mp3"));
    QVERIFY(QDir(root_).mkdir("sub"));
    QVERIFY(QFile::link(root_ + "sub", root_ + "linked.mp3"));
    Touch(root_ + "sub/inner.mp3");

    // The same folder with and without a trailing separator must give identical lists.
    QCOMPARE(ListFolderFiles(tmp_->path(), patterns), names);
    QCOMPARE(ListFolderFiles(root_, patterns), names);
    // A folder that does not exist yields an empty list rather than a failure.
    QCOMPARE(ListFolderFiles(root_ + "missing", patterns), QStringList{});
}

void TestFileScan::dropRows() {
    // mkpath creates both album and a folder album/x.mp3 inside it, and that folder must not turn
    // into a row.
    QVERIFY(QDir(root_).mkpath("album/x.mp3"));
    QVERIFY(QDir(root_).mkdir("empty"));
    for (const char* name : {"b.ogg", "a.mp3", "album/a.ogg", "album/B.MP3", "album/c.txt"})
        Touch(root_ + name);

    // Files as they are, whatever their type; a folder scanned; the order of the drag kept.
    const FileAddition addition =
        RowsFromDroppedPaths({root_ + "b.ogg", root_ + "album", root_ + "album/c.txt",
                              root_ + "empty", root_ + "a.mp3"});
    // B.MP3 comes before a.ogg because scanned names follow the order of the patterns, with *.mp3
    // ahead of *.ogg; c.txt appears only because it was dropped directly, and the empty folder
    // adds nothing.
    QCOMPARE(Texts(addition.rows), (QStringList{"b.ogg", "B.MP3", "a.ogg", "c.txt", "a.mp3"}));
    const QString album = root_ + "album/";
    QCOMPARE(Tags(addition.rows), (QStringList{root_, album, album, album, root_}));
    QVERIFY(addition.refused.isEmpty());

    // The separator is added to a folder even when the dropped path ends in one.
    const FileAddition trailing = RowsFromDroppedPaths({album});
    QCOMPARE(Tags(trailing.rows), (QStringList{album + '/', album + '/'}));

    // Dropping the same file twice gives two rows; duplicates are kept.
    const FileAddition twice = RowsFromDroppedPaths({root_ + "a.mp3", root_ + "a.mp3"});
    QCOMPARE(twice.rows.size(), 2);
}

void TestFileScan::dropRefusesUncarriablePaths() {
    QVERIFY(QDir(root_).mkdir("in"));
    QVERIFY(QDir(root_).mkdir("say \"hi\""));
    for (const char* name : {"in/good.mp3", "in/say \"hi\".mp3", "in/two\nlines.mp3",
                             "say \"hi\"/inner.mp3", "other.mp3"})
        Touch(root_ + name);

    // quote".mp3 and cr\r.mp3 were never created, yet they are still refused, so refusal depends
    // on the characters in the path and not on whether the file exists.
    const FileAddition addition =
        RowsFromDroppedPaths({root_ + "in", root_ + "say \"hi\"", root_ + "other.mp3",
                              root_ + "quote\".mp3", root_ + "cr\r.mp3"});
    // Only names free of quotes, line feeds and carriage returns become rows; all others move to
    // the refused list.
    QCOMPARE(Texts(addition.rows), (QStringList{"good.mp3", "other.mp3"}));
    // The folder with a quote is refused once, not scanned file by file.
    QCOMPARE(addition.refused,
             (QStringList{root_ + "in/say \"hi\".mp3", root_ + "in/two\nlines.mp3",
                          root_ + "say \"hi\"", root_ + "quote\".mp3", root_ + "cr\r.mp3"}));
}

void TestFileScan::openFileResult() {
    // An empty path list counts as a cancelled dialog: no count, no folder and no rows.
    const OpenFileResult cancelled = OpenFileResultFromPaths({});
    QVERIFY(cancelled.Cancelled);
    QCOMPARE(cancelled.FileCount, 0);
    QVERIFY(cancelled.Folder.isEmpty());
    QVERIFY(RowsFromChosenFiles(cancelled).rows.isEmpty());

    const OpenFileResult single = OpenFileResultFromPaths({"/music/song.mp3"});
    QVERIFY(!single.Cancelled);
    QCOMPARE(single.Folder, QString("/music/"));
    QCOMPARE(single.FileNames, QStringList{"song.mp3"});
    QCOMPARE(RowsFromChosenFiles(single).rows, (QList<FileListItem>{{"/music/", "song.mp3"}}));

    // The dialog's order is kept; any number of files is taken.
    QStringList paths{"/music/c.mp3", "/music/a.mp3", "/music/b.mp3"};
    // Adding 250 generated names to the 3 fixed ones gives 253, which checks that the number of
    // files is not capped.
    for (int i = 0; i < 250; ++i)
        paths.append(QString("/music/%1.mp3").arg(i));
    const OpenFileResult many = OpenFileResultFromPaths(paths);
    // With several files the folder comes back without a trailing separator, yet the rows below
    // still get "/music/" as their tag.
    QCOMPARE(many.Folder, QString("/music"));
    QCOMPARE(many.FileCount, 253);
    QCOMPARE(many.FileNames.mid(0, 3), (QStringList{"c.mp3", "a.mp3", "b.mp3"}));
    const FileAddition rows = RowsFromChosenFiles(many);
    QCOMPARE(rows.rows.size(), 253);
    QCOMPARE(rows.rows.first(), (FileListItem{"/music/", "c.mp3"}));

    // In the root folder the tag has a single separator.
    const OpenFileResult root = OpenFileResultFromPaths({"/a.mp3", "/b.mp3"});
    // The root "/" is not doubled to "//" when the separator is added.
    QCOMPARE(Tags(RowsFromChosenFiles(root).rows), (QStringList{"/", "/"}));

    // A name typed into a subfolder still gives the full path.
    const OpenFileResult typed = OpenFileResultFromPaths({"/music/a.mp3", "/music/sub/b.mp3"});
    // A chosen name can contain a subfolder relative to Folder, and the row's path() joins tag and
    // name back into the full path.
    QCOMPARE(RowsFromChosenFiles(typed).rows.last().path(), QString("/music/sub/b.mp3"));

    const OpenFileResult quoted = OpenFileResultFromPaths({"/m/ok.mp3", "/m/a\"b.mp3"});
    const FileAddition refused = RowsFromChosenFiles(quoted);
    QCOMPARE(Texts(refused.rows), QStringList{"ok.mp3"});
    QCOMPARE(refused.refused, QStringList{"/m/a\"b.mp3"});
}

void TestFileScan::qtNameFilter_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("filter");
    QTest::newRow("all supported types")
        << 0 << "All supported types (*.mp3 *.ogg *.mpc *.mp+ *.aac *.ape *.wv *.flac)";
    // The description already lists its patterns, and the patterns are still appended in
    // parentheses, separated by spaces.
    QTest::newRow("description with patterns") << 3 << "MPC files (*.mpc, *.mp+) (*.mpc *.mp+)";
    // "*.*" in the description becomes a bare "*" in the pattern part.
    QTest::newRow("all files") << 9 << "All files (*.*) (*)";
}

void TestFileScan::qtNameFilter() {
    QFETCH(int, index);
    QFETCH(QString, filter);
    const QList<FileFilter> filters = AddFilesFilters();
    // Ten filters are expected, with index 0 the combined "all supported types" entry.
    QCOMPARE(filters.size(), 10);
    QCOMPARE(QtNameFilter(filters.at(index)), filter);
}

void TestFileScan::refusedPathsMessage() {
    QStringList paths{"/m/a\"b.mp3", "/m/two\nlines.mp3"};
    const QString two = RefusedPathsMessage(paths);
    QVERIFY(two.contains("\n/m/a\"b.mp3"));
    // In the message a line feed inside a path is shown as the character U+21B5, while the quote
    // is left as it is.
    QVERIFY(two.contains(QString("\n/m/two") + QChar(0x21b5) + "lines.mp3"));
    for (int i = 0; i < 30; ++i)
        paths.append(QString("/m/%1\".mp3").arg(i));
    const QString many = RefusedPathsMessage(paths);
    // 32 paths in total: the 2 fixed ones plus /m/0 to /m/17 make 20 shown, so /m/18 onward is
    // left out.
    QVERIFY(many.contains("/m/17\".mp3"));
    QVERIFY(!many.contains("/m/18\".mp3"));
    // 32 paths minus 20 shown leaves the 12 named in the closing line.
    QVERIFY(many.endsWith("... and 12 more"));
}

// Runs the test object under a core application without a GUI, so no display is needed.
QTEST_GUILESS_MAIN(TestFileScan)
#include "tst_filescan.moc"
