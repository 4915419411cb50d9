// SPDX-License-Identifier: GPL-3.0-or-later
// Writing, reading and removing tags on real files of each format.
#include <QTest>

#include <taglib/apetag.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>

#include <unistd.h>

#include <csignal>

#include "tests/tool/toolfixture.h"
#include "tool/disk/diskio.h"
#include "tool/runs/tagrun.h"

using namespace orvotest;

// Qt test object whose private slots QTest runs as test functions; a slot with a _data twin runs
// once per row that twin adds, taking the row's columns through QFETCH. MakeTaggingTest hands out
// instances.
class TestTagging : public QObject {
    Q_OBJECT

private slots:
    void writesFieldsInEveryFormat_data();
    void writesFieldsInEveryFormat();
    void showsFormatAndFields();
    void reportsFieldsInTheWindowsOrder();
    void mp3VersionAndId3v1KeptInStep();
    void musepackTagKinds();
    void failingFileDoesNotStopOthers();
    void tagsFromNames();
    void nameThatDoesNotFitIsLeftAlone();
    void removesTags();
    void testModeLeavesEveryByte_data();
    void testModeLeavesEveryByte();
    void largeFileIsChangedOnACopy();
    void keepsPermissionsAndLinks();
    void summaryRepeatsFailures_data();
    void summaryRepeatsFailures();
    void signalEndsRunBetweenFiles();
};

// Each row gives the extension of the fixture copy and options put before the file. The mpc row
// needs --ape2, since on Musepack a free field such as Mood fails without it, as musepackTagKinds
// checks.
void TestTagging::writesFieldsInEveryFormat_data() {
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QStringList>("extra");
    QTest::newRow("mp3") << "mp3" << QStringList{};
    QTest::newRow("ogg") << "ogg" << QStringList{};
    QTest::newRow("flac") << "flac" << QStringList{};
    QTest::newRow("mpc") << "mpc" << QStringList{"--ape2"};
    QTest::newRow("wv") << "wv" << QStringList{};
    QTest::newRow("ape") << "ape" << QStringList{};
}

// With --caps every word of a value comes back capitalized: "the artist" reads back as "The
// Artist", "note" as "Note" and "calm" as "Calm". "Rock" and "1999" are unchanged, and the year
// reads back under DATE.
void TestTagging::writesFieldsInEveryFormat() {
    QFETCH(QString, ext);
    QFETCH(QStringList, extra);
    Scratch s;
    const QString f = s.add(ext, "song." + ext);
    QStringList args = {"--artist",  "the artist", "--album", "an album",  "--title",
                        "a title",   "--year",     "1999",    "--genre",   "Rock",
                        "--comment", "note",       "-t",      "Mood=calm", "--caps"};
    // The extra options go in before the file, so the file stays the last argument.
    args << extra << f;
    RunResult r = Run(args);
    QCOMPARE(r.status, 0);
    // QVERIFY2 prints the whole output when the summary line is not found.
    QVERIFY2(r.out.find("1 file: 1 changed, 0 unchanged, 0 failed") != std::string::npos,
             r.out.c_str());
    QCOMPARE(TagField(f, "ARTIST"), QString("The Artist"));
    QCOMPARE(TagField(f, "ALBUM"), QString("An Album"));
    QCOMPARE(TagField(f, "TITLE"), QString("A Title"));
    QCOMPARE(TagField(f, "DATE"), QString("1999"));
    QCOMPARE(TagField(f, "GENRE"), QString("Rock"));
    QCOMPARE(TagField(f, "COMMENT"), QString("Note"));
    QCOMPARE(TagField(f, "MOOD"), QString("Calm"));
    // The same run again finds nothing to do and leaves the bytes alone.
    const QByteArray after = ReadAll(f);
    r = Run(args);
    QVERIFY2(r.out.find("1 file: 0 changed, 1 unchanged") != std::string::npos, r.out.c_str());
    QCOMPARE(ReadAll(f), after);
    // An empty value removes the field.
    QCOMPARE(Run({"--comment", "", "-t", "Mood=", f}).status, 0);
    QCOMPARE(TagField(f, "COMMENT"), QString());
    QCOMPARE(TagField(f, "MOOD"), QString());
    QCOMPARE(TagField(f, "ARTIST"), QString("The Artist"));
}

