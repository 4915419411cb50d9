// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/disk/replacer.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tool/base/paths.h"
#include "tool/disk/attributes.h"
#include "tool/disk/diskio.h"
#include "tool/disk/filechange.h"
#include "tool/disk/hiddenfiles.h"
#include "tool/disk/hiddennames.h"
#include "tool/disk/messages.h"

namespace orvo {

namespace {

// Copies the data of `length` bytes at `from` of `in` to `at` of a new file `out`, leaving the
// holes of `in` holes.
bool CopyData(int in, uint64_t from, int out, uint64_t at, uint64_t length) {
    const uint64_t end = from + length;
    for (uint64_t pos = from; pos < end;) {
        off_t data = ::lseek(in, off_t(pos), SEEK_DATA);
        if (data < 0 && errno == ENXIO)
            return true; // a hole to the end of the file
        if (data < 0)
            data = off_t(pos); // no holes known: all of it
        if (uint64_t(data) >= end)
            return true;
        off_t hole = ::lseek(in, data, SEEK_HOLE);
        const uint64_t stop = hole < 0 ? end : std::min<uint64_t>(uint64_t(hole), end);
        if (!Disk().copyRange(in, data, out, off_t(at + (uint64_t(data) - from)),
                              stop - uint64_t(data)))
            return false;
        pos = stop;
    }
    return true;
}

// Runs of the original shorter than this are gathered from the bytes the caller holds with
// the new runs around them and written with them; longer ones are copied by the kernel, which
// may share their blocks. An Ogg file whose pages were renumbered is thousands of short runs.
constexpr uint64_t kGatheredBelow = uint64_t(64) << 10;
// The block from whose boundaries a copy by the kernel can share the original's blocks.
constexpr uint64_t kShared = 4096;
// What is gathered is written once it reaches this.
constexpr size_t kGatherLimit = size_t(1) << 20;

// Writes the new contents into the new file `out` from `base` on, as few calls as it can.
class RunWriter {
public:
    RunWriter(const NewContents& contents, int out, uint64_t at)
        : contents_(contents), out_(out), at_(at) {
        if (contents.original &&
            contents.original->bytes.size() == contents.original->identity.size)
            held_ = contents.original->bytes;
    }

    bool write() {
        for (const ContentRun& r : contents_.runs)
            if (!(r.source == RunSource::NewBytes ? gather(r.bytes) : original(r)))
                return false;
        return flush() && Disk().truncate(out_, off_t(at_)); // a hole at the end has its size too
    }

private:
    bool original(const ContentRun& r) {
        if (r.from + r.length > held_.size())
            return copy(r.from, r.length);
        if (r.length < kGatheredBelow)
            return gather(held_.subspan(size_t(r.from), size_t(r.length)));
        // The kernel shares blocks only for whole blocks of the original: the bytes before its
        // first block boundary and after its last go with what is gathered.
        const uint64_t head = std::min(r.length, (kShared - r.from % kShared) % kShared);
        const uint64_t tail = (r.length - head) % kShared;
        const uint64_t from = r.from + head, length = r.length - head - tail;
        return gather(held_.subspan(size_t(r.from), size_t(head))) && copy(from, length) &&
               gather(held_.subspan(size_t(from + length), size_t(tail)));
    }
    bool copy(uint64_t from, uint64_t length) {
        if (length == 0)
            return true;
        if (!flush() || !CopyData(contents_.original->fd, from, out_, at_, length))
            return false;
        at_ += length;
        return true;
    }
    bool gather(Bytes bytes) {
        if (bytes.size() >= kGatherLimit) { // large new bytes go as they are, after the rest
            if (!flush())
                return false;
            const off_t at = off_t(at_);
            at_ += bytes.size();
            return Disk().writeAt(out_, reinterpret_cast<const char*>(bytes.data()), bytes.size(),
                                  at);
        }
        gathered_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return gathered_.size() < kGatherLimit || flush();
    }
    bool flush() {
        if (gathered_.empty())
            return true;
        const bool done = Disk().writeAt(out_, gathered_.data(), gathered_.size(), off_t(at_));
        at_ += gathered_.size();
        gathered_.clear();
        return done;
    }

