// SPDX-License-Identifier: GPL-3.0-or-later
// Renaming from tags and from old names; collisions never overwrite.
#include <QTest>

#include <climits>
#include <csignal>
#include <sstream>

#include "tests/tool/toolfixture.h"
#include "tool/cli/stopflag.h"
#include "tool/disk/rename.h"
#include "tool/disk/runjournal.h"
#include "tool/runs/renamer.h"

using namespace orvotest;

namespace {

QStringList Names(const Scratch& s) {
    QStringList names;
    // The snapshot pairs each name in the scratch folder with its bytes; only the names are kept,
    // in the snapshot's order.
    for (const auto& [name, bytes] : s.snapshot())
        names << name;
    return names;
}

// Copies of one file, each given its title: "old name=title" each.
QStringList Titled(const Scratch& s, const QStringList& files) {
    QStringList paths;
    for (const QString& spec : files) {
        // The text before the first '=' is the file name and all after it is the title: "a.mp3=b"
        // makes a.mp3 titled "b".
        const QString path = s.add("mp3", spec.section('=', 0, 0));
        Run({"--title", spec.section('=', 1), path});
        paths << path;
    }
    return paths;
}

} // namespace

class TestRenaming : public QObject {
    Q_OBJECT

private slots:
    void renames_data();
    void renames();
    void neverOverwrites();
    void testModeForeseesCollisions();
    void clashesRenameNothing_data();
    void clashesRenameNothing();
    void chainsAndCycles_data();
    void chainsAndCycles();
    void stoppedRunRenamesNothing();
    void movesIntoSubfolders();
    void oldSchemeReadsTheFoldersOfRelativePaths();
    void renameNoReplaceRefusesExistingName();
};

void TestRenaming::renames_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("title"); // the file's title tag
    QTest::addColumn<QString>("oldName");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("scheme"); // the one detected, which the report names
    // The track, set to 3 in renames, gives "03". The '/' in the title becomes '_' in the new
    // name.
    QTest::newRow("from tags") << QStringList{"--rentag", "--scheme", "N. A - T"} << "AC/DC song"
                               << "track.mp3"
                               << "03. Some Band - AC_DC song.mp3"
                               << "";
    // --Caps gives a capital to the first letter only and lowers the rest: "Ac_dc song".
    QTest::newRow("from tags, caps")
        << QStringList{"--rentag", "--scheme", "T", "--Caps"} << "AC/DC song"
        << "track.mp3"
        << "Ac_dc song.mp3"
        << "";
    // The scheme's own text is the user's choice and stays; only the values are made to fit.
    QTest::newRow("characters FAT and NTFS refuse")
        << QStringList{"--rentag", "--scheme", "A: T"} << "Why? \"Now\" <a|b*c\\d>"
        << "track.mp3"
        << "Some Band: Why_ _Now_ _a_b_c_d_.mp3"
        << "";
    // The old name is read by N_A_T as N=5, A=band, T=tune, so "A - T (N)" gives "band - tune
    // (05)". The extension keeps its own case.
    QTest::newRow("old name by scheme")
        << QStringList{"--rename", "A - T (N)", "--scheme", "N_A_T"} << "AC/DC song"
        << "5_band_tune.MP3"
        << "band - tune (05).MP3"
        << "";
    // The detected N - A - T reads "01", "band" and "my tune". Unlike --Caps, --caps capitalises
    // each word: "My Tune".
    QTest::newRow("old name detected")
        << QStringList{"--autoscheme", "--rename", "N - T", "--caps"} << "AC/DC song"
        << "01 - band - my tune.mp3"
        << "01 - My Tune.mp3"
        << "N - A - T";
    // With no separator between "04" and the artist, the detected scheme is N A - T.
    QTest::newRow("old name detected, track before the artist")
        << QStringList{"--autoscheme", "--rename", "A - T"} << "AC/DC song"
        << "04 the night owls - city lights.mp3"
        << "the night owls - city lights.mp3"
        << "N A - T";
    // The title already gives the current name, so nothing moves and no scheme line is printed.
    QTest::newRow("same name is unchanged")
        << QStringList{"--rentag", "--scheme", "T"} << "AC/DC song"
        << "AC_DC song.mp3"
        << "AC_DC song.mp3"
        << "";
}