// Listing a file given with no options prints its format line and then its fields. MOOD keeps
// "calm" in lower case because this run has no --caps.
void TestTagging::showsFormatAndFields() {
    Scratch s;
    const QString f = s.add("ogg", "a.ogg");
    Run({"--artist", "Someone", "-t", "MOOD=calm", f});
    const RunResult r = Run({f});
    QCOMPARE(r.status, 0);
    const QString out = QString::fromStdString(r.out);
    // Only the text around the bitrate is matched, so the check does not depend on the exact
    // kbit/s figure.
    QVERIFY2(out.contains("Ogg Vorbis, 0:00, ") && out.contains(" kbit/s, 8000 Hz, 1 channel"),
             r.out.c_str());
    QVERIFY(out.contains("ARTIST: Someone"));
    QVERIFY(out.contains("MOOD: calm"));
}

// The change report and the tag view both list the fields as the window shows them, then the
// free fields, whatever the order of the options or of the tag's own keys.
void TestTagging::reportsFieldsInTheWindowsOrder() {
    Scratch s;
    const QString f = s.add("ogg", "a.ogg");
    const RunResult r = Run({"-t", "MOOD=calm", "--comment", "c", "--genre", "Rock", "--year",
                             "2001", "--title", "T", "--album", "L", "--artist", "A", f});
    QCOMPARE(r.status, 0);
    QStringList names;
    // Change lines are indented two spaces and hold `: "`. section(':', 0, 0) keeps the text
    // before the first colon, the field's name.
    for (const QString& line : QString::fromStdString(r.out).split('\n'))
        if (line.startsWith("  ") && line.contains(": \"")) // not "Vorbis comment tag added"
            names << line.trimmed().section(':', 0, 0);
    QCOMPARE(names, QStringList({"artist", "album", "title", "year", "genre", "comment", "MOOD"}));
    names.clear();
    // The tag view indents fields four spaces and names them by tag key, so year shows as DATE
    // here.
    for (const QString& line : QString::fromStdString(Run({f}).out).split('\n'))
        if (line.startsWith("    "))
            names << line.trimmed().section(':', 0, 0);
    QCOMPARE(names, QStringList({"ARTIST", "ALBUM", "TITLE", "DATE", "GENRE", "COMMENT", "MOOD"}));
}

// The mp3 starts with an ID3v1 tag alone, written straight through TagLib. One run with --oldtype
// must create an ID3v2.3 tag that carries the old artist and update the ID3v1 title to match.
void TestTagging::mp3VersionAndId3v1KeptInStep() {
    Scratch s;
    const QString f = s.add("mp3", "a.mp3");
    {
        TagLib::MPEG::File mp3(f.toLocal8Bit().constData());
        mp3.ID3v1Tag(true)->setTitle("Old title");
        mp3.ID3v1Tag()->setArtist("Old artist");
        // Saving only ID3v1 means the file has no ID3v2 tag before the run.
        mp3.save(TagLib::MPEG::File::ID3v1);
    }
    QCOMPARE(Run({"--title", "New", "--oldtype", f}).status, 0);
    TagLib::MPEG::File mp3(f.toLocal8Bit().constData());
    QVERIFY(mp3.hasID3v2Tag());
    // With --oldtype the new tag's major version is 3.
    QCOMPARE(mp3.ID3v2Tag()->header()->majorVersion(), 3u);
    QCOMPARE(mp3.ID3v2Tag()->title(), TagLib::String("New"));
    // The new ID3v2 tag starts with what the ID3v1 tag held.
    QCOMPARE(mp3.ID3v2Tag()->artist(), TagLib::String("Old artist"));
    // The ID3v1 tag gets the new title as well, so both tags agree after the run.
    QCOMPARE(mp3.ID3v1Tag()->title(), TagLib::String("New"));
    // Without --oldtype an ID3v2.3 tag stays ID3v2.3.
    QCOMPARE(Run({"--title", "Newer", f}).status, 0);
    TagLib::MPEG::File again(f.toLocal8Bit().constData());
    QCOMPARE(again.ID3v2Tag()->header()->majorVersion(), 3u);
    QCOMPARE(again.ID3v2Tag()->title(), TagLib::String("Newer"));
}

