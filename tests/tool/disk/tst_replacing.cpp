// SPDX-License-Identifier: GPL-3.0-or-later
// The replacer against what others do while it works: a file appended to or replaced between
// reading and replacing, a folder swapped for a link, a second run cleaning up beside the first;
// and the shape of what it writes: holes kept, room reserved before the first byte.
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/tool/disk/diskfixture.h"
#include "tests/tool/disk/faultyio.h"
#include "tests/tool/toolfixture.h"
#include "tool/base/fileio.h"
#include "tool/disk/hiddennames.h"
#include "tool/disk/messages.h"
#include "tool/disk/recovery.h"
#include "tool/disk/replacer.h"

using namespace orvotest;
using orvo::ContentRun;
using orvo::NewContents;
using orvo::Status;

namespace {

// How the new contents are given, and so how they are written.
enum class Way { ReplaceInMemory, ReplaceFromRuns, RedoInPlace, PatchInPlace };

QStringList HiddenIn(const std::string& folder) {
    QStringList hidden;
    for (const QString& name :
         QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (orvo::ParseHiddenName(name.toStdString()))
            hidden << name;
    return hidden;
}

// One file of `old` bytes in music/, and its new contents given the way `way` asks: a new head
// in front of the old bytes, or in place of the old head.
struct OneFile {
    Scratch scratch;
    std::string folder, path, old, head, now;
    Way way;

    explicit OneFile(Way w) : way(w) {
        QDir().mkpath(scratch.path("music"));
        folder = scratch.path("music").toStdString();
        path = folder + "/song.mp3";
        old = Noise(40000, 1);
        head = Noise(300, 2);
        now = way == Way::PatchInPlace ? head + old.substr(head.size()) : head + old;
        WriteFile(path, old);
        if (way == Way::RedoInPlace) // a second name: a rename would change the file
            ::link(path.c_str(), (folder + "/also.mp3").c_str());
    }
    NewContents contents(int fd) const {
        const orvo::OriginalFile original = orvo::OriginalFile::Of(fd);
        if (way == Way::ReplaceInMemory)
            return NewContents::Whole(BytesOf(now), orvo::OriginalFile{-1, original.identity, {}});
        std::vector<ContentRun> runs{ContentRun::OfBytes(BytesOf(head))};
        if (way == Way::PatchInPlace)
            runs.push_back(ContentRun::OfOriginal(head.size(), old.size() - head.size()));
        else
            runs.push_back(ContentRun::OfOriginal(0, old.size()));
        return NewContents::FromOriginal(original, std::move(runs));
    }
    // Reads the file, stages its new contents, lets `between` act, commits.
    Status write(const std::function<void()>& between = {}) const {
        orvo::FileReplacer replacer;
        replacer.prepareFolder(folder);
        const orvo::Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        Status status = replacer.stage(path, contents(fd.get()));
        if (!status.ok())
            return status;
        if (between)
            between();
        return replacer.commit().front();
    }
};

// Where a batch's flush cannot begin: the replacer is left by an exception.
class FlushCannotBegin : public FaultyIo {
public:
    using FaultyIo::FaultyIo;
    std::future<void> aside(std::function<void()>) override {
        throw std::runtime_error("no flush");
    }
};

void AddWays() {
    QTest::addColumn<Way>("way");
    QTest::newRow("replaced, from memory") << Way::ReplaceInMemory;
    QTest::newRow("replaced, from runs") << Way::ReplaceFromRuns;
    QTest::newRow("written over in place") << Way::RedoInPlace;
    QTest::newRow("patched in place") << Way::PatchInPlace;
}

} // namespace

class TestReplacing : public QObject {
    Q_OBJECT

private slots:
    void appendedWhileBeingWritten_data() { AddWays(); }
    void appendedWhileBeingWritten();
    void replacedWhileBeingWritten_data() { AddWays(); }
    void replacedWhileBeingWritten();
    void folderSwappedForALink_data() { AddWays(); }
    void folderSwappedForALink();
    void secondRunLeavesFreshFilesAlone_data() { AddWays(); }
    void secondRunLeavesFreshFilesAlone();
    void namedAtOnceWithoutUnnamedFiles_data() { AddWays(); }
    void namedAtOnceWithoutUnnamedFiles();
    void flushThatCannotBeginLeavesTheFile_data() { AddWays(); }
    void flushThatCannotBeginLeavesTheFile();
    void fullDiskStopsPatchBeforeItsFirstByte();
    void copyKeepsHoles();
};

// Bytes added between reading and replacing are not lost: the file is left as it is then.
void TestReplacing::appendedWhileBeingWritten() {
    QFETCH(Way, way);
    const OneFile f(way);
    const std::string added = "bytes another program added";
    const Status status = f.write([&] { WriteFile(f.path, added, f.old.size()); });
    QCOMPARE(status.failure, orvo::Failure::ChangedWhileWritten);
    QCOMPARE(orvo::MessageOf(status), std::string("changed while being written; left as it is"));
    QCOMPARE(ReadFile(f.path), f.old + added);
    QCOMPARE(HiddenIn(f.folder), QStringList());
}

// Another file renamed to the name meanwhile is not written, and is not replaced.
void TestReplacing::replacedWhileBeingWritten() {
    QFETCH(Way, way);
    const OneFile f(way);
    const std::string other = Noise(40000, 9);
    const Status status = f.write([&] {
        WriteFile(f.folder + "/other", other);
        QVERIFY(::rename((f.folder + "/other").c_str(), f.path.c_str()) == 0);
    });
    QCOMPARE(status.failure, orvo::Failure::ReplacedMeanwhile);
    QCOMPARE(ReadFile(f.path), other);
    QCOMPARE(HiddenIn(f.folder), QStringList());
}

// Someone who may write the folder's parent moves the folder aside and puts a link to another
// folder in its place, after any one call of the write: nothing in that other folder changes,
// and the file, wherever its folder went, is old or new.
void TestReplacing::folderSwappedForALink() {
    QFETCH(Way, way);
    int steps = 0;
    {
        const OneFile f(way);
        FaultyIo io(f.folder, f.scratch.path("music").toStdString(), Journal::InOrder);
        const orvo::ScopedDiskIo use(io);
        QVERIFY(f.write().ok());
        steps = io.steps();
    }
    QVERIFY(steps > 3);
    for (int step = 1; step <= steps; ++step) {
        const OneFile f(way);
        const std::string parent = f.scratch.path().toStdString();
        QDir().mkpath(f.scratch.path("private"));
        WriteFile(parent + "/private/song.mp3", "private words");
        WriteFile(parent + "/private/also.mp3", "more private words");
        FaultyIo io(f.folder, f.scratch.path("music").toStdString(), Journal::InOrder);
        io.afterStep(step, [&] {
            ::rename((parent + "/music").c_str(), (parent + "/aside").c_str());
            ::symlink("private", (parent + "/music").c_str());
        });
        {
            const orvo::ScopedDiskIo use(io);
            f.write();
        }
        const QByteArray at = "step " + QByteArray::number(step);
        QVERIFY2(QFileInfo(f.scratch.path("music")).isSymLink(), at.constData());
        QCOMPARE(QDir(f.scratch.path("private")).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"also.mp3", "song.mp3"}));
        QCOMPARE(ReadFile(parent + "/private/song.mp3"), std::string("private words"));
        QCOMPARE(ReadFile(parent + "/private/also.mp3"), std::string("more private words"));
        const std::string mine = ReadFile(parent + "/aside/song.mp3");
        QVERIFY2(mine == f.old || mine == f.now, at.constData());
    }
}

