// SPDX-License-Identifier: GPL-3.0-or-later
// The disk breaking under a batch of writes, through the DiskIo seam: any call failing, the
// process stopping after any call, the power going after any call. Whatever happens, once the
// next run has been in the folder, every file is old or new, byte for byte, and no hidden file
// is left; a file that a failing run reports as not written is old.
#include <QTest>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/tool/disk/diskfixture.h"
#include "tests/tool/disk/faultyio.h"
#include "tests/tool/toolfixture.h"
#include "tool/base/fileio.h"
#include "tool/base/paths.h"
#include "tool/disk/hiddennames.h"
#include "tool/disk/messages.h"
#include "tool/disk/recovery.h"
#include "tool/disk/recoveryfile.h"
#include "tool/disk/replacer.h"

using namespace orvotest;
using orvo::ContentRun;
using orvo::NewContents;
using orvo::Status;

namespace {

// How each file of a batch is given and which way it must be written: a small patch is a small
// file given whole, with its bytes before held, whose new head keeps its size.
enum class Shape { Replace, Redo, Patch, SmallPatch };
enum class Given { InMemory, AsRuns };

struct Item {
    Shape shape;
    Given given;
    std::string path;
    std::string old, head, tail, now;
};

// A folder of files, each with its old contents on disk and the new contents to write. A file
// to be written over in place has a second hard link, which a replacement would break.
class Batch {
public:
    explicit Batch(const std::vector<std::pair<Shape, Given>>& files) {
        QDir().mkpath(scratch_.path("music"));
        QDir().mkpath(scratch_.path("stash"));
        folder = scratch_.path("music").toStdString();
        stash = scratch_.path("stash").toStdString();
        for (const auto& [shape, given] : files) {
            const unsigned n = unsigned(items.size());
            Item it{shape, given, folder + "/" + std::to_string(n) + ".mp3", {}, {}, {}, {}};
            it.old = Noise(20000 + 1000 * n, n + 1);
            it.head = "new head " + Noise(shape == Shape::Patch ? 200 : 300, n + 50);
            it.tail = shape == Shape::Patch ? "new tail " + Noise(90, n + 90) : "";
            it.now = shape == Shape::Patch        ? it.head + it.old.substr(it.head.size()) + it.tail
                     : shape == Shape::SmallPatch ? it.head + it.old.substr(it.head.size())
                                                  : it.head + it.old;
            scratch_.write(QString::fromStdString(it.path.substr(folder.size() - 5)),
                           QByteArray::fromStdString(it.old));
            if (shape == Shape::Redo)
                ::link(it.path.c_str(), (it.path + ".link").c_str());
            items.push_back(std::move(it));
        }
    }

    // Stages and commits every file in one batch; the status of each.
    std::vector<Status> write() const {
        std::vector<Status> statuses(items.size());
        std::vector<size_t> staged;
        orvo::FileReplacer replacer;
        for (size_t i = 0; i < items.size(); ++i) {
            const Item& it = items[i];
            const orvo::Fd original(::open(it.path.c_str(), O_RDONLY | O_CLOEXEC));
            statuses[i] = replacer.stage(it.path, contentsOf(it, original.get()));
            if (statuses[i].ok())
                staged.push_back(i);
        }
        const std::vector<Status> committed = replacer.commit();
        for (size_t k = 0; k < staged.size(); ++k)
            statuses[staged[k]] = committed[k];
        return statuses;
    }