void TestRenaming::renames() {
    QFETCH(QStringList, args);
    QFETCH(QString, title);
    QFETCH(QString, oldName);
    QFETCH(QString, newName);
    QFETCH(QString, scheme);
    Scratch s;
    const QString f = s.add("mp3", oldName);
    Run({"--artist", "Some Band", "--title", title, f});
    SetTrack(f, 3);
    // The bytes are taken after tagging, so the rename must move the file without touching its
    // content.
    const QByteArray bytes = ReadAll(f);
    const RunResult r = Run(args << f);
    QVERIFY2(r.status == 0, r.err.c_str());
    QCOMPARE(Names(s), QStringList{newName});
    QCOMPARE(ReadAll(s.path(newName)), bytes);
    const std::string note = "\n  scheme: \"" + scheme.toStdString() + "\"\n";
    // A scheme line appears in the report only when one was detected, and then it must name it
    // exactly.
    QCOMPARE(r.out.find("\n  scheme: ") != std::string::npos, !scheme.isEmpty());
    QVERIFY2(scheme.isEmpty() || r.out.find(note) != std::string::npos, r.out.c_str());
}

void TestRenaming::neverOverwrites() {
    Scratch s;
    const QString a = s.add("mp3", "01 - x - Same.mp3");
    const QString b = s.add("ogg", "02 - y - Same.ogg");
    const QString c = s.add("mp3", "03 - z - Same.mp3");
    s.write("Same.mp3", "precious");
    s.write("Same.ogg.keep", "");
    const auto before = s.snapshot();
    // The title read from the old names is "Same" for all three, so a and c both want Same.mp3,
    // which is also taken by "precious"; b wants the free Same.ogg.
    const RunResult r = Run({"--autoscheme", "--rename", "T", a, b, c});
    QCOMPARE(r.status, 1);
    // The run clashes, so nothing moves: not even b, whose new name is free.
    QVERIFY(s.snapshot() == before);
    const QString err = QString::fromStdString(r.err);
    // The clash line is expected exactly twice in the errors.
    QCOMPARE(err.count(Shown(a) + " and " + Shown(c) + " would both become Same.mp3"), 2);
    QVERIFY(r.out.find("nothing renamed: 2 of the new names clash") != std::string::npos);
    // b is counted as unchanged; a and c are the two that failed.
    QVERIFY(r.out.find("3 files: 0 changed, 1 unchanged, 2 failed") != std::string::npos);
}

void TestRenaming::testModeForeseesCollisions() {
    Scratch s;
    s.write("Taken.mp3", "precious");
    // 01 becomes Taken.mp3, which exists; 02 and 03 both become New.mp3; 04's Free.mp3 is free but
    // still not taken, since the run clashes.
    const QStringList files = {s.add("mp3", "01 - Taken.mp3"), s.add("mp3", "02 - New.mp3"),
                               s.add("mp3", "03 - New.mp3"), s.add("mp3", "04 - Free.mp3")};
    const QStringList args = QStringList{"--rename", "T", "--scheme", "N - T"} + files;
    const auto before = s.snapshot();
    const RunResult test = Run(QStringList{"--test"} + args);
    QVERIFY(s.snapshot() == before);
    const RunResult real = Run(args);
    // The test run foresees exactly the clashes of the real one: 01 with Taken, 02 with 03.
    QCOMPARE(test.err, real.err);
    QCOMPARE(QString::fromStdString(real.err).count("already exists"), 1);
    QCOMPARE(QString::fromStdString(real.err).count("would both become"), 2);
    QVERIFY(test.out.find("nothing would be renamed") != std::string::npos);
    QVERIFY(s.snapshot() == before);
}