    const NewContents& contents_;
    int out_;
    uint64_t at_;
    Bytes held_;
    std::string gathered_;
};

// The runs of new bytes where they lie in the new file, those that touch joined.
Patch PatchOf(const NewContents& contents, const FileIdentity& before) {
    Patch patch;
    patch.before = before;
    patch.newSize = contents.size();
    uint64_t at = 0;
    for (const ContentRun& r : contents.runs) {
        if (r.source == RunSource::NewBytes) {
            const std::string bytes(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
            if (!patch.regions.empty() &&
                patch.regions.back().offset + patch.regions.back().bytes.size() == at)
                patch.regions.back().bytes += bytes;
            else
                patch.regions.push_back({at, bytes});
        }
        at += r.length;
    }
    return patch;
}

// Small files written whole are patched in place up to this size: their bytes before are held,
// and their patches share the batch's patch set.
constexpr uint64_t kWholeInPlaceLimit = uint64_t(1) << 20;
// A patch writes its bytes twice (into the set, then in place), a copy writes the whole file
// once but costs a new file and a rename, worth about this many bytes written.
constexpr uint64_t kNewFileCost = 16 << 10;

// Whether `contents` are the whole new bytes of a small file whose bytes before are held.
bool HeldWhole(const NewContents& contents) {
    return contents.runs.size() == 1 && contents.runs.front().source == RunSource::NewBytes &&
           contents.original && !contents.original->bytes.empty() &&
           contents.original->bytes.size() == contents.original->identity.size &&
           contents.size() <= kWholeInPlaceLimit;
}

// The bytes of `now` that differ from `was`, from the first that differs to the last (or to
// the end, where the size changes), as a patch of the file `before`.
Patch PatchOfWhole(Bytes now, Bytes was, const FileIdentity& before) {
    Patch patch;
    patch.before = before;
    patch.newSize = now.size();
    size_t from = 0, end = now.size();
    while (from < end && from < was.size() && now[from] == was[from])
        ++from;
    if (now.size() == was.size())
        while (end > from && now[end - 1] == was[end - 1])
            --end;
    if (end > from)
        patch.regions.push_back(
            {from, std::string(reinterpret_cast<const char*>(now.data()) + from, end - from)});
    return patch;
}

// The bytes a patch writes into its file (and into its patch set before).
uint64_t PatchBytes(const Patch& patch) {
    uint64_t bytes = 0;
    for (const PatchRegion& region : patch.regions)
        bytes += region.bytes.size();
    return bytes;
}

// Whether writing `patch` in place costs less than a copy of the file's new `size` bytes.
bool CheaperInPlace(const Patch& patch, uint64_t size) {
    return 2 * PatchBytes(patch) <= size + kNewFileCost;
}

// Why the file that `name` leads to in the folder open at `dir`, open at `fd`, is no longer
// the file `was`; ok when it still is, unchanged.
Status StillAsRead(int dir, const std::string& name, int fd, const FileIdentity& was) {
    struct stat there;
    const std::optional<FileIdentity> now = IdentityOf(fd);
    if (!now || ::fstatat(dir, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(there.st_mode) || there.st_dev != dev_t(was.device) ||
        there.st_ino != ino_t(was.inode) || !now->sameFile(was))
        return Status::Plain(Failure::ReplacedMeanwhile);
    if (*now != was)
        return Status::Plain(Failure::ChangedWhileWritten);
    return Status::Ok();
}

// Opens `name` in the folder open at `dir` to be written in place, when it is still the file
// `was`, unchanged; `status` tells why not.
Fd OpenInPlace(int dir, const std::string& name, const FileIdentity& was, Status& status) {
    Fd fd = Disk().openAt(dir, name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (!fd) {
        status = errno == ELOOP || errno == ENXIO ? Status::Plain(Failure::ReplacedMeanwhile)
                                                  : Status::Of(Failure::File);
        return fd;
    }
    status = StillAsRead(dir, name, fd.get(), was);
    return status.ok() ? std::move(fd) : Fd();
}

} // namespace

// Staged files that will not be committed: their hidden files go.
void FileReplacer::Abandon(std::vector<Staged>& files) {
    for (Staged& s : files) {
        s.fd.reset();
        if (!s.hidden.empty())
            Disk().unlinkAt(s.dir, s.hidden);
    }
    files.clear();
}

OriginalFile OriginalFile::Of(int fd) {
    return {fd, IdentityOf(fd).value_or(FileIdentity{}), {}};
}

uint64_t NewContents::size() const {
    uint64_t size = 0;
    for (const ContentRun& r : runs)
        size += r.length;
    return size;
}

bool NewContents::keepsOriginalOffsets() const {
    if (!original || original->fd < 0)
        return false;
    uint64_t at = 0;
    bool reused = false;
    for (const ContentRun& r : runs) {
        if (r.source == RunSource::Original && r.from != at)
            return false;
        reused = reused || r.source == RunSource::Original;
        at += r.length;
    }
    return reused;
}

FileReplacer::FileReplacer(Notice notice, AudioCheck check)
    : notice_(std::move(notice)), check_(std::move(check)) {}

FileReplacer::~FileReplacer() {
    // A batch begun and not finished (an exception left the caller): its flush uses the batch's
    // descriptors, and never began where the exception left beginCommit(); its patch sets were
    // not yet named to be used, but may have had to be made with a name.
    if (flush_ && flush_->done.valid())
        flush_->done.wait();
    for (const PatchSet& set : sets_)
        if (flush_ && !set.name.empty())
            Disk().unlinkAt(set.dir, set.name);
    Abandon(batch_);
    sets_.clear();
    Abandon(pending_);
    held_.reset();
    syncFolders();
}

size_t FileReplacer::abandon() {
    const size_t staged = pending_.size();
    Abandon(pending_);
    pendingBytes_ = 0;
    return staged;
}

int FileReplacer::folder(const std::string& path) {
    Fd& dir = folders_[path];
    if (!dir)
        dir.reset(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir.get();
}

void FileReplacer::prepareFolder(const std::string& path) {
    const int dir = folder(path);
    struct stat st;
    // Known by device and inode: one folder may come by several names ("." and its full path).
    if (dir < 0 || ::fstat(dir, &st) != 0 || !prepared_.insert({st.st_dev, st.st_ino}).second)
        return;
    RecoverFolder(
        dir, path,
        [this](const std::string& line) {
            if (notice_)
                notice_(line);
        },
        check_);
}

void FileReplacer::syncFolders() {
    // A rename is durable once its folder is. Until then a crash brings back the old file,
    // which is whole too; so one flush per folder at the end of a run is enough.
    for (const int dir : renamedIn_)
        Disk().syncFolder(dir);
    renamedIn_.clear();
}

Status FileReplacer::stage(const std::string& target, const NewContents& contents) {
    const std::string path = FolderOf(target);
    prepareFolder(path);
    Staged s;
    s.target = target;
    s.name = NameOf(target);
    s.dir = folder(path);
    s.size = contents.size();
    if (s.dir < 0)
        return Status::Of(Failure::Folder, path);
    if (Status status = openTarget(contents, s); !status.ok())
        return status;
    Status status = stageFile(contents, s);
    if (status.ok())
        status = journal(contents, s);
    if (!status.ok()) {
        s.fd.reset();
        if (!s.hidden.empty())
            Disk().unlinkAt(s.dir, s.hidden);
        return status;
    }
    pendingBytes_ += s.patch ? PatchBytes(*s.patch) : s.size;
    pending_.push_back(std::move(s));
    return status;
}

// The target as it is now in the folder opened for it, without following a link or waiting on
// a FIFO: the file that was read (the same, unchanged), or none yet for a new file.
Status FileReplacer::openTarget(const NewContents& contents, Staged& s) {
    s.original.reset(
        ::openat(s.dir, s.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!s.original) {
        if (errno == ENOENT && !contents.original)
            return Status::Ok();
        return errno == ELOOP || errno == ENXIO ? Status::Plain(Failure::ReplacedMeanwhile)
                                                : Status::Of(Failure::System);
    }
    struct stat st;
    s.was = IdentityOf(s.original.get());
    if (!s.was || ::fstat(s.original.get(), &st) != 0)
        return Status::Of(Failure::System);
    if (!S_ISREG(st.st_mode))
        return Status::Plain(Failure::ReplacedMeanwhile);
    s.bits = st.st_mode & 07777;
    if (!contents.original)
        return Status::Ok();
    const FileIdentity& read = contents.original->identity;
    if (!s.was->sameFile(read))
        return Status::Plain(Failure::ReplacedMeanwhile);
    return *s.was == read ? Status::Ok() : Status::Plain(Failure::ChangedMeanwhile);
}

// The one place where the way of writing a file is chosen: patched in place where the runs of
// the original keep their offsets or a small file's bytes before are held; else a copy, which
// replaces the file where it can take on all of the file's attributes and is written over it
// in place where it cannot.
Status FileReplacer::stageFile(const NewContents& contents, Staged& s) {
    if (s.was && contents.keepsOriginalOffsets())
        return stagePatch(PatchOf(contents, *s.was), s);
    if (s.was && HeldWhole(contents)) {
        Patch patch = PatchOfWhole(contents.runs.front().bytes, contents.original->bytes, *s.was);
        if (CheaperInPlace(patch, s.size))
            return stagePatch(std::move(patch), s);
    }
    s.fd = MakeHiddenFile(s.dir, s.target, s.hidden);
    if (!s.fd)
        return Status::Of(Failure::Folder, FolderOf(s.target));
    struct stat st;
    if (!s.was) // a new file (a playlist) gets the usual permissions
        GiveUsualMode(s.fd.get());
    else if (::fstat(s.original.get(), &st) != 0)
        return Status::Of(Failure::System);
    s.mode = !s.was || TakeOnAttributes(s.original.get(), st, s.fd.get()) ? WriteMode::Replace
                                                                          : WriteMode::RedoInPlace;
    const uint64_t base = s.mode == WriteMode::RedoInPlace ? kRedoDataAt : 0;
    if (!RunWriter(contents, s.fd.get(), base).write() ||
        (s.mode == WriteMode::RedoInPlace && !SealRedo(s.fd.get(), *s.was, s.size)))
        return Status::Of(Failure::NewFile);
    return Status::Ok();
}

// The patch is written into the folder's patch set when the batch is committed.
Status FileReplacer::stagePatch(Patch patch, Staged& s) {
    s.mode = WriteMode::PatchInPlace;
    s.patch = std::move(patch);
    return Status::Ok();
}

// The change the staged file makes, into the run's journal.
Status FileReplacer::journal(const NewContents& contents, Staged& s) {
    if (!journal_)
        return Status::Ok();
    FileChange change;
    const uint64_t sizeBefore = s.was ? s.was->size : 0;
    if (!ChangeOf(journal_->fullPath(s.target), s.was ? s.original.get() : -1, sizeBefore, contents,
                  change))
        return Status::Of(Failure::System);
    change.seq = s.seq = journal_->nextSeq();
    return journal_->record(change);
}

// The file as the change left it, for an undo to know it by. Where it cannot be seen, the
// record still says the change was made, with an identity that no file has: an undo then
// leaves the file as changed since, rather than lose the run.
void FileReplacer::journalDone(const Staged& s) {
    if (!journal_)
        return;
    struct stat st {};
    if (::fstatat(s.dir, s.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        st = {};
    journal_->record(ChangeDone{s.seq, uint64_t(st.st_dev), uint64_t(st.st_ino),
                                uint64_t(st.st_size), int64_t(st.st_mtim.tv_sec),
                                int64_t(st.st_mtim.tv_nsec)});
}

// Signals wait only here, where orvo waits on nothing but its own writes. A run stopped while
// files are staged leaves nothing behind: its hidden files have no name yet (where the file
// system cannot make them without one, the next run in the folder deals with them as after a
// kill). While the flush runs beside the caller, they act at once: nothing of the batch has a
// name before it ends.
void FileReplacer::beginCommit() {
    const HeldSignals held;
    batch_ = std::move(pending_);
    pending_.clear();
    pendingBytes_ = 0;
    Flush& f = flush_.emplace();
    f.statuses.resize(batch_.size());
    sets_ = writeSets(f.statuses);
    for (const Staged& s : batch_)
        f.fds.push_back(s.fd.get());
    for (const PatchSet& set : sets_) {
        f.fds.push_back(set.fd.get());
        f.statuses.push_back(Status::Ok());
    }
    int journal = -1;
    f.statuses.push_back(journal_ ? journal_->prepareFlush(journal) : Status::Ok());
    f.fds.push_back(journal);
    f.done = Disk().aside(
        [this] { policy_.flush(flush_->fds, flush_->statuses, Failure::FlushNewFile); });
}

std::vector<Status> FileReplacer::finishCommit() {
    held_.emplace();
    std::vector<Status> statuses = waitForFlush();
    for (size_t k = 0; k < sets_.size(); ++k) // a set not made durable fails its files
        for (const size_t i : sets_[k].members)
            if (statuses[i].ok())
                statuses[i] = statuses[batch_.size() + k];
    statuses.resize(batch_.size());
    writePatches(sets_, statuses);
    for (size_t i = 0; i < batch_.size(); ++i) {
        Staged& s = batch_[i];
        if (statuses[i].ok() && s.mode == WriteMode::Replace)
            replace(s, statuses[i]);
        else if (statuses[i].ok() && s.mode == WriteMode::RedoInPlace)
            writeInPlace(s, statuses[i]);
        s.fd.reset();
        if (!statuses[i].ok() && !s.hidden.empty())
            Disk().unlinkAt(s.dir, s.hidden);
        if (statuses[i].ok())
            journalDone(s);
    }
    batch_.clear();
    sets_.clear();
    held_.reset();
    return statuses;
}

std::vector<Status> FileReplacer::commit() {
    std::vector<Status> statuses = flush_ ? finishCommit() : std::vector<Status>();
    beginCommit();
    const std::vector<Status> last = finishCommit();
    statuses.insert(statuses.end(), last.begin(), last.end());
    return statuses;
}

// The statuses of the batch's files and sets once their flush has ended, and with it the
// journal's: a journal that could not be made durable fails the batch.
std::vector<Status> FileReplacer::waitForFlush() {
    flush_->done.get();
    std::vector<Status> statuses = std::move(flush_->statuses);
    flush_.reset();
    const Status journaled = journal_ ? journal_->flushed(statuses.back()) : Status::Ok();
    statuses.pop_back();
    if (!journaled.ok())
        std::fill(statuses.begin(), statuses.end(), journaled);
    return statuses;
}

// One patch set per folder, each written whole in one write, not yet durable nor named.
std::vector<FileReplacer::PatchSet> FileReplacer::writeSets(std::vector<Status>& statuses) {
    std::vector<PatchSet> sets;
    std::map<int, size_t> ofFolder;
    for (size_t i = 0; i < batch_.size(); ++i) {
        if (!batch_[i].patch)
            continue;
        const auto [it, added] = ofFolder.emplace(batch_[i].dir, sets.size());
        if (added)
            sets.push_back({batch_[i].dir, FolderOf(batch_[i].target), {}, {}, {}, {}});
        sets[it->second].members.push_back(i);
    }
    for (PatchSet& set : sets)
        writeSet(set, statuses);
    return sets;
}

void FileReplacer::writeSet(PatchSet& set, std::vector<Status>& statuses) {
    std::string bytes;
    for (const size_t i : set.members) {
        const std::string patch = EncodePatch(*batch_[i].patch);
        set.placed.push_back({bytes.size(), patch.size(), {}});
        bytes += patch;
    }
    set.fd = MakeHiddenFile(set.dir, PathIn(set.folder, "orvo-patches"), set.name);
    if (set.fd && Disk().writeAt(set.fd.get(), bytes.data(), bytes.size(), 0)) {
        StartWriting(set.fd.get());
        return;
    }
    const Status failed = Status::Of(Failure::Folder, set.folder);
    for (const size_t i : set.members)
        statuses[i] = failed;
    set.fd.reset();
    if (!set.name.empty())
        Disk().unlinkAt(set.dir, set.name);
    set.name.clear();
}

// The patch sets are durable (flushed with the batch); they get their names now, and the names
// are made durable by a flush of their folders, before the first byte is written in place.
void FileReplacer::nameSets(std::vector<PatchSet>& sets, std::vector<Status>& statuses) {
    std::set<int> folders;
    for (PatchSet& set : sets) {
        const bool wanted = std::any_of(set.members.begin(), set.members.end(),
                                        [&](size_t i) { return statuses[i].ok(); });
        if (!wanted || !set.fd)
            continue;
        if (NameHiddenFile(set.dir, set.fd.get(), PathIn(set.folder, "orvo-patches"),
                           {HiddenKind::PatchSet, 0}, set.name)) {
            folders.insert(set.dir);
            continue;
        }
        const Status failed = Status::Of(Failure::Folder, set.folder);
        for (const size_t i : set.members)
            statuses[i] = failed;
    }
    for (const int dir : folders)
        Disk().syncFolder(dir);
}

// Then the new runs are written in place, all files flushed together, and the patch sets
// removed.
void FileReplacer::writePatches(std::vector<PatchSet>& sets, std::vector<Status>& statuses) {
    nameSets(sets, statuses);
    std::vector<Fd> targets(batch_.size());
    std::vector<int> fds(batch_.size(), -1);
    std::vector<bool> begun(batch_.size(), false);
    for (size_t i = 0; i < batch_.size(); ++i) {
        Staged& s = batch_[i];
        if (!s.patch || !statuses[i].ok())
            continue;
        targets[i] = OpenInPlace(s.dir, s.name, *s.was, statuses[i]);
        fds[i] = targets[i].get();
        if (!targets[i])
            continue;
        if (!ReserveRegions(fds[i], *s.patch)) {
            statuses[i] = Status::Of(Failure::File);
            continue;
        }
        begun[i] = true;
        if ((statuses[i] = ApplyPatch(fds[i], *s.patch)).ok())
            StartWriting(fds[i]);
    }
    policy_.flush(fds, statuses, Failure::FlushChangedFile);
    for (size_t i = 0; i < batch_.size(); ++i)
        if (batch_[i].patch && statuses[i].ok())
            GiveModeAgain(fds[i], batch_[i].bits);
    for (PatchSet& set : sets)
        endSet(set, begun, statuses);
}

// A set whose writes all ended, or never began, is removed; the patches of files whose write
// began and failed are kept, in a set of their own, for the next run to finish.
void FileReplacer::endSet(PatchSet& set, const std::vector<bool>& begun,
                          std::vector<Status>& statuses) {
    std::vector<SetMember> left;
    std::vector<size_t> keptFor;
    for (size_t k = 0; k < set.members.size(); ++k) {
        const size_t i = set.members[k];
        if (begun[i] && !statuses[i].ok()) {
            left.push_back(set.placed[k]);
            keptFor.push_back(i);
        }
    }
    if (set.name.empty())
        return;
    std::string kept = set.name;
    ShrinkSet(set.dir, set.folder, set.fd.get(), set.placed.size(), left, kept);
    for (const size_t i : keptFor) {
        statuses[i].kept = Kept::NewRuns;
        statuses[i].keptIn = PathIn(set.folder, kept);
    }
}

// Just before the rename, the target must still be the file that was read, unchanged: one that
// grew meanwhile would lose what was added.
void FileReplacer::replace(Staged& s, Status& status) {
    GiveModeAgain(s.fd.get(), s.bits);
    if (!NameHiddenFile(s.dir, s.fd.get(), s.target, {HiddenKind::Copy, 0}, s.hidden)) {
        status = Status::Of(Failure::Folder, FolderOf(s.target));
        return;
    }
    if (s.was && !(status = StillAsRead(s.dir, s.name, s.original.get(), *s.was)).ok())
        return;
    if (!Disk().rename(s.dir, s.hidden, s.name)) {
        status = Status::Of(Failure::Replace);
        return;
    }
    s.hidden.clear();
    renamedIn_.insert(s.dir);
}

// The new contents are durable in the hidden file. Named as a redo file, durably, they let a
// later run finish what a crash interrupts here; then the target is written over.
void FileReplacer::writeInPlace(Staged& s, Status& status) {
    const Fd target = OpenInPlace(s.dir, s.name, *s.was, status);
    if (!target)
        return;
    // Room first, so that a full disk stops the write before it has begun.
    if (!Disk().reserve(target.get(), 0, off_t(s.size))) {
        status = Status::Of(Failure::File);
        return;
    }
    if (!NameHiddenFile(s.dir, s.fd.get(), s.target, {HiddenKind::Redo, ino_t(s.was->inode)},
                        s.hidden)) {
        status = Status::Of(Failure::Folder, FolderOf(s.target));
        return;
    }
    const std::string redo = s.hidden;
    s.hidden.clear(); // kept or gone: not for the caller to remove
    Disk().syncFolder(s.dir);
    status = WriteOver(s.fd.get(), kRedoDataAt, s.size, target.get());
    if (!status.ok()) {
        status.kept = Kept::WholeContents;
        status.keptIn = PathIn(FolderOf(s.target), redo);
        return;
    }
    GiveModeAgain(target.get(), s.bits);
    Disk().unlinkAt(s.dir, redo);
    Disk().syncFolder(s.dir);
}

} // namespace orvo