    // What is wrong with the folder once the next run has been there: empty when every file
    // is old or new (new where `mustBeNew` says so), both names of a linked file alike, and
    // no hidden file left.
    std::string afterNextRun(const std::vector<int>& mustBeNew = {}) const {
        // The batches' files are noise, not audio: the check of their audio lets all through.
        orvo::RecoverFolder(
            folder, [](const std::string&) {},
            [](const std::string&, orvo::Bytes, orvo::Bytes) { return true; });
        std::string wrong;
        for (size_t i = 0; i < items.size(); ++i) {
            const std::string bytes = ReadFile(items[i].path);
            const bool isNew = bytes == items[i].now;
            if (!isNew && bytes != items[i].old)
                wrong += items[i].path + " is torn; ";
            if (i < mustBeNew.size() && mustBeNew[i] && !isNew)
                wrong += items[i].path + " is not new; ";
            if (items[i].shape == Shape::Redo && ReadFile(items[i].path + ".link") != bytes)
                wrong += items[i].path + " differs from its link; ";
        }
        for (const QString& name : QDir(QString::fromStdString(folder))
                                       .entryList(QDir::Files | QDir::Hidden | QDir::System))
            if (orvo::ParseHiddenName(name.toStdString()))
                wrong += "left behind: " + name.toStdString() + "; ";
        return wrong;
    }

    std::string folder, stash;
    std::vector<Item> items;

private:
    static NewContents contentsOf(const Item& it, int fd) {
        const orvo::OriginalFile original = orvo::OriginalFile::Of(fd);
        if (it.given == Given::InMemory)
            return NewContents::Whole(
                BytesOf(it.now), orvo::OriginalFile{-1, original.identity,
                                                    it.shape == Shape::SmallPatch
                                                        ? BytesOf(it.old)
                                                        : orvo::Bytes()});
        std::vector<ContentRun> runs{ContentRun::OfBytes(BytesOf(it.head))};
        if (it.shape == Shape::Patch) {
            runs.push_back(ContentRun::OfOriginal(it.head.size(), it.old.size() - it.head.size()));
            runs.push_back(ContentRun::OfBytes(BytesOf(it.tail)));
        } else {
            runs.push_back(ContentRun::OfOriginal(0, it.old.size()));
        }
        return NewContents::FromOriginal(original, std::move(runs));
    }

    Scratch scratch_;
};

using Files = std::vector<std::pair<Shape, Given>>;

// The batches of the tables: each way of writing, from bytes in memory and from runs, and all
// of them at once.
void AddBatches(const std::function<void(const QString&, const Files&, Journal)>& row) {
    const std::pair<const char*, Files> batches[] = {
        {"replace, in memory",
         {{Shape::Replace, Given::InMemory}, {Shape::Replace, Given::InMemory}}},
        {"replace, runs", {{Shape::Replace, Given::AsRuns}, {Shape::Replace, Given::AsRuns}}},
        {"redo, in memory", {{Shape::Redo, Given::InMemory}, {Shape::Redo, Given::InMemory}}},
        {"redo, runs", {{Shape::Redo, Given::AsRuns}, {Shape::Redo, Given::AsRuns}}},
        {"patch", {{Shape::Patch, Given::AsRuns}, {Shape::Patch, Given::AsRuns}}},
        {"patch, in memory",
         {{Shape::SmallPatch, Given::InMemory}, {Shape::SmallPatch, Given::InMemory}}},
        {"mixed",
         {{Shape::Replace, Given::InMemory},
          {Shape::Redo, Given::AsRuns},
          {Shape::Patch, Given::AsRuns},
          {Shape::SmallPatch, Given::InMemory}}},
    };
    for (const auto& [name, files] : batches)
        for (const Journal journal : {Journal::Unordered, Journal::InOrder})
            row(QString(name) +
                    (journal == Journal::InOrder ? ", journal in order" : ", every file flushed"),
                files, journal);
}

// The calls a whole batch makes, after checking that it writes every file the way its shape
// asks: a copy renamed over it, a redo file, or the folder's patch set.
int StepsOf(const Files& files, Journal journal) {
    const Batch batch(files);
    FaultyIo io(batch.folder, batch.stash, journal);
    std::vector<Status> statuses;
    {
        const orvo::ScopedDiskIo use(io);
        statuses = batch.write();
    }
    for (size_t i = 0; i < batch.items.size(); ++i) {
        const Item& it = batch.items[i];
        const std::string name = it.path.substr(batch.folder.size() + 1);
        const bool patched = it.shape == Shape::Patch || it.shape == Shape::SmallPatch;
        const std::string mark = patched                   ? "/.orvo-patches-"
                                 : it.shape == Shape::Redo ? "." + name + ".orvo-redo-"
                                                           : " -> " + it.path;
        bool seen = false;
        for (const auto& [call, path] : io.trace())
            seen = seen || path.find(mark) != std::string::npos;
        if (!statuses[i].ok() || ReadFile(it.path) != it.now || !seen)
            return -1;
    }
    return batch.afterNextRun().empty() ? io.steps() : -1;
}

} // namespace

