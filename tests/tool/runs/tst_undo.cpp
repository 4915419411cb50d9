// SPDX-License-Identifier: GPL-3.0-or-later
// Undo across runs: every run that changed files is taken back byte for byte and name for name,
// a file changed since is left alone and named, an undo is undone in turn, and an undo or a tag
// run killed at any call ends, after the next undo, with every file as it was.
#include <QDirIterator>
#include <QTest>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/tool/disk/faultyio.h"
#include "tests/tool/toolfixture.h"
#include "tool/disk/runjournal.h"

using namespace orvotest;

namespace {

using Tree = std::map<QString, QByteArray>;

// Every file and folder below `root`, with the files' bytes.
Tree TreeOf(const QString& root) {
    Tree tree;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = path.mid(root.size() + 1);
        tree[it.fileInfo().isDir() ? rel + "/" : rel] =
            it.fileInfo().isDir() ? QByteArray() : ReadAll(path);
    }
    return tree;
}

QString Differences(const Tree& want, const Tree& got) {
    QStringList lines;
    for (const auto& [name, bytes] : want)
        if (!got.count(name))
            lines << "missing " + name;
        else if (got.at(name) != bytes)
            lines << "differs " + name;
    for (const auto& [name, bytes] : got)
        if (!want.count(name))
            lines << "extra " + name;
    return lines.join("; ");
}

// An MP3 of `frames` times the fixture's frames, so that its tag goes through pieces.
void AddLongMp3(const Scratch& s, const QString& name, int times) {
    const QByteArray frames = ReadAll(FixturePath("tone.mp3"));
    s.write(name, frames.repeated(times));
}

const QStringList kFormats = {"mp3", "flac", "ogg", "mpc", "ape", "wv"};

// Twenty files of every format the tool writes, in two folders.
void AddAlbum(const Scratch& s) {
    for (int i = 0; i < 20; ++i)
        s.add(kFormats[i % kFormats.size()], QString("%1/%2 song.%3")
                                                 .arg(i < 10 ? "cd1" : "cd2")
                                                 .arg(i + 1, 2, 10, QChar('0'))
                                                 .arg(kFormats[i % kFormats.size()]));
}

} // namespace

class TestUndo : public QObject {
    Q_OBJECT

private slots:
    void undoesTagRenameAndPlaylistRuns();
    void undoOfAnUndoDoesTheRunAgain();
    void fileChangedSinceIsLeftAlone();
    void testModeChangesNothing();
    void bigFilesKeepSmallJournals();
    void journalFolderOfOthersIsRefused_data();
    void journalFolderOfOthersIsRefused();
    void lastRunsAreKept();
    void runThatChangedNothingIsNoRun();
    void killedUndoEndsTheSame_data();
    void killedUndoEndsTheSame();
    void killedTagRunIsUndone();
};

// Tag twenty files, rename them into folders, make a playlist over an old one, then undo three
// times: every byte, name and folder as before; a fourth undo finds nothing.
void TestUndo::undoesTagRenameAndPlaylistRuns() {
    const StateHome state;
    const Scratch s;
    AddAlbum(s);
    s.write("All.m3u", "#EXTM3U\nold entry\n");
    const Tree before = TreeOf(s.path());
    RunResult r = Run({"--auto", "--scheme", "N song", "--artist", "Undo Artist", "--album",
                       "Undo Album", "-t", "MOOD=calm", "--ape2", "--recursive", "."});
    QVERIFY2(r.status == 0, r.err.c_str());
    QVERIFY(r.out.ends_with("To undo this run: orvo --undo 1\n"));
    r = Run({"--rentag", "--move", "--scheme", "A/L/N song", "--recursive", "cd1", "cd2"});
    QVERIFY2(r.status == 0, r.err.c_str());
    QVERIFY(QFile::exists(s.path("cd1/Undo Artist/Undo Album/01 song.mp3")));
    r = Run({"--oneplaylist", "--plname", "All", "--recursive", "."});
    QCOMPARE(r.status, 0);
    QVERIFY(ReadAll(s.path("All.m3u")).contains("Undo Artist/Undo Album/"));
    for (int undo = 0; undo < 3; ++undo) {
        r = Run({"--undo"});
        QVERIFY2(r.status == 0, (r.out + r.err).c_str());
    }
    QCOMPARE(Differences(before, TreeOf(s.path())), QString());
    r = Run({"--undo"});
    QCOMPARE(r.status, 1);
    QVERIFY(r.err.find("no run left to undo") != std::string::npos);
    QCOMPARE(state.runs(), 6);
}