// A standard field on a Musepack file goes into an ID3v1 tag with no APE tag. A free field without
// --ape2 makes the run fail with status 1, name --ape2 and leave every byte. With --ape2 an APE
// tag is made.
void TestTagging::musepackTagKinds() {
    Scratch s;
    const QString f = s.add("mpc", "a.mpc");
    QCOMPARE(Run({"--artist", "Plain", f}).status, 0);
    {
        TagLib::MPC::File mpc(f.toLocal8Bit().constData());
        QVERIFY(mpc.hasID3v1Tag());
        QVERIFY(!mpc.hasAPETag());
    }
    // Read before the failing run, so the check can show that the refused run wrote nothing.
    const QByteArray before = ReadAll(f);
    const RunResult r = Run({"-t", "Mood=calm", f});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.find("--ape2") != std::string::npos, r.err.c_str());
    QCOMPARE(ReadAll(f), before);
    QCOMPARE(Run({"-t", "Mood=calm", "--ape2", f}).status, 0);
    TagLib::MPC::File mpc(f.toLocal8Bit().constData());
    QVERIFY(mpc.hasAPETag());
    QCOMPARE(mpc.APETag()->artist(), TagLib::String("Plain")); // carried over from ID3v1
    QCOMPARE(TagField(f, "MOOD"), QString("calm"));
}

// Four inputs: a raw AAC file, text named .mp3, a path that does not exist and a good mp3. Any
// failure makes the status 1, yet the good file is still tagged. stderr holds exactly one line per
// failure, three here, and the missing path still counts toward "4 files".
void TestTagging::failingFileDoesNotStopOthers() {
    Scratch s;
    const QString aac = s.add("aac", "raw.aac");
    const QString text = s.path("notes.mp3");
    s.write("notes.mp3", "not audio at all");
    const QString good = s.add("mp3", "good.mp3");
    const QByteArray aacBefore = ReadAll(aac);
    const RunResult r = Run({"--artist", "X", aac, text, s.path("gone.mp3"), good});
    QCOMPARE(r.status, 1);
    QCOMPARE(TagField(good, "ARTIST"), QString("X"));
    QCOMPARE(ReadAll(aac), aacBefore);
    const QString err = QString::fromStdString(r.err);
    QCOMPARE(err.count('\n'), 3);
    QVERIFY(err.contains(Shown(aac) + ": raw AAC"));
    QVERIFY(err.contains(Shown(text) + ": not an audio file"));
    QVERIFY(err.contains("gone.mp3: No such file"));
    QVERIFY2(r.out.find("4 files: 1 changed, 0 unchanged, 3 failed") != std::string::npos,
             r.out.c_str());
}

// --auto finds the scheme "N - A - T" in "07 - some band - a song". --Caps capitalizes only the
// first letter, so "some band" becomes "Some band", and the track "07" is stored as "7". --album
// fills a field that the name does not carry.
void TestTagging::tagsFromNames() {
    Scratch s;
    const QString detected = s.add("mp3", "07 - some band - a song.mp3");
    const QString custom = s.add("ogg", "cd1_03_Other Song.ogg");
    RunResult r = Run({"--auto", "--Caps", "--album", "Live", detected});
    QCOMPARE(r.status, 0);
    QVERIFY(r.out.find("scheme: \"N - A - T\"") != std::string::npos);
    QCOMPARE(TagField(detected, "ARTIST"), QString("Some band"));
    QCOMPARE(TagField(detected, "TITLE"), QString("A song"));
    QCOMPARE(TagField(detected, "TRACKNUMBER"), QString("7"));
    QCOMPARE(TagField(detected, "ALBUM"), QString("Live"));
    // With the given scheme X_N_T, "cd1_03_Other Song" gives track "03", stored as "3". Only
    // TRACKNUMBER and TITLE are checked.
    r = Run({"--auto", "--scheme", "X_N_T", "--title", "Given", custom});
    QCOMPARE(r.status, 0);
    QCOMPARE(TagField(custom, "TRACKNUMBER"), QString("3"));
    QCOMPARE(TagField(custom, "TITLE"), QString("Given")); // the option wins over the name
}