// A second run cleans up the folder after any one call of the first run's write: what the first
// run made is held by it from the moment it has a name, so the first run's write ends new.
void TestReplacing::secondRunLeavesFreshFilesAlone() {
    QFETCH(Way, way);
    int steps = 0;
    {
        const OneFile f(way);
        FaultyIo io(f.folder, f.scratch.path("music").toStdString(), Journal::InOrder);
        const orvo::ScopedDiskIo use(io);
        QVERIFY(f.write().ok());
        steps = io.steps();
    }
    for (int step = 1; step <= steps; ++step) {
        const OneFile f(way);
        FaultyIo io(f.folder, f.scratch.path("music").toStdString(), Journal::InOrder);
        std::vector<std::string> notices;
        io.afterStep(step, [&] {
            orvo::RecoverFolder(
                f.folder, [&](const std::string& line) { notices.push_back(line); },
                [](const std::string&, orvo::Bytes, orvo::Bytes) { return true; });
        });
        Status status;
        {
            const orvo::ScopedDiskIo use(io);
            status = f.write();
        }
        const QByteArray at = "step " + QByteArray::number(step);
        QVERIFY2(status.ok(),
                 qPrintable(at + ": " + QByteArray::fromStdString(orvo::MessageOf(status))));
        QVERIFY2(ReadFile(f.path) == f.now, at.constData());
        QVERIFY2(
            notices.empty(),
            qPrintable(at + ": " + QByteArray::number(qsizetype(notices.size())) + " notices"));
        QCOMPARE(HiddenIn(f.folder), QStringList());
    }
}