// An undo is a run: undoing it writes the tags again, and the listing says what undid what.
void TestUndo::undoOfAnUndoDoesTheRunAgain() {
    const StateHome state;
    const Scratch s;
    const QString a = s.add("flac", "a.flac"), b = s.add("mp3", "b.mp3");
    const Tree before = TreeOf(s.path());
    QCOMPARE(Run({"--title", "Again", "a.flac", "b.mp3"}).status, 0);
    const Tree tagged = TreeOf(s.path());
    QCOMPARE(Run({"--undo"}).status, 0);
    QCOMPARE(Differences(before, TreeOf(s.path())), QString());
    const RunResult redo = Run({"--undo", "2"});
    QVERIFY2(redo.status == 0, redo.err.c_str());
    QCOMPARE(Differences(tagged, TreeOf(s.path())), QString());
    // Run 1 is in effect again, since the undo that took it back was taken back in turn.
    const QStringList history =
        QString::fromStdString(Run({"--history"}).out).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(history.size(), 4);
    QVERIFY(!history[1].contains("undone"));
    QVERIFY(history[2].endsWith("(undone by run 3)"));
    // The redo is in effect again: the next undo takes the tags back once more.
    QCOMPARE(Run({"--undo"}).status, 0);
    QCOMPARE(Differences(before, TreeOf(s.path())), QString());
}

// A file written by another program since the run keeps that program's bytes; the others go
// back, and the undo ends in failure naming the file.
void TestUndo::fileChangedSinceIsLeftAlone() {
    const StateHome state;
    const Scratch s;
    s.add("flac", "kept.flac");
    s.add("ogg", "other.ogg");
    const QByteArray original = ReadAll(s.path("kept.flac"));
    QCOMPARE(Run({"--artist", "Mine", "kept.flac", "other.ogg"}).status, 0);
    QCOMPARE(Run({"--title", "Later", "other.ogg"}).status, 0);
    const QByteArray later = ReadAll(s.path("other.ogg"));
    const RunResult r = Run({"--undo", "1"});
    QCOMPARE(r.status, 1);
    QVERIFY(r.err.find("other.ogg: changed since that run; left as it is") != std::string::npos);
    QCOMPARE(ReadAll(s.path("other.ogg")), later);
    QCOMPARE(ReadAll(s.path("kept.flac")), original);
    // A file as it was before the run counts as undone already.
    const RunResult again = Run({"--undo", "1"});
    QVERIFY(again.out.find("kept.flac: as before that run already") != std::string::npos);
}

void TestUndo::testModeChangesNothing() {
    const StateHome state;
    const Scratch s;
    s.add("mp3", "a.mp3");
    QCOMPARE(Run({"--genre", "Jazz", "a.mp3"}).status, 0);
    const Tree tagged = TreeOf(s.path());
    const RunResult test = Run({"--undo", "--test"});
    QCOMPARE(test.status, 0);
    QVERIFY(test.out.find("a.mp3: would be restored") != std::string::npos);
    QCOMPARE(Differences(tagged, TreeOf(s.path())), QString());
    QCOMPARE(state.runs(), 1);
    QCOMPARE(Run({"--undo"}).status, 0);
    QVERIFY(TagField(s.path("a.mp3"), "GENRE").isEmpty());
}

// The journal of a big file holds its tag, not its audio.
void TestUndo::bigFilesKeepSmallJournals() {
    const StateHome state;
    const Scratch s;
    AddLongMp3(s, "long.mp3", 2300); // 5.9 MB
    const QByteArray before = ReadAll(s.path("long.mp3"));
    QCOMPARE(Run({"--artist", "Big", "--comment", QString(300, 'c'), "long.mp3"}).status, 0);
    const QFileInfo journal(state.journals() + "/run-00000001.journal");
    QVERIFY2(journal.size() < 32 * 1024, qPrintable(QString::number(journal.size())));
    QCOMPARE(Run({"--undo"}).status, 0);
    QCOMPARE(ReadAll(s.path("long.mp3")), before);
}

void TestUndo::journalFolderOfOthersIsRefused_data() {
    QTest::addColumn<mode_t>("mode");
    QTest::addColumn<uid_t>("owner");
    QTest::newRow("open to the group") << mode_t(0770) << ::geteuid();
    QTest::newRow("open to all") << mode_t(0777) << ::geteuid();
    QTest::newRow("another user's") << mode_t(0700) << uid_t(::geteuid() == 0 ? 65534 : 0);
}

// A journal folder that someone else could fill would let them choose what an undo writes: no
// file is changed while the journal would go there.
void TestUndo::journalFolderOfOthersIsRefused() {
    QFETCH(mode_t, mode);
    QFETCH(uid_t, owner);
    const StateHome state;
    const Scratch s;
    s.add("mp3", "a.mp3");
    QVERIFY(QDir().mkpath(state.journals()));
    QCOMPARE(::chmod(state.journals().toLocal8Bit().constData(), mode), 0);
    if (owner != ::geteuid() && ::chown(state.journals().toLocal8Bit().constData(), owner, -1))
        QFAIL("the test cannot give the folder to another user; it runs as root in CI");
    const QByteArray original = ReadAll(s.path("a.mp3"));
    const RunResult r = Run({"--artist", "X", "a.mp3"});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.find("a.mp3: not changed: cannot keep the run's journal in " +
                        state.journals().toStdString()) != std::string::npos,
             r.err.c_str());
    QCOMPARE(ReadAll(s.path("a.mp3")), original);
}