// "Intro" fits neither the common schemes nor the given "N - T". Each run ends with status 1 and
// its own message, and even the --artist option is not applied, so the bytes stay the same.
void TestTagging::nameThatDoesNotFitIsLeftAlone() {
    Scratch s;
    const QString f = s.add("mp3", "Intro.mp3");
    const QByteArray before = ReadAll(f);
    RunResult r = Run({"--auto", "--artist", "X", f});
    QCOMPARE(r.status, 1);
    QVERIFY(r.err.find("fits none of the common schemes") != std::string::npos);
    r = Run({"--auto", "--scheme", "N - T", f});
    QCOMPARE(r.status, 1);
    QVERIFY(r.err.find("does not fit the scheme \"N - T\"") != std::string::npos);
    QCOMPARE(ReadAll(f), before);
}

// The mp3 gets both ID3v1 and ID3v2 tags. --removeid3v2 takes off the ID3v2 tag only, and --remove
// then takes off the rest and the flac's tag. A further --remove finds nothing and reports the
// file unchanged.
void TestTagging::removesTags() {
    Scratch s;
    const QString mp3 = s.add("mp3", "a.mp3");
    const QString flac = s.add("flac", "b.flac");
    {
        TagLib::MPEG::File f(mp3.toLocal8Bit().constData());
        f.ID3v2Tag(true)->setTitle("two");
        f.ID3v1Tag(true)->setTitle("one");
        f.save(TagLib::MPEG::File::ID3v1 | TagLib::MPEG::File::ID3v2);
    }
    // The flac is tagged first, so --remove has a tag to take off it too.
    Run({"--artist", "X", flac});
    QCOMPARE(Run({"--removeid3v2", mp3}).status, 0);
    {
        TagLib::MPEG::File f(mp3.toLocal8Bit().constData());
        QVERIFY(!f.hasID3v2Tag());
        QVERIFY(f.hasID3v1Tag());
    }
    const RunResult r = Run({"--remove", mp3, flac});
    QCOMPARE(r.status, 0);
    QVERIFY(r.out.find("removed: ID3v1 tag") != std::string::npos);
    TagLib::MPEG::File f(mp3.toLocal8Bit().constData());
    QVERIFY(!f.hasID3v1Tag() && !f.hasID3v2Tag());
    QCOMPARE(TagField(flac, "ARTIST"), QString());
    QVERIFY(Run({"--remove", mp3}).out.find("1 unchanged") != std::string::npos);
}

// Each row is a different kind of run, paired with text that its --test output must contain. The
// auto row relies on the setup run giving both files the title "Song": "02 - band - tune" would
// change the ogg's title to "Tune". The remove row expects the ID3v2.4 tag that the setup run
// wrote to the mp3.
void TestTagging::testModeLeavesEveryByte_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("expected");
    QTest::newRow("fields") << QStringList{"--artist", "X", "-t", "A=b"} << "would change";
    QTest::newRow("auto") << QStringList{"--auto", "--caps"} << "title: \"Song\" -> \"Tune\"";
    QTest::newRow("remove") << QStringList{"--remove"} << "removed: ID3v2.4 tag";
    QTest::newRow("rename") << QStringList{"--rename", "T (N)", "--scheme", "N - A - T"}
                            << "would become";
    QTest::newRow("rename with move")
        << QStringList{"--rentag", "--move", "--scheme", "A/T"} << "would become";
    QTest::newRow("playlist") << QStringList{"--oneplaylist", "--sort", "name"} << "would write";
}

void TestTagging::testModeLeavesEveryByte() {
    QFETCH(QStringList, args);
    QFETCH(QString, expected);
    Scratch s;
    const QString f = s.add("mp3", "01 - band - song.mp3");
    const QString g = s.add("ogg", "02 - band - tune.ogg");
    Run({"--artist", "Band", "--title", "Song", f, g});
    const auto before = s.snapshot();
    // The scratch folder is the only path given, and the snapshot before and after must match. No
    // run kind may change, rename or add any file there, playlists included.
    const RunResult r = Run(args << "--test" << s.path());
    QVERIFY2(r.status == 0, r.err.c_str());
    QVERIFY2(QString::fromStdString(r.out).contains(expected), r.out.c_str());
    QVERIFY(s.snapshot() == before);
}