class TestDiskFaults : public QObject {
    Q_OBJECT

private slots:
    void failedCallLeavesOldOrNew_data();
    void failedCallLeavesOldOrNew();
    void stoppedRunIsFinishedByTheNext_data();
    void stoppedRunIsFinishedByTheNext();
    void powerCutLeavesOldOrNew_data();
    void powerCutLeavesOldOrNew();
    void patchFileIsTakenOnlyWhole_data();
    void patchFileIsTakenOnlyWhole();
    void damagedPatchFileIsDropped_data();
    void damagedPatchFileIsDropped();
    void patchSetIsTakenOnlyWhole_data();
    void patchSetIsTakenOnlyWhole();
    void patchSetKeepsOnlyWhatItCannotFinish();
    void hiddenNames_data();
    void hiddenNames();
};

void TestDiskFaults::failedCallLeavesOldOrNew_data() {
    QTest::addColumn<Files>("files");
    QTest::addColumn<Journal>("journal");
    QTest::addColumn<int>("error");
    AddBatches([](const QString& name, const Files& files, Journal journal) {
        for (const int error : {EIO, ENOSPC})
            QTest::newRow(qPrintable(name + (error == EIO ? ", EIO" : ", ENOSPC")))
                << files << journal << error;
    });
}

// Each call of the batch fails in turn. A file reported written is new; one reported failed is
// old, unless the report says where its changes are kept, and then the next run makes it new.
void TestDiskFaults::failedCallLeavesOldOrNew() {
    QFETCH(Files, files);
    QFETCH(Journal, journal);
    QFETCH(int, error);
    const int steps = StepsOf(files, journal);
    QVERIFY(steps > 0);
    int failedRuns = 0;
    for (int step = 1; step <= steps; ++step) {
        const Batch batch(files);
        FaultyIo io(batch.folder, batch.stash, journal);
        io.failStep(step, error);
        std::vector<Status> statuses;
        {
            const orvo::ScopedDiskIo use(io);
            statuses = batch.write();
        }
        const QByteArray call = NameOf(io.trace()[size_t(step - 1)].first);
        std::vector<int> mustBeNew;
        for (size_t i = 0; i < statuses.size(); ++i) {
            const Status& s = statuses[i];
            const Item& it = batch.items[i];
            mustBeNew.push_back(s.ok() || s.kept != orvo::Kept::Nothing);
            failedRuns += !s.ok();
            if (s.ok() || s.kept != orvo::Kept::Nothing)
                continue;
            QVERIFY2(ReadFile(it.path) == it.old,
                     qPrintable("step " + QByteArray::number(step) + " (" + call +
                                "): " + QByteArray::fromStdString(it.path)));
            const std::string message = orvo::MessageOf(s);
            QVERIFY2(message.find(std::strerror(error)) != std::string::npos, message.c_str());
        }
        const std::string wrong = batch.afterNextRun(mustBeNew);
        QVERIFY2(wrong.empty(), qPrintable("step " + QByteArray::number(step) + " (" + call +
                                           "): " + QByteArray::fromStdString(wrong)));
    }
    QVERIFY(failedRuns > 0);
}

void TestDiskFaults::stoppedRunIsFinishedByTheNext_data() {
    QTest::addColumn<Files>("files");
    QTest::addColumn<Journal>("journal");
    AddBatches([](const QString& name, const Files& files, Journal journal) {
        QTest::newRow(qPrintable(name)) << files << journal;
    });
}

