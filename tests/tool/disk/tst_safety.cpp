// SPDX-License-Identifier: GPL-3.0-or-later
// Crash safety: a killed writer and a full disk leave every file whole.
#include <QTest>

#include <QElapsedTimer>
#include <QThread>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/tool/disk/faultyio.h"
#include "tests/tool/toolfixture.h"
#include "tool/disk/diskio.h"

using namespace orvotest;

namespace {

// A folder of copies of the untagged MP3 fixture and a file list naming them.
struct Library {
    Scratch scratch;
    QStringList files;
    QByteArray original = ReadAll(FixturePath("tone.mp3"));

    explicit Library(int count) {
        QByteArray list;
        for (int i = 0; i < count; ++i) {
            files << scratch.add("mp3", QString("music/%1.mp3").arg(i, 4, 10, QChar('0')));
            list += "\"" + files.last().toUtf8() + "\"\r\n";
        }
        scratch.write("Filelist.txt", list + "\r\n");
    }
    QStringList args(const QString& artist) const {
        return {"@" + scratch.path("Filelist.txt"), "--artist", artist};
    }
    // Each file is the old one, or the new one: a whole tag in front of the old bytes.
    int countNew(const QString& artist) const {
        int changed = 0;
        for (const QString& f : files) {
            const QByteArray bytes = ReadAll(f);
            if (bytes == original)
                continue;
            if (!bytes.endsWith(original) || TagField(f, "ARTIST") != artist)
                return -1;
            ++changed;
        }
        return changed;
    }
    QStringList leftovers() const {
        return QDir(scratch.path("music"))
            .entryList({".*.orvo-*", ".orvo-*"}, QDir::Files | QDir::Hidden);
    }
};

// Starts orvo; the caller checks waitForStarted().
QProcess* Start(const QStringList& args, std::function<void()> inChild = {}) {
    auto* p = new QProcess;
    if (inChild)
        p->setChildProcessModifier(inChild);
    p->start(OrvoProgram(), args);
    return p;
}

// Sends `sig` to the started orvo only: a process that never started has no id, and kill(0)
// would hit the test's whole process group.
bool Signal(const QProcess& p, int sig) {
    const pid_t pid = pid_t(p.processId());
    return pid > 0 && ::kill(pid, sig) == 0;
}

// Large MP3 files (changed through pieces) whose new tag fits the room of the old one, so that
// they are patched in place, and the run that changes them.
struct PatchedFiles {
    Scratch scratch;
    QStringList files;
    QByteArray old, now;

    PatchedFiles() {
        QByteArray audio;
        while (audio.size() < 1200000)
            audio += ReadAll(FixturePath("tone.mp3"));
        QDir().mkpath(scratch.path("music"));
        QDir().mkpath(scratch.path("stash"));
        scratch.write("music/model.mp3", audio);
        const QString model = scratch.path("music/model.mp3");
        Run({"--artist", "Old", model});
        old = ReadAll(model);
        Run({"--artist", "New", model});
        now = ReadAll(model);
        QFile::remove(model);
        for (int i = 0; i < 3; ++i) {
            files << scratch.path(QString("music/%1.mp3").arg(i));
            scratch.write(QString("music/%1.mp3").arg(i), old);
        }
    }
    QStringList args() const { return QStringList{"--artist", "New"} + files; }
    void reset() const {
        for (int i = 0; i < files.size(); ++i)
            scratch.write(QString("music/%1.mp3").arg(i), old);
    }
    int count(const QByteArray& bytes) const {
        int n = 0;
        for (const QString& f : files)
            n += ReadAll(f) == bytes;
        return n;
    }
    QStringList hidden() const {
        return QDir(scratch.path("music"))
            .entryList({".*.orvo-*", ".orvo-*"}, QDir::Files | QDir::Hidden);
    }
    FaultyIo io() const {
        return FaultyIo(scratch.path("music").toStdString(), scratch.path("stash").toStdString(),
                        Journal::Unordered);
    }
};

} // namespace

class TestSafety : public QObject {
    Q_OBJECT

private slots:
    void killedWriterLeavesOldOrNew();
    void fullDiskLeavesOriginals();
    void killedInTheMiddleOfAWrite();
    void interruptWaitsForTheBatch();
    void killedWhileWritingInPlace_data();
    void killedWhileWritingInPlace();
};