void TestUndo::lastRunsAreKept() {
    const StateHome state;
    const Scratch s;
    s.add("ogg", "a.ogg");
    for (int i = 0; i < int(orvo::kRunsKept) + 3; ++i)
        QCOMPARE(Run({"--title", QString::number(i), "a.ogg"}).status, 0);
    QCOMPARE(state.runs(), int(orvo::kRunsKept));
    QVERIFY(!QFile::exists(state.journals() + "/run-00000003.journal"));
    QVERIFY(QFile::exists(state.journals() + "/run-00000004.journal"));
}

// A run whose every change failed (here its patch set could not be made: a full disk) changed
// nothing: it keeps no journal and offers no undo, and the next undo takes back the run before.
void TestUndo::runThatChangedNothingIsNoRun() {
    const StateHome state;
    const Scratch s;
    s.add("mp3", "a.mp3"), s.add("mp3", "b.mp3");
    const QByteArray before = ReadAll(s.path("a.mp3"));
    QCOMPARE(Run({"--artist", "First", "a.mp3", "b.mp3"}).status, 0);
    const Tree first = TreeOf(s.path());
    RunResult failed;
    {
        FaultyIo io(s.path().toStdString(), s.path("stash").toStdString(), Journal::InOrder);
        io.failCall(DiskCall::MakeUnnamed, 1, ENOSPC);
        const orvo::ScopedDiskIo use(io);
        failed = Run({"--artist", "Second", "a.mp3", "b.mp3"});
    }
    QCOMPARE(failed.status, 1);
    QVERIFY2(failed.out.find("No space left on device") != std::string::npos, failed.out.c_str());
    QVERIFY2(failed.out.find("To undo this run") == std::string::npos, failed.out.c_str());
    QCOMPARE(Differences(first, TreeOf(s.path())), QString());
    QCOMPARE(state.runs(), 1);
    QCOMPARE(Run({"--undo"}).status, 0);
    QCOMPARE(ReadAll(s.path("a.mp3")), before);
}

void TestUndo::killedUndoEndsTheSame_data() {
    QTest::addColumn<QStringList>("run");
    QTest::newRow("tags in memory") << QStringList{"--artist", "K", "a.flac", "b.mp3", "c.ogg"};
    QTest::newRow("renames") << QStringList{"--rename", "N x", "--scheme", "N", "1.mp3", "2.ogg"};
    QTest::newRow("playlist") << QStringList{"--oneplaylist", "--plname", "P", "a.flac", "b.mp3"};
}

namespace {

// Runs `body` in a child process that stops after disk call `step` in the scratch folder's file
// system, as a kill there would stop it; false when `body` ended before that step.
bool StoppedAfter(const Scratch& s, int step, const std::function<void()>& body) {
    const QString stash = s.path("../" + QFileInfo(s.path()).fileName() + "-stash");
    QDir().mkpath(stash);
    const int exit = InChild([&] {
        FaultyIo io(s.path().toStdString(), stash.toStdString(), Journal::InOrder);
        io.stopAfter(step);
        const orvo::ScopedDiskIo use(io);
        body();
        return 0;
    });
    QDir(stash).removeRecursively();
    return exit == kStoppedExit;
}

} // namespace

// The undo stops after each of its calls to the disk in turn, as a kill would stop it; the
// next undo ends with every file as it was before the run.
void TestUndo::killedUndoEndsTheSame() {
    QFETCH(QStringList, run);
    for (int step = 1;; ++step) {
        const StateHome state;
        const Scratch s;
        s.add("flac", "a.flac"), s.add("mp3", "b.mp3"), s.add("ogg", "c.ogg");
        s.add("mp3", "1.mp3"), s.add("ogg", "2.ogg");
        const Tree before = TreeOf(s.path());
        QCOMPARE(Run(run).status, 0);
        const bool stopped = StoppedAfter(s, step, [] { Run({"--undo"}); });
        Run({"--undo"});
        const QString wrong = Differences(before, TreeOf(s.path()));
        QVERIFY2(wrong.isEmpty(), qPrintable(QString("step %1: %2").arg(step).arg(wrong)));
        if (!stopped) { // the undo ended before this step: every step was tried
            QVERIFY2(step > 3, "the undo was never stopped between its disk calls");
            break;
        }
    }
}

// A tag run killed after each of its calls: the next undo leaves every file as it was (what the
// killed run left half done is finished first, then taken back).
void TestUndo::killedTagRunIsUndone() {
    for (int step = 1;; ++step) {
        const StateHome state;
        const Scratch s;
        s.add("flac", "a.flac"), s.add("mp3", "b.mp3");
        AddLongMp3(s, "long.mp3", 500);
        const Tree before = TreeOf(s.path());
        const bool stopped = StoppedAfter(s, step, [] {
            SetInMemoryLimit(64 * 1024);
            Run({"--album", "Killed", "a.flac", "b.mp3", "long.mp3"});
        });
        Run({"--undo"});
        const QString wrong = Differences(before, TreeOf(s.path()));
        QVERIFY2(wrong.isEmpty(), qPrintable(QString("step %1: %2").arg(step).arg(wrong)));
        if (!stopped) {
            QVERIFY2(step > 3, "the run was never stopped between its disk calls");
            break;
        }
    }
}

QObject* MakeUndoTest() {
    return new TestUndo;
}

#include "tst_undo.moc"