namespace {

// How a run in a child process ends after a chosen call of its batch.
enum class Ending { Stop, PowerCut };

// The batch is written in a child process that ends after each of its calls in turn; after each,
// the next run must leave every file old or new and nothing behind.
void EndAfterEveryStep(const Files& files, Journal journal, Ending ending) {
    const int steps = StepsOf(files, journal);
    QVERIFY(steps > 0);
    for (int step = 1; step <= steps; ++step) {
        const Batch batch(files);
        const int exit = InChild([&] {
            FaultyIo io(batch.folder, batch.stash, journal);
            ending == Ending::Stop ? io.stopAfter(step) : io.cutAfter(step);
            const orvo::ScopedDiskIo use(io);
            batch.write();
            return 0;
        });
        QCOMPARE(exit, ending == Ending::Stop ? kStoppedExit : kCutExit);
        const std::string wrong = batch.afterNextRun();
        QVERIFY2(wrong.empty(), qPrintable("step " + QByteArray::number(step) + ": " +
                                           QByteArray::fromStdString(wrong)));
    }
}

} // namespace

// The process ends after each call of the batch in turn, as a kill would end it.
void TestDiskFaults::stoppedRunIsFinishedByTheNext() {
    QFETCH(Files, files);
    QFETCH(Journal, journal);
    EndAfterEveryStep(files, journal, Ending::Stop);
}

void TestDiskFaults::powerCutLeavesOldOrNew_data() {
    stoppedRunIsFinishedByTheNext_data();
}

// The power goes after each call of the batch in turn: what was not durable is lost.
void TestDiskFaults::powerCutLeavesOldOrNew() {
    QFETCH(Files, files);
    QFETCH(Journal, journal);
    EndAfterEveryStep(files, journal, Ending::PowerCut);
}
namespace {

orvo::Patch SamplePatch() {
    orvo::Patch p;
    p.before.inode = 0x1234;
    p.before.size = 5000;
    p.newSize = 5100;
    p.regions = {{0, "a new head"}, {5000, std::string(100, 't')}};
    return p;
}

// A file in memory holding `text`, as a recovery file is read.
orvo::Fd FileOf(const std::string& text) {
    orvo::Fd fd(::memfd_create("recovery", MFD_CLOEXEC));
    orvo::WriteAllAt(fd.get(), text.data(), text.size(), 0);
    return fd;
}

} // namespace

// A recovery file counts only when it is whole, of this version, the one of that file, and
// stays within it; its length is that of its header before anything more is read.
void TestDiskFaults::patchFileIsTakenOnlyWhole_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("growTo");
    QTest::addColumn<bool>("taken");
    const std::string whole = orvo::EncodePatch(SamplePatch());
    std::string flipped = whole;
    flipped[whole.size() / 2] ^= 0x20; // in the runs: only the checksum tells
    std::string header = whole;
    header[40] ^= 0x01; // the size before: the header's own checksum tells
    orvo::Patch other = SamplePatch();
    other.before.inode = 0x1235;
    orvo::Patch past = SamplePatch();
    past.regions.push_back({5095, "123456"});
    orvo::Patch wraps = SamplePatch();
    wraps.regions.push_back({UINT64_MAX - 2, "12345"}); // offset + length wraps to 2
    std::string earlier = "orvo patch 1\n";             // as an earlier version wrote them
    for (const uint64_t n : {0x1234, 5000, 5100, 0})
        orvo::AppendLe64(earlier, n);
    const auto row = [](const char* name, const std::string& text, qint64 growTo, bool taken) {
        QTest::newRow(name) << QByteArray::fromStdString(text) << growTo << taken;
    };
    row("whole", whole, 0, true);
    row("cut short", whole.substr(0, whole.size() - 1), 0, false);
    row("a byte changed", flipped, 0, false);
    row("a byte of the header changed", header, 0, false);
    row("another file's", orvo::EncodePatch(other), 0, false);
    row("a run past the end", orvo::EncodePatch(past), 0, false);
    row("a run that wraps", orvo::EncodePatch(wraps), 0, false);
    row("of an earlier version", earlier, 0, false);
    row("longer than its header says, 3 GiB", whole, 3LL << 30, false);
}

