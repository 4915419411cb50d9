// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/runs/undo.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tool/base/checksums.h"
#include "tool/base/fd.h"
#include "tool/base/fileio.h"
#include "tool/base/paths.h"
#include "tool/cli/stopflag.h"
#include "tool/disk/attributes.h"
#include "tool/disk/diskio.h"
#include "tool/disk/messages.h"
#include "tool/disk/renamejournal.h"
#include "tool/disk/replacer.h"
#include "tool/runs/tagstep.h"

namespace orvo {

namespace {

constexpr char kUndoKind[] = "undo";

// Where a file of the run is now, against what the run left.
enum class Now { AsLeft, AsBefore, Changed, Gone };

// What the user reads of each file, by what became of it: in a run that writes, in a test run.
struct Outcome {
    const char* written;
    const char* tested;
};
constexpr Outcome kRestored{"restored", "would be restored"};
constexpr Outcome kRemoved{"removed", "would be removed"};
constexpr Outcome kMadeAgain{"made again", "would be made again"};
constexpr char kAlready[] = "as before that run already";
constexpr char kChangedSince[] = "changed since that run; left as it is";
constexpr char kGone[] = "no longer there; left as it is";
constexpr char kNothingLeft[] = "no run left to undo";

// "4 files: 3 restored, 0 unchanged, 1 failed"; in a test run "3 would be restored".
std::string UndoSummary(const Tally& t, bool test) {
    const int total = t.changed + t.unchanged + t.failed;
    std::string line =
        std::to_string(total) + (total == 1 ? " file: " : " files: ") + std::to_string(t.changed) +
        ' ' + (test ? kRestored.tested : kRestored.written) + ", " + std::to_string(t.unchanged) +
        " unchanged, " + std::to_string(t.failed) + " failed";
    return test ? line + " (test mode: nothing was written)" : line;
}

std::string TimeText(int64_t when) {
    const std::time_t t = std::time_t(when);
    std::tm local{};
    char text[32] = "";
    if (::localtime_r(&t, &local))
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

std::string KindText(const RunStart& s) {
    return s.kind == kUndoKind ? "undo of run " + std::to_string(s.undoes) : s.kind;
}

// Every run kept, by number; runs whose journal cannot be read are left out.
std::map<uint64_t, RunRecord> ReadRuns(const JournalFolder& folder, Console& console) {
    std::map<uint64_t, RunRecord> runs;
    for (const uint64_t id : folder.runs()) {
        std::string error;
        if (std::optional<RunRecord> run = folder.read(id, error))
            runs.emplace(id, std::move(*run));
        else
            console.out() << folder.pathOf(id) << ": " << error << '\n';
    }
    return runs;
}

// The runs taken back by a finished undo that is itself still in effect, and by whom.
std::map<uint64_t, uint64_t> TakenBack(const std::map<uint64_t, RunRecord>& runs) {
    std::map<uint64_t, uint64_t> by;
    for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
        const RunRecord& run = it->second;
        if (!by.count(it->first) && run.start.kind == kUndoKind && run.end)
            by.emplace(run.start.undoes, it->first);
    }
    return by;
}

// The run `wanted`, or the newest in effect that is not an undo; 0 when there is none.
uint64_t RunToUndo(const std::map<uint64_t, RunRecord>& runs, uint64_t wanted) {
    if (wanted != 0)
        return runs.count(wanted) ? wanted : 0;
    const std::map<uint64_t, uint64_t> takenBack = TakenBack(runs);
    for (auto it = runs.rbegin(); it != runs.rend(); ++it)
        if (!takenBack.count(it->first) && it->second.start.kind != kUndoKind)
            return it->first;
    return 0;
}

// Whether the bytes of the file open at `fd` at each span are the span's bytes.
bool SpansAre(int fd, const std::vector<ByteSpan>& spans) {
    std::string there;
    for (const ByteSpan& span : spans) {
        there.resize(span.bytes.size());
        if (!ReadAllAt(fd, there.data(), there.size(), span.at) || there != span.bytes)
            return false;
    }
    return true;
}

// Whether `redo` puts back what run `run` left: it takes back an undo of it, or an undo of
// such a run, and so on.
bool Redoes(const std::map<uint64_t, RunRecord>& runs, uint64_t redo, uint64_t run) {
    int steps = 0;
    for (auto it = runs.find(redo); it != runs.end() && it->second.start.kind == kUndoKind;
         it = runs.find(it->second.start.undoes)) {
        if (++steps % 2 == 0 && it->second.start.undoes == run)
            return true;
    }
    return false;
}

// The identities in which the files of run `id` were left: by the run, and by every run that
// did it again, by path.
std::multimap<std::string, ChangeDone> LeftAs(const std::map<uint64_t, RunRecord>& runs,
                                              uint64_t id) {
    std::multimap<std::string, ChangeDone> left;
    for (const auto& [other, run] : runs) {
        if (other != id && !Redoes(runs, other, id))
            continue;
        for (const FileChange& c : run.changes)
            if (const ChangeDone* done = run.doneOf(c.seq))
                left.emplace(c.path, *done);
    }
    return left;
}

bool IsFile(const ChangeDone& done, const struct stat& st) {
    return done.device == uint64_t(st.st_dev) && done.inode == uint64_t(st.st_ino) &&
           done.mtimeSec == st.st_mtim.tv_sec && done.mtimeNsec == st.st_mtim.tv_nsec;
}

// Whether the file is one the run (or a run that did it again) left, by its identity; any file
// where the journal has none, since the run was killed before it could keep it.
bool LeftByTheRun(const std::multimap<std::string, ChangeDone>& left, const std::string& path,
                  const struct stat& st) {
    const auto [from, to] = left.equal_range(path);
    bool known = false;
    for (auto it = from; it != to; ++it, known = true)
        if (IsFile(it->second, st))
            return true;
    return !known;
}

// Whether the bytes of the file open at `fd` at each span have the span's checksum.
bool SumsAre(int fd, const std::vector<SpanSum>& sums) {
    std::string there;
    for (const SpanSum& s : sums) {
        there.resize(size_t(s.length));
        if (!ReadAllAt(fd, there.data(), there.size(), s.at) ||
            Fnv1a64(kFnvStart, there.data(), there.size()) != s.sum)
            return false;
    }
    return true;
}

// The file open at `fd` (-1 for none) against the change: as the run left it (by its identity
// where the journal has it, and by the checksums of the bytes the run wrote), as it was before,
// or neither.
Now StateOf(const FileChange& c, const std::multimap<std::string, ChangeDone>& left, int fd) {
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return c.after == Presence::Absent    ? Now::AsLeft
               : c.before == Presence::Absent ? Now::AsBefore
                                              : Now::Gone;
    if (c.after == Presence::Present && uint64_t(st.st_size) == c.sizeAfter &&
        LeftByTheRun(left, c.path, st) && SumsAre(fd, c.wrote))
        return Now::AsLeft;
    if (c.before == Presence::Present && uint64_t(st.st_size) == c.sizeBefore &&
        SpansAre(fd, c.replaced))
        return Now::AsBefore;
    return Now::Changed;
}

// The file before the change, in runs: what the change kept, from the file as it is now, and the
// bytes it replaced.
NewContents ContentsBefore(const FileChange& c, int fd) {
    std::vector<std::pair<uint64_t, ContentRun>> runs;
    for (const KeptSpan& k : c.kept)
        runs.emplace_back(k.before, ContentRun::OfOriginal(k.after, k.length));
    for (const ByteSpan& r : c.replaced)
        runs.emplace_back(
            r.at, ContentRun::OfBytes(Bytes(reinterpret_cast<const unsigned char*>(r.bytes.data()),
                                            r.bytes.size())));
    std::sort(runs.begin(), runs.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    NewContents contents;
    for (auto& [at, run] : runs)
        contents.runs.push_back(std::move(run));
    if (fd >= 0)
        contents.original = OriginalFile::Of(fd);
    return contents;
}

class Undoer {
public:
    Undoer(const Options& o, const WritePolicy& policy, Console& console, RunJournal& journal)
        : o_(o), policy_(policy), console_(console), journal_(journal),
          replacer_([&console](const std::string& line) { console.out() << line << '\n'; },
                    RecoveredAudioIntact) {
        replacer_.keepJournal(journal);
    }
    void run(const RunRecord& run, std::multimap<std::string, ChangeDone> left);

private:
    void prepare(const RunRecord& run);
    void renames(const FolderRenames& r);
    void change(const FileChange& c);
    void remove(const FileChange& c, int fd);
    void flush();
    void told(const std::string& path, const Outcome& what, const std::string& to = {});
    void failed(const std::string& path, const std::string& reason);
    void already(const std::string& path);

    const Options& o_;
    const WritePolicy& policy_;
    Console& console_;
    RunJournal& journal_;
    FileReplacer replacer_;
    std::vector<std::string> staged_; // the files of the batch, in order
    std::multimap<std::string, ChangeDone> left_;
    Tally tally_;
};

void Undoer::told(const std::string& path, const Outcome& what, const std::string& to) {
    const char* text = o_.test ? what.tested : what.written;
    if (to.empty())
        console_.out() << console_.shown(path) << ": " << text << '\n';
    else
        console_.out() << console_.shown(path) << (o_.test ? " would become " : " -> ")
                       << console_.shown(to) << '\n';
    console_.done(path, text, {}, to);
    ++tally_.changed;
}

void Undoer::failed(const std::string& path, const std::string& reason) {
    console_.fail(path, reason);
    ++tally_.failed;
}

void Undoer::already(const std::string& path) {
    console_.out() << console_.shown(path) << ": " << kAlready << '\n';
    console_.done(path, "unchanged");
    ++tally_.unchanged;
}

// What killed runs left half done in the run's folders is finished first, as any run does.
void Undoer::prepare(const RunRecord& run) {
    std::set<std::string> folders;
    for (const FolderRenames& r : run.renames)
        folders.insert(r.folder);
    for (const FileChange& c : run.changes)
        folders.insert(FolderOf(c.path));
    for (const std::string& folder : folders) {
        RecoverRenames(folder, [this](const std::string& line) { console_.out() << line << '\n'; });
        replacer_.prepareFolder(folder);
    }
}

void Undoer::run(const RunRecord& run, std::multimap<std::string, ChangeDone> left) {
    left_ = std::move(left);
    if (!o_.test)
        prepare(run);
    for (auto it = run.renames.rbegin(); it != run.renames.rend() && !StopRequested(); ++it)
        renames(*it);
    for (auto it = run.changes.rbegin(); it != run.changes.rend() && !StopRequested(); ++it)
        change(*it);
    flush();
    if (StopRequested())
        console_.out() << "stopped by a signal: the rest of run " << run.start.id
                       << " is left as it was; undo it again to go on\n";
    console_.summary(UndoSummary(tally_, o_.test), kUndoKind, EffectOf(o_.test));
}

// One folder's renames go back as one, through the same journal in the folder as any rename
// run; the folders they made are removed once empty.
void Undoer::renames(const FolderRenames& r) {
    RenameBatch back;
    back.folder = r.folder;
    for (auto it = r.entries.rbegin(); it != r.entries.rend(); ++it) {
        const std::string from = PathIn(r.folder, it->newName), to = PathIn(r.folder, it->oldName);
        struct stat st;
        const auto isFile = [&](const std::string& path) {
            return ::lstat(path.c_str(), &st) == 0 && uint64_t(st.st_dev) == it->device &&
                   uint64_t(st.st_ino) == it->inode;
        };
        if (isFile(from))
            back.entries.push_back({it->newName, it->oldName, {}, it->device, it->inode});
        else if (isFile(to))
            already(to);
        else
            failed(from, ::lstat(from.c_str(), &st) == 0 ? kChangedSince : kGone);
    }
    for (const std::string& folder : r.removed) { // folders the way back needs again
        struct stat st;
        if (::lstat(PathIn(r.folder, folder).c_str(), &st) != 0)
            back.made.push_back(folder);
    }
    if (back.entries.empty())
        return;
    if (!o_.test) {
        Status status = journal_.record(FolderRenames{r.folder, back.entries, back.made, r.made});
        if (status.ok())
            status = journal_.sync();
        RenameJournal renames;
        int error = 0;
        if (!status.ok() || (error = renames.begin(back)) != 0) {
            const std::string reason =
                status.ok()
                    ? std::string("cannot write the rename journal: ") + std::strerror(error)
                    : MessageOf(status);
            for (const RenameEntry& e : back.entries)
                failed(PathIn(r.folder, e.oldName), reason);
            return;
        }
        const std::vector<RenameBatch> batches{back};
        if (const std::optional<MoveFailure> failure = MoveFiles(batches, RenameWay::Forward)) {
            MoveFiles(batches, RenameWay::Back);
            renames.end(back);
            for (const RenameEntry& e : back.entries)
                failed(PathIn(r.folder, e.oldName),
                       std::string("not renamed back: ") + std::strerror(failure->error));
            return;
        }
        renames.end(back);
        for (auto it = r.made.rbegin(); it != r.made.rend(); ++it)
            ::rmdir(PathIn(r.folder, *it).c_str()); // only when empty
    }
    for (const RenameEntry& e : back.entries)
        told(PathIn(r.folder, e.oldName), kRestored, PathIn(r.folder, e.newName));
}

void Undoer::change(const FileChange& c) {
    const Fd fd(::open(c.path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (fd && (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)))
        return failed(c.path, kChangedSince);
    if (!IsWhole(c))
        return failed(c.path, "its record in the journal is not whole; left as it is");
    switch (StateOf(c, left_, fd.get())) {
    case Now::AsBefore:
        return already(c.path);
    case Now::Changed:
        return failed(c.path, kChangedSince);
    case Now::Gone:
        return failed(c.path, kGone);
    case Now::AsLeft:
        break;
    }
    // A file the user may no longer write (made read-only since) is left, as a tag run leaves it.
    if (fd) {
        if (const Status refusal = WriteRefusal(c.path, st); !refusal.ok())
            return failed(c.path, MessageOf(refusal));
    }
    if (c.before == Presence::Absent)
        return remove(c, fd.get());
    if (!o_.test) {
        const Status status = replacer_.stage(c.path, ContentsBefore(c, fd.get()));
        if (!status.ok())
            return failed(c.path, MessageOf(status));
        staged_.push_back(c.path);
        if (replacer_.pending() >= policy_.batchFiles ||
            replacer_.pendingBytes() >= policy_.batchBytes)
            flush();
        return;
    }
    told(c.path, c.after == Presence::Absent ? kMadeAgain : kRestored);
}

// A file the run made goes again: its bytes into this run's journal first, so that undoing
// the undo makes it again.
void Undoer::remove(const FileChange& c, int fd) {
    if (o_.test)
        return told(c.path, kRemoved);
    FileChange gone;
    gone.seq = journal_.nextSeq();
    gone.path = c.path;
    gone.after = Presence::Absent;
    gone.sizeBefore = c.sizeAfter;
    gone.replaced.push_back({0, std::string()});
    gone.replaced.back().bytes.resize(size_t(c.sizeAfter));
    std::string& bytes = gone.replaced.back().bytes;
    Status status = ReadAllAt(fd, bytes.data(), bytes.size(), 0) ? journal_.record(gone)
                                                                 : Status::Of(Failure::System);
    if (status.ok())
        status = journal_.sync();
    struct stat there, mine;
    const std::string folder = FolderOf(c.path);
    const Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (status.ok() &&
        (!dir || ::fstat(fd, &mine) != 0 ||
         ::fstatat(dir.get(), NameOf(c.path).c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
         there.st_ino != mine.st_ino || there.st_dev != mine.st_dev))
        status = Status::Plain(Failure::ReplacedMeanwhile);
    if (status.ok() && !Disk().unlinkAt(dir.get(), NameOf(c.path)))
        status = Status::Of(Failure::System);
    if (!status.ok())
        return failed(c.path, MessageOf(status));
    Disk().syncFolder(dir.get());
    journal_.record(ChangeDone{gone.seq, 0, 0, 0, 0, 0}); // done, and no file is left
    told(c.path, kRemoved);
}

void Undoer::flush() {
    const std::vector<Status> statuses = replacer_.commit();
    for (size_t i = 0; i < staged_.size(); ++i) {
        if (statuses[i].ok())
            told(staged_[i], kRestored);
        else
            failed(staged_[i], MessageOf(statuses[i]));
    }
    staged_.clear();
    replacer_.syncFolders();
}

void ListRuns(const JournalFolder& folder, const std::map<uint64_t, RunRecord>& runs,
              Console& console) {
    std::ostream& out = console.out();
    out << "Runs kept in " << folder.path() << ", newest last (the last " << kRunsKept
        << ", at most " << (kJournalBytesKept >> 30) << " GiB):\n";
    const std::map<uint64_t, uint64_t> takenBack = TakenBack(runs);
    for (const auto& [id, run] : runs) {
        out << "  " << id << "  " << TimeText(run.start.time) << "  " << KindText(run.start)
            << " in " << run.start.folder << ": "
            << (run.end ? run.end->summary : std::string("interrupted"));
        if (const auto by = takenBack.find(id); by != takenBack.end())
            out << " (undone by run " << by->second << ')';
        out << '\n';
    }
    if (runs.empty())
        out << "  none\n";
}

void ShowRun(const RunRecord& run, Console& console) {
    std::ostream& out = console.out();
    out << "Run " << run.start.id << ", " << TimeText(run.start.time) << ", " << KindText(run.start)
        << " in " << run.start.folder << ":\n ";
    for (const std::string& word : run.start.words)
        out << ' ' << word;
    out << '\n';
    for (const FolderRenames& r : run.renames)
        for (const RenameEntry& e : r.entries)
            out << "  renamed " << PathIn(r.folder, e.oldName) << " -> "
                << PathIn(r.folder, e.newName) << '\n';
    for (const FileChange& c : run.changes)
        out << (c.before == Presence::Absent  ? "  made "
                : c.after == Presence::Absent ? "  removed "
                                              : "  changed ")
            << c.path << '\n';
    for (const FailedFile& f : run.failures)
        out << "  failed " << f.path << ": " << f.reason << '\n';
    out << (run.end ? run.end->summary : std::string("interrupted: it did not end")) << '\n';
}

} // namespace

void UndoRun(const Options& o, const WritePolicy& policy, Console& console, RunJournal& journal) {
    Status failure;
    const std::optional<JournalFolder> folder = JournalFolder::Open(failure);
    if (!folder)
        return console.fail(failure.path, MessageOf(failure));
    const std::map<uint64_t, RunRecord> runs = ReadRuns(*folder, console);
    const uint64_t id = RunToUndo(runs, o.run);
    if (id == 0)
        return console.fail(folder->path(), o.run ? "no run " + std::to_string(o.run) + " is kept"
                                                  : std::string(kNothingLeft));
    const RunRecord& run = runs.at(id);
    console.out() << "undo of run " << id << ": " << KindText(run.start) << " of "
                  << TimeText(run.start.time) << " in " << run.start.folder << '\n';
    journal.takesBack(id);
    Undoer(o, policy, console, journal).run(run, LeftAs(runs, id));
}

void ShowHistory(const Options& o, Console& console) {
    Status failure;
    const std::optional<JournalFolder> folder = JournalFolder::Open(failure);
    if (!folder)
        return console.fail(failure.path, MessageOf(failure));
    if (o.run == 0)
        return ListRuns(*folder, ReadRuns(*folder, console), console);
    std::string error;
    if (const std::optional<RunRecord> run = folder->read(o.run, error))
        ShowRun(*run, console);
    else
        console.fail(folder->pathOf(o.run), error);
}

} // namespace orvo