void TestRenaming::clashesRenameNothing_data() {
    QTest::addColumn<QStringList>("files");  // "old name=title", renamed to "title.mp3"
    QTest::addColumn<QStringList>("others"); // files in the folder that the run does not rename
    QTest::addColumn<QString>("clash");
    const QString longTitle(NAME_MAX, 'x');
    QTest::newRow("two files, one name")
        << QStringList{"a.mp3=X", "b.mp3=X", "c.mp3=Y"} << QStringList{}
        << "a.mp3 and b.mp3 would both become X.mp3";
    QTest::newRow("three files, one name")
        << QStringList{"a.mp3=X", "b.mp3=X", "c.mp3=X", "d.mp3=Y"} << QStringList{}
        << "a.mp3, b.mp3 and c.mp3 would all become X.mp3";
    QTest::newRow("a name another file has")
        << QStringList{"a.mp3=X", "c.mp3=Y"} << QStringList{"X.mp3"}
        << "a.mp3: not renamed: X.mp3 already exists";
    // b.mp3 titled "b" keeps its name, so a's new name b.mp3 clashes with a file that stays
    // instead of joining a chain.
    QTest::newRow("the name of a file of the run that stays")
        << QStringList{"a.mp3=b", "b.mp3=b", "c.mp3=Y"} << QStringList{}
        << "a.mp3: not renamed: b.mp3 already exists";
    // NAME_MAX 'x' characters plus ".mp3" go past the 255 bytes the message names.
    QTest::newRow("a name too long")
        << QStringList{"a.mp3=" + longTitle, "c.mp3=Y"} << QStringList{}
        << "a.mp3: not renamed: the new name is longer than 255 "
           "bytes: " +
               longTitle + ".mp3";
}

// Any clash among the new names: the folder stays as it was, byte for byte, and every clash
// is named with the files it comes from, in a test run as in a real one.
void TestRenaming::clashesRenameNothing() {
    QFETCH(QStringList, files);
    QFETCH(QStringList, others);
    QFETCH(QString, clash);
    Scratch s;
    const QStringList paths = Titled(s, files);
    for (const QString& other : others)
        s.write(other, "another file");
    const auto before = s.snapshot();
    const QStringList args = QStringList{"--rentag", "--scheme", "T"} + paths;
    // The test run goes first and the real run second; the snapshot is compared after both, so
    // neither may move a file.
    const RunResult test = Run(QStringList{"--test"} + args);
    const RunResult real = Run(args);
    QCOMPARE(s.snapshot(), before);
    QCOMPARE(real.status, 1);
    QCOMPARE(test.err, real.err);
    QVERIFY2(QString::fromStdString(real.err).contains(clash), real.err.c_str());
    QVERIFY2(real.out.find("nothing renamed: ") != std::string::npos, real.out.c_str());
}

void TestRenaming::chainsAndCycles_data() {
    QTest::addColumn<QStringList>("files"); // "old name=title"; each becomes "title.mp3"
    QTest::newRow("swap") << QStringList{"a.mp3=b", "b.mp3=a"};
    QTest::newRow("chain") << QStringList{"01.mp3=02", "02.mp3=03"};
    QTest::newRow("chain, given last first") << QStringList{"02.mp3=03", "01.mp3=02"};
    QTest::newRow("cycle of three") << QStringList{"a.mp3=b", "b.mp3=c", "c.mp3=a"};
    // song.mp3 to Song.mp3 differs only in case.
    QTest::newRow("case alone") << QStringList{"song.mp3=Song", "x.mp3=y"};
}

// Renames within the run that take each other's names all happen, each file's bytes under
// its new name, and no hidden file is left.
void TestRenaming::chainsAndCycles() {
    QFETCH(QStringList, files);
    Scratch s;
    const QStringList paths = Titled(s, files);
    const auto before = s.snapshot();
    const RunResult r = Run(QStringList{"--rentag", "--scheme", "T"} + paths);
    QVERIFY2(r.status == 0, r.err.c_str());
    std::map<QString, QByteArray> expected;
    for (const QString& spec : files)
        expected[spec.section('=', 1) + ".mp3"] = before.at(spec.section('=', 0, 0));
    QCOMPARE(s.snapshot(), expected);
    // For example, two files give "2 files: 2 changed".
    QVERIFY(r.out.find(QString("%1 files: %1 changed").arg(files.size()).toStdString()) !=
            std::string::npos);
}