void TestDiskFaults::patchFileIsTakenOnlyWhole() {
    QFETCH(QByteArray, text);
    QFETCH(qint64, growTo);
    QFETCH(bool, taken);
    const orvo::Fd fd = FileOf(text.toStdString());
    if (growTo > 0) // a hole: nothing of it may be read
        QVERIFY(::ftruncate(fd.get(), off_t(growTo)) == 0);
    const std::optional<orvo::Recovery> r =
        orvo::ReadRecovery(fd.get(), orvo::RecoveryKind::Patch, 0x1234);
    QCOMPARE(r.has_value(), taken);
    QVERIFY(!orvo::ReadRecovery(fd.get(), orvo::RecoveryKind::Redo, 0x1234));
    if (taken) {
        QCOMPARE(r->regions.size(), size_t(2));
        QCOMPARE(r->regions[1].offset, uint64_t(5000));
        QCOMPARE(r->regions[1].length, uint64_t(100));
        QCOMPARE(r->newSize, uint64_t(5100));
        QCOMPARE(r->before.size, uint64_t(5000));
    }
}

void TestDiskFaults::damagedPatchFileIsDropped_data() {
    QTest::addColumn<int>("damage");
    QTest::newRow("a byte of its runs changed") << 0;
    QTest::newRow("another file's inode inside") << 1;
}

// Left by a killed run, a damaged patch file proves nothing: the next run leaves it as it is
// and names it, and leaves its file as it is.
void TestDiskFaults::damagedPatchFileIsDropped() {
    QFETCH(int, damage);
    const Batch batch({{Shape::Patch, Given::AsRuns}});
    const Item& it = batch.items[0];
    const orvo::Fd file(::open(it.path.c_str(), O_RDONLY | O_CLOEXEC));
    orvo::Patch patch;
    patch.before = orvo::OriginalFile::Of(file.get()).identity;
    const ino_t inode = ino_t(patch.before.inode);
    patch.before.inode += damage == 1 ? 1 : 0;
    patch.newSize = it.old.size();
    patch.regions = {{0, std::string(it.head.size(), 'x')}};
    std::string text = orvo::EncodePatch(patch);
    if (damage == 0)
        text[text.size() - 20] ^= 0x01;
    const std::string name = orvo::HiddenPrefix(it.path, {orvo::HiddenKind::Patch, inode});
    QFile f(QString::fromStdString(name + "Abc123"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString(text));
    f.close();
    QVERIFY(batch.afterNextRun().find("left behind: " + orvo::NameOf(name) + "Abc123") !=
            std::string::npos);
    QCOMPARE(ReadFile(name + "Abc123"), text);
    QCOMPARE(ReadFile(it.path), it.old);
}

// A patch set counts only when every patch in it is whole.
void TestDiskFaults::patchSetIsTakenOnlyWhole_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("patches");
    const std::string one = orvo::EncodePatch(SamplePatch());
    orvo::Patch second = SamplePatch();
    second.before.inode = 0x99;
    const std::string two = one + orvo::EncodePatch(second);
    std::string flipped = two;
    flipped[one.size() + 30] ^= 0x01; // the second patch's header
    const auto row = [](const char* name, const std::string& text, int patches) {
        QTest::newRow(name) << QByteArray::fromStdString(text) << patches;
    };
    row("one patch", one, 1);
    row("two patches", two, 2);
    row("the second cut short", two.substr(0, two.size() - 1), -1);
    row("the second damaged", flipped, -1);
    row("bytes after the last", two + "x", -1);
    row("empty", "", -1);
}

void TestDiskFaults::patchSetIsTakenOnlyWhole() {
    QFETCH(QByteArray, text);
    QFETCH(int, patches);
    const orvo::Fd fd = FileOf(text.toStdString());
    const auto set = orvo::ReadPatchSet(fd.get());
    QCOMPARE(set ? int(set->size()) : -1, patches);
    if (patches == 2) {
        QCOMPARE((*set)[1].recovery.before.inode, uint64_t(0x99));
        QCOMPARE((*set)[1].at, (*set)[0].length);
        QCOMPARE((*set)[1].recovery.regions[0].at, (*set)[1].at + (*set)[0].recovery.regions[0].at);
    }
}