void TestSafety::killedWriterLeavesOldOrNew() {
    Library lib(1500);
    const QString artist = QString("A long artist name to make every tag grow ").repeated(8);
    std::unique_ptr<QProcess> p(Start(lib.args(artist)));
    QVERIFY(p->waitForStarted());
    // Kill as soon as the first batch is on disk, while later ones are being written.
    QElapsedTimer timer;
    timer.start();
    while (ReadAll(lib.files.first()) == lib.original && timer.elapsed() < 20000)
        QThread::usleep(200);
    QVERIFY(Signal(*p, SIGKILL));
    p->waitForFinished();
    QCOMPARE(p->exitStatus(), QProcess::CrashExit);
    const int changed = lib.countNew(artist);
    QVERIFY2(changed > 0 && changed < lib.files.size(), qPrintable(QString::number(changed)));
    QVERIFY(lib.leftovers().size() <= 2 * 256); // a batch flushing, the next being written
    // A second run finishes the job and removes the copies the killed one left.
    QCOMPARE(Run(lib.args(artist)).status, 0);
    QCOMPARE(lib.countNew(artist), lib.files.size());
    QVERIFY(lib.leftovers().isEmpty());
}

void TestSafety::fullDiskLeavesOriginals() {
    Library lib(3);
    // Files may not grow past their size: the new, larger file cannot be written.
    const rlim_t limit = rlim_t(lib.original.size());
    std::unique_ptr<QProcess> p(Start(lib.args("Someone"), [limit] {
        ::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit rl = {limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &rl);
    }));
    QVERIFY(p->waitForStarted());
    QVERIFY(p->waitForFinished());
    QCOMPARE(p->exitCode(), 1);
    const QString err = QString::fromUtf8(p->readAllStandardError());
    // The batch's patch set is larger than the limit too.
    QCOMPARE(
        err.count("cannot write in the folder " + lib.scratch.path("music") + ": File too large"),
        3);
    QCOMPARE(lib.countNew("Someone"), 0);
    QVERIFY(lib.leftovers().isEmpty());
}

void TestSafety::killedInTheMiddleOfAWrite() {
    Library lib(3);
    const rlim_t limit = rlim_t(lib.original.size());
    // The file size limit kills the writer in the middle of writing its first new file.
    std::unique_ptr<QProcess> p(Start(lib.args("Someone"), [limit] {
        const struct rlimit rl = {limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &rl);
    }));
    QVERIFY(p->waitForStarted());
    QVERIFY(p->waitForFinished());
    QCOMPARE(p->exitStatus(), QProcess::CrashExit);
    QCOMPARE(lib.countNew("Someone"), 0);
}

void TestSafety::interruptWaitsForTheBatch() {
    Library lib(400);
    std::unique_ptr<QProcess> p(Start(lib.args("Someone")));
    QVERIFY(p->waitForStarted());
    QElapsedTimer timer;
    timer.start();
    while (ReadAll(lib.files.first()) == lib.original && timer.elapsed() < 20000)
        QThread::usleep(200);
    QVERIFY(Signal(*p, SIGTERM));
    p->waitForFinished();
    QVERIFY(lib.countNew("Someone") > 0);
    QVERIFY(lib.leftovers().isEmpty()); // the batch under way finished before the signal acted
}

void TestSafety::killedWhileWritingInPlace_data() {
    QTest::addColumn<bool>("begun");
    QTest::newRow("once the patch set is durable") << false;
    QTest::newRow("after the first write in place") << true;
}

// A run killed while it patches files in place: before the first write in place every file is
// still old, after it one is half written; either way the next run in the folder makes every
// file new from the patch files and removes them.
void TestSafety::killedWhileWritingInPlace() {
    QFETCH(bool, begun);
    const PatchedFiles lib;
    QVERIFY(lib.old.size() == lib.now.size() && lib.old != lib.now);
    // Where the run stands after each of its calls to the disk, from a whole run.
    int stop = 0;
    {
        FaultyIo io = lib.io();
        const orvo::ScopedDiskIo use(io);
        QCOMPARE(Run(lib.args()).status, 0);
        const auto& trace = io.trace();
        for (size_t i = 0; i < trace.size() && stop == 0; ++i)
            if (trace[i].first == DiskCall::Write && trace[i].second.ends_with(".mp3") &&
                trace[i].second.find("/.") == std::string::npos)
                stop = begun ? int(i) + 1 : int(i);
    }
    QCOMPARE(lib.count(lib.now), 3);
    QVERIFY(stop > 0);
    lib.reset();
    const int exit = InChild([&] {
        FaultyIo io = lib.io();
        io.stopAfter(stop);
        const orvo::ScopedDiskIo use(io);
        Run(lib.args());
        return 0;
    });
    QCOMPARE(exit, kStoppedExit);
    QCOMPARE(lib.hidden().size(), 1); // the batch's patch set
    QCOMPARE(lib.count(lib.old), begun ? 2 : 3);
    const RunResult next = Run(lib.args());
    QCOMPARE(next.status, 0);
    QCOMPARE(QString::fromStdString(next.out).count("finished writing"), 3);
    QCOMPARE(lib.count(lib.now), 3);
    QVERIFY(lib.hidden().isEmpty());
}

QObject* MakeSafetyTest() {
    return new TestSafety;
}

#include "tst_safety.moc"