// A signal before the run has made every new name: no file moves, and the run says so.
void TestRenaming::stoppedRunRenamesNothing() {
    Scratch s;
    std::vector<std::string> files;
    for (const QString& path : Titled(s, {"a.mp3=X", "b.mp3=Y"}))
        files.push_back(path.toStdString());
    const auto before = s.snapshot();
    orvo::Options o;
    o.mode = orvo::Mode::Rename;
    o.renameSource = orvo::RenameSource::Tags;
    o.newScheme = "T";
    std::ostringstream out, err;
    orvo::Console console(out, err);
    {
        // StopOnSignals is built before the raise; without it SIGINT's default action would end
        // the test process itself.
        const orvo::StopOnSignals stop;
        std::raise(SIGINT);
        orvo::RunJournal journal("rename", {});
        // RenameFiles runs in this process, so the signal raised above is already pending when it
        // starts.
        orvo::RenameFiles(files, o, console, journal);
    }
    QCOMPARE(s.snapshot(), before);
    QVERIFY2(out.str().find("nothing renamed: the run was stopped\n"
                            "stopped by a signal: 2 files left as they were\n") !=
                 std::string::npos,
             out.str().c_str());
}

void TestRenaming::movesIntoSubfolders() {
    Scratch s;
    const QString f = s.add("flac", "x.flac");
    Run({"--artist", "AC/DC", "--album", "..", "--title", "T", f});
    // "A\\L/T" is A\L/T at run time. AC/DC becomes AC_DC and ".." becomes "__", so each separator
    // makes a folder: AC_DC/__/T.flac.
    RunResult r = Run({"--rentag", "--move", "--scheme", "A\\L/T", f});
    QVERIFY2(r.status == 0, r.err.c_str());
    QVERIFY(QFile::exists(s.path("AC_DC/__/T.flac")));
    // A second file with the same tags finds its place taken and stays where it is.
    const QString g = s.add("flac", "y.flac");
    Run({"--artist", "AC/DC", "--album", "..", "--title", "T", g});
    // With '/' in place of '\' the scheme reaches the same AC_DC/__/T.flac, which is taken, so the
    // run returns 1 and g stays.
    r = Run({"--rentag", "--move", "--scheme", "A/L/T", g});
    QCOMPARE(r.status, 1);
    QVERIFY(QFile::exists(g));
}

// Run inside the album folder: "./01 - Song" and "02 - Tune" still lie in the folder Band.
void TestRenaming::oldSchemeReadsTheFoldersOfRelativePaths() {
    Scratch s;
    s.add("mp3", "Band/01 - Song.mp3");
    s.add("mp3", "Band/02 - Tune.mp3");
    QDir::setCurrent(s.path("Band"));
    // The A in the new name is read from the folder "Band", which both relative paths lie in,
    // whether given with "./" or without.
    const RunResult r =
        Run({"--rename", "A - T", "--scheme", "A/N - T", "./01 - Song.mp3", "02 - Tune.mp3"});
    QVERIFY2(r.status == 0, r.err.c_str());
    QCOMPARE(QDir(s.path("Band")).entryList(QDir::Files),
             (QStringList{"Band - Song.mp3", "Band - Tune.mp3"}));
}

void TestRenaming::renameNoReplaceRefusesExistingName() {
    Scratch s;
    s.write("a", "A");
    s.write("b", "B");
    int err = 0;
    // The target exists: the call returns false, sets err to EEXIST and leaves b's content as it
    // was.
    QVERIFY(!orvo::RenameNoReplace(s.path("a").toStdString(), s.path("b").toStdString(), err));
    QCOMPARE(err, EEXIST);
    QCOMPARE(ReadAll(s.path("b")), QByteArray("B"));
    // c is free, so a moves there with its content.
    QVERIFY(orvo::RenameNoReplace(s.path("a").toStdString(), s.path("c").toStdString(), err));
    QCOMPARE(ReadAll(s.path("c")), QByteArray("A"));
}

// Each call builds a fresh TestRenaming on the heap and hands the pointer to the caller.
QObject* MakeRenamingTest() {
    return new TestRenaming;
}

#include "tst_renaming.moc"