// A patch set of which one file changed since: the others are finished, and the set that stays
// holds that file's patch alone, so that no finished patch is written again later.
void TestDiskFaults::patchSetKeepsOnlyWhatItCannotFinish() {
    const Batch batch({{Shape::SmallPatch, Given::InMemory},
                       {Shape::SmallPatch, Given::InMemory},
                       {Shape::SmallPatch, Given::InMemory}});
    std::string text;
    for (const Item& it : batch.items) {
        const orvo::Fd file(::open(it.path.c_str(), O_RDONLY | O_CLOEXEC));
        orvo::Patch patch;
        patch.before = orvo::OriginalFile::Of(file.get()).identity;
        patch.newSize = it.now.size();
        patch.regions = {{0, it.head}};
        text += orvo::EncodePatch(patch);
    }
    const std::string set = batch.folder + "/.orvo-patches-Abc123";
    WriteFile(set, text);
    const std::string changed = batch.items[1].old + "grown since";
    WriteFile(batch.items[1].path, changed); // in place: the same inode
    batch.afterNextRun(); // the next run's recovery; the file changed since is neither old nor new
    QCOMPARE(ReadFile(batch.items[0].path), batch.items[0].now);
    QCOMPARE(ReadFile(batch.items[1].path), changed);
    QCOMPARE(ReadFile(batch.items[2].path), batch.items[2].now);
    const QStringList left = QDir(QString::fromStdString(batch.folder))
                                 .entryList({".orvo-*"}, QDir::Files | QDir::Hidden);
    QCOMPARE(left.size(), 1);
    QVERIFY(left[0] != ".orvo-patches-Abc123");
    const orvo::Fd kept(::open((batch.folder + "/" + left[0].toStdString()).c_str(), O_RDONLY));
    const auto members = orvo::ReadPatchSet(kept.get());
    QVERIFY(members && members->size() == 1);
    struct stat st;
    QVERIFY(::stat(batch.items[1].path.c_str(), &st) == 0);
    QCOMPARE((*members)[0].recovery.before.inode, uint64_t(st.st_ino));
}

// The hidden files' names are part of what a later run reads: they never change.
void TestDiskFaults::hiddenNames_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("copy") << int(orvo::HiddenKind::Copy) << "dir/.song.mp3.orvo-";
    QTest::newRow("redo") << int(orvo::HiddenKind::Redo) << "dir/.song.mp3.orvo-redo-2a-";
    QTest::newRow("patch") << int(orvo::HiddenKind::Patch) << "dir/.song.mp3.orvo-patch-2a-";
    QTest::newRow("patch set") << int(orvo::HiddenKind::PatchSet) << "dir/.orvo-patches-";
}

void TestDiskFaults::hiddenNames() {
    QFETCH(int, kind);
    QFETCH(QString, prefix);
    const orvo::HiddenKind is = orvo::HiddenKind(kind);
    const bool inode = is == orvo::HiddenKind::Redo || is == orvo::HiddenKind::Patch;
    const orvo::HiddenName hidden{is, ino_t(inode ? 0x2a : 0)};
    QCOMPARE(QString::fromStdString(orvo::HiddenPrefix("dir/song.mp3", hidden)), prefix);
    const auto parsed = orvo::ParseHiddenName(prefix.mid(4).toStdString() + "Ab12cD");
    QVERIFY(parsed);
    QCOMPARE(int(parsed->kind), kind);
    QCOMPARE(parsed->inode, hidden.inode);
    for (const char* other : {".notes.orvo-x", "song.mp3.orvo-Ab12cD", ".song.orvo-redo-2A-Ab12cD",
                              ".song.orvo-patch--Ab12cD", ".song.mp3.orvo-Ab12c!",
                              ".orvo-patches-Ab12c", "x.orvo-patches-Ab12cD"})
        QVERIFY2(!orvo::ParseHiddenName(other), other);
}

QObject* MakeDiskFaultTest() {
    return new TestDiskFaults;
}

#include "tst_diskfaults.moc"