// A file system without files that have no name: the hidden file is named at once, and the
// write ends the same.
void TestReplacing::namedAtOnceWithoutUnnamedFiles() {
    QFETCH(Way, way);
    const OneFile f(way);
    FaultyIo io(f.folder, f.scratch.path("music").toStdString(), Journal::InOrder);
    io.failCall(DiskCall::MakeUnnamed, 1, EOPNOTSUPP);
    Status status;
    {
        const orvo::ScopedDiskIo use(io);
        status = f.write();
    }
    QVERIFY2(status.ok(), orvo::MessageOf(status).c_str());
    QCOMPARE(ReadFile(f.path), f.now);
    QCOMPARE(HiddenIn(f.folder), QStringList());
    bool named = false;
    for (const auto& [call, path] : io.trace())
        named = named || (call == DiskCall::Open &&
                          (path.find("/.song.mp3.orvo-") != std::string::npos ||
                           path.find("/.orvo-patches.orvo-") != std::string::npos));
    QVERIFY(named);
}

// A batch whose flush cannot begin leaves the replacer by an exception: the file stays as it
// was, and the copies made for it, named where the file system could not make them without a
// name, go with the replacer.
void TestReplacing::flushThatCannotBeginLeavesTheFile() {
    QFETCH(Way, way);
    const OneFile f(way);
    FlushCannotBegin io(f.folder, f.scratch.path("music").toStdString(), Journal::InOrder);
    io.failCall(DiskCall::MakeUnnamed, 1, EOPNOTSUPP);
    {
        const orvo::ScopedDiskIo use(io);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, f.write());
    }
    QCOMPARE(ReadFile(f.path), f.old);
    QCOMPARE(HiddenIn(f.folder), QStringList());
}

// The new head of a file whose start is a hole: with no room for it, the file is not touched,
// and no block of the hole is taken.
void TestReplacing::fullDiskStopsPatchBeforeItsFirstByte() {
    const OneFile f(Way::PatchInPlace);
    QVERIFY(::truncate(f.path.c_str(), 0) == 0);
    QVERIFY(::truncate(f.path.c_str(), off_t(f.old.size())) == 0); // all of it a hole
    WriteFile(f.path, f.old.substr(36864), 36864);                 // but its last blocks
    const std::string old = ReadFile(f.path);
    struct stat before {
    }, after{};
    ::stat(f.path.c_str(), &before);
    FaultyIo io(f.folder, f.scratch.path("music").toStdString(), Journal::InOrder);
    io.failCall(DiskCall::Reserve, 1, ENOSPC);
    Status status;
    {
        const orvo::ScopedDiskIo use(io);
        status = f.write();
    }
    QVERIFY(!status.ok());
    QCOMPARE(status.kept, orvo::Kept::Nothing);
    QCOMPARE(HiddenIn(f.folder), QStringList());
    for (const auto& [call, path] : io.trace())
        QVERIFY2(call != DiskCall::Write || path != f.path, orvotest::NameOf(call));
    QCOMPARE(ReadFile(f.path), old);
    ::stat(f.path.c_str(), &after);
    QCOMPARE(after.st_blocks, before.st_blocks);
}

// A new head in front of a file with a 64 MiB hole: the copy has the hole too.
void TestReplacing::copyKeepsHoles() {
    const OneFile f(Way::ReplaceFromRuns);
    const off_t hole = off_t(64) << 20;
    const std::string block = f.old.substr(0, 4096);
    QVERIFY(::truncate(f.path.c_str(), 4096) == 0);
    WriteFile(f.path, block, uint64_t(hole) + 4096);
    struct stat st {};
    ::stat(f.path.c_str(), &st);
    const orvo::Fd fd(::open(f.path.c_str(), O_RDONLY | O_CLOEXEC));
    std::vector<ContentRun> runs{ContentRun::OfBytes(BytesOf(f.head)),
                                 ContentRun::OfOriginal(0, uint64_t(st.st_size))};
    orvo::FileReplacer replacer;
    QVERIFY(replacer
                .stage(f.path,
                       NewContents::FromOriginal(orvo::OriginalFile::Of(fd.get()), std::move(runs)))
                .ok());
    QVERIFY(replacer.commit().front().ok());
    struct stat now {};
    ::stat(f.path.c_str(), &now);
    QCOMPARE(now.st_size, st.st_size + off_t(f.head.size()));
    QVERIFY2(now.st_blocks * 512 < (off_t(1) << 20), qPrintable(QString::number(now.st_blocks)));
    QVERIFY(ReadFile(f.path) == f.head + block + std::string(size_t(hole), '\0') + block);
}

QObject* MakeReplacingTest() {
    return new TestReplacing;
}

#include "tst_replacing.moc"