void TestTagging::largeFileIsChangedOnACopy() {
    Scratch s;
    const QString f = s.add("flac", "big.flac");
    const QByteArray before = ReadAll(f);
    // The limit is set back to 1 MiB (1LL << 20 = 1048576 bytes) before any check runs. A failing
    // QVERIFY returns from the function, so a check placed earlier could leave the limit at zero
    // for the tests that follow.
    orvotest::SetInMemoryLimit(0);
    const RunResult test = Run({"--title", "Large", "--test", f});
    const QByteArray afterTest = ReadAll(f);
    const RunResult r = Run({"--title", "Large", f});
    const QByteArray afterChange = ReadAll(f);
    const QString title = TagField(f, "TITLE");
    const RunResult again = Run({"--title", "Large", f}); // nothing left to change
    const QByteArray afterAgain = ReadAll(f);
    const RunResult removal = Run({"--remove", f});
    orvotest::SetInMemoryLimit(1LL << 20);
    QVERIFY2(test.out.find("title: \"\" -> \"Large\"") != std::string::npos, test.out.c_str());
    QCOMPARE(afterTest, before);
    QCOMPARE(r.status, 0);
    QVERIFY(afterChange != before);
    QCOMPARE(title, QString("Large"));
    QVERIFY2(again.out.find("0 changed, 1 unchanged") != std::string::npos, again.out.c_str());
    QCOMPARE(afterAgain, afterChange);
    QVERIFY2(removal.out.find("removed: Vorbis comment tag") != std::string::npos,
             removal.out.c_str());
    // Only big.flac is left, hidden files included, so the change and the removal leave no other
    // file behind.
    QCOMPARE(QDir(s.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// The file is set to 0640 and tagged through a symlink. The link must stay a link, the target must
// get the title, and the permissions must be kept.
void TestTagging::keepsPermissionsAndLinks() {
    Scratch s;
    const QString f = s.add("mp3", "a.mp3");
    QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    QVERIFY(QFile::link(f, s.path("link.mp3")));
    QCOMPARE(Run({"--title", "Through the link", s.path("link.mp3")}).status, 0);
    QVERIFY(QFileInfo(s.path("link.mp3")).isSymLink());
    QCOMPARE(TagField(f, "TITLE"), QString("Through the link"));
    // Mask 0x7077 keeps Qt's owner, group and other bits and drops the 0x0700 user bits, which
    // describe the current user rather than the file's mode.
    QCOMPARE(QFile::permissions(f) & QFileDevice::Permissions(0x7077),
             QFileDevice::Permissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    // Only the file and the link remain, so the run left no extra file behind.
    QCOMPARE(QDir(s.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
}

// The object is heap-allocated with no parent, so the caller must delete it.
QObject* MakeTaggingTest() {
    return new TestTagging;
}

// Each row gives the number of missing files and how many of them the summary leaves to the "and N
// more" line: 20 are listed in full, so 21 leave 1 and 45 leave 25.
void TestTagging::summaryRepeatsFailures_data() {
    QTest::addColumn<int>("missing");
    QTest::addColumn<int>("more");
    QTest::newRow("one") << 1 << 0;
    QTest::newRow("as many as are repeated") << 20 << 0;
    QTest::newRow("one more") << 21 << 1;
    QTest::newRow("many more") << 45 << 25;
}

// Under the summary line each failed file comes again with its reason, the first 20 of them,
// in the order of the run, then how many more there are.
void TestTagging::summaryRepeatsFailures() {
    QFETCH(int, missing);
    QFETCH(int, more);
    Scratch s;
    QStringList args = {"--artist", "A", s.add("mp3", "good.mp3")};
    for (int i = 0; i < missing; ++i)
        args << s.path(QString("missing %1.mp3").arg(i));
    const RunResult r = Run(args);
    QCOMPARE(r.status, 1);
    // The run's journal, named on its last line, lists every failure.
    const std::string run = r.out.substr(r.out.rfind("orvo --undo ") + 12);
    const std::string history = Run({"--history", QString::fromStdString(run).trimmed()}).out;
    for (int i = 0; i < missing; ++i)
        QVERIFY(history.find(QString("missing %1.mp3: No such").arg(i).toStdString()) !=
                std::string::npos);
    QStringList expected = {
        QString("%1 files: 1 changed, 0 unchanged, %2 failed").arg(missing + 1).arg(missing),
        "failed:"};
    // The first missing - more failures are expected one per line in run order. With 45 missing
    // files that is files 0 to 19.
    for (int i = 0; i < missing - more; ++i)
        expected << "  " + QString("missing %1.mp3").arg(i) + ": No such file or directory";
    if (more > 0)
        expected << QString("  and %1 more, named by 'orvo --history %2'")
                        .arg(more)
                        .arg(QString::fromStdString(run).trimmed());
    const QStringList lines =
        QString::fromStdString(WithoutUndoLine(r.out)).split('\n', Qt::SkipEmptyParts);
    // Only the tail of the output is compared, as many lines as expected holds.
    QCOMPARE(lines.mid(lines.size() - expected.size()), expected);
}

namespace {

// The disk raises SIGINT once the first file has replaced its original, as a Ctrl+C there would.
// Raises SIGINT once the first file is in place: renamed over its old name, or patched in place
// and its patch set removed.
class InterruptAfterFirstFile : public orvo::SystemIo {
public:
    // The real rename runs first and its result is passed on unchanged, so the interrupt comes
    // after a completed call.
    bool rename(int dir, const std::string& from, const std::string& to) override {
        return raiseOnce(SystemIo::rename(dir, from, to));
    }
    // An unlink also counts, because a file patched in place is finished when its patch set is
    // removed.
    bool unlinkAt(int dir, const std::string& name) override {
        return raiseOnce(SystemIo::unlinkAt(dir, name));
    }

private:
    // The raise follows the real call, so the first file is fully in place before SIGINT. raised_
    // makes every later rename or unlink pass through without a signal.
    bool raiseOnce(bool done) {
        if (!raised_) {
            raised_ = true;
            std::raise(SIGINT);
        }
        return done;
    }
    bool raised_ = false;
};

} // namespace

// Ctrl+C ends a run at the next file: the file being written is whole, the others are left as
// they were, and the summary tells what was done.
void TestTagging::signalEndsRunBetweenFiles() {
    Scratch s;
    const QStringList files = {s.add("mp3", "1.mp3"), s.add("mp3", "2.mp3"), s.add("mp3", "3.mp3")};
    const QByteArray untouched = ReadAll(files[1]);
    // The policy value is saved, set to 1 for this run, and restored before the checks, so a
    // failed check cannot leave it changed.
    const size_t batchFiles = TestPolicy().batchFiles;
    TestPolicy().batchFiles = 1;
    // The SIGINT disposition is recorded before the run, to show afterwards that the run put it
    // back.
    struct sigaction before {};
    ::sigaction(SIGINT, nullptr, &before);
    InterruptAfterFirstFile io;
    RunResult r;
    {
        // The scope limits the interrupting disk to this one run. The undo further down uses the
        // normal disk.
        const orvo::ScopedDiskIo use(io);
        r = Run(QStringList{"--artist", "Stopped"} + files);
    }
    TestPolicy().batchFiles = batchFiles;
    QCOMPARE(r.status, 1);
    QCOMPARE(TagField(files[0], "ARTIST"), QString("Stopped"));
    // All three files are copies of the same fixture, so the bytes read from the second file also
    // stand for the third.
    QCOMPARE(ReadAll(files[1]), untouched);
    QCOMPARE(ReadAll(files[2]), untouched);
    QVERIFY2(r.out.find("stopped by a signal: 2 files left as they were\n"
                        "1 file: 1 changed, 0 unchanged, 0 failed\n") != std::string::npos,
             r.out.c_str());
    // The run's handler is gone with it: the process has its own again.
    struct sigaction now {};
    ::sigaction(SIGINT, nullptr, &now);
    QVERIFY(now.sa_handler == before.sa_handler);
    // The second file was staged while the first was written: its copy is gone, and an undo
    // takes back the first file alone (the second reads as it was before that run).
    QCOMPARE(QDir(s.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
    r = Run({"--undo"});
    QVERIFY2(r.status == 0, r.err.c_str());
    QVERIFY2(r.out.find("1.mp3: restored\n") != std::string::npos, r.out.c_str());
    // After the undo the first file matches the fixture bytes again.
    QCOMPARE(ReadAll(files[0]), untouched);
    QCOMPARE(ReadAll(files[1]), untouched);
}

#include "tst_tagging.moc"
