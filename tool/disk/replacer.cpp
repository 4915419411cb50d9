#include "tool/disk/replacer.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include "tool/base/paths.h"
#include "tool/disk/attributes.h"
#include "tool/disk/diskio.h"
#include "tool/disk/hiddennames.h"
#include "tool/disk/messages.h"
#include "tool/disk/recovery.h"

namespace orvo {

namespace {

// A new hidden file named by `prefix` and six random characters, held under flock for as long
// as this run uses it, so that no other run takes it for a leftover. Nothing when the folder
// takes no new file (errno tells why).
Fd MakeHiddenFile(const std::string& prefix, std::string& name) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        name = prefix + "XXXXXX";
        Fd fd = Disk().makeTemp(name);
        if (!fd)
            break;
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0)
            return fd;
    }
    return Fd();
}

// Gives the hidden file `from` a new name that starts with `prefix`; `name` receives it.
bool RenameHiddenFile(const std::string& from, const std::string& prefix, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = prefix + RandomEnding();
        if (Disk().renameNoReplace(from, name))
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool WriteRuns(const NewContents& contents, int out) {
    DiskIo& disk = Disk();
    uint64_t at = 0;
    for (const ContentRun& r : contents.runs) {
        const bool done =
            r.source == RunSource::Original
                ? disk.copyRange(contents.original->fd, off_t(r.from), out, off_t(at), r.length)
                : disk.writeAt(out, reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size(),
                               off_t(at));
        if (!done)
            return false;
        at += r.length;
    }
    return true;
}

// The runs of new bytes where they lie in the new file, those that touch joined.
Patch PatchOf(const NewContents& contents, ino_t inode) {
    Patch patch;
    patch.inode = inode;
    patch.oldSize = contents.original->size;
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

bool SameAsRead(const struct stat& st, const OriginalFile& original) {
    return st.st_dev == original.device && st.st_ino == original.inode &&
           uint64_t(st.st_size) == original.size;
}

} // namespace

uint64_t NewContents::size() const {
    uint64_t size = 0;
    for (const ContentRun& r : runs)
        size += r.length;
    return size;
}

bool NewContents::keepsOriginalOffsets() const {
    if (!original)
        return false;
    uint64_t at = 0;
    for (const ContentRun& r : runs) {
        if (r.source == RunSource::Original && r.from != at)
            return false;
        at += r.length;
    }
    return true;
}

FileReplacer::FileReplacer(Notice notice) : notice_(std::move(notice)) {}

FileReplacer::~FileReplacer() {
    for (Staged& s : pending_) {
        s.fd.reset();
        if (!s.hidden.empty())
            Disk().unlinkAt(AT_FDCWD, s.hidden);
    }
    pending_.clear();
    held_.reset();
    syncFolders();
}

void FileReplacer::prepareFolder(const std::string& folder) {
    if (!prepared_.insert(folder).second)
        return;
    RecoverFolder(folder, [this](const std::string& line) {
        if (notice_)
            notice_(line);
    });
}

void FileReplacer::syncFolders() {
    // A rename is durable once its folder is. Until then a crash brings back the old file,
    // which is whole too; so one flush per folder at the end of a run is enough.
    for (const std::string& folder : folders_)
        SyncFolder(folder);
    folders_.clear();
}

Status FileReplacer::stage(const std::string& target, const NewContents& contents) {
    struct stat st;
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (!exists && (errno != ENOENT || contents.original))
        return Status::Of(Failure::System);
    if (contents.original && !SameAsRead(st, *contents.original))
        return Status::Plain(Failure::ChangedMeanwhile);
    prepareFolder(FolderOf(target));
    Staged s;
    s.target = target;
    const Status status = stageFile(target, exists ? &st : nullptr, contents, s);
    if (!status.ok()) {
        s.fd.reset();
        if (!s.hidden.empty())
            Disk().unlinkAt(AT_FDCWD, s.hidden);
        return status;
    }
    StartWriting(s.fd.get());
    pending_.push_back(std::move(s));
    return status;
}

// The one place where the way of writing a file is chosen: patched in place where the runs of
// the original keep their offsets; else a copy, which replaces the file where it can take on
// all of the file's attributes and is written over it in place where it cannot.
Status FileReplacer::stageFile(const std::string& target, const struct stat* st,
                               const NewContents& contents, Staged& s) {
    if (contents.keepsOriginalOffsets())
        return stagePatch(target, *st, contents, s);
    s.fd = MakeHiddenFile(HiddenPrefix(target, {HiddenKind::Copy, 0}), s.hidden);
    if (!s.fd) {
        s.hidden.clear();
        return Status::Of(Failure::Folder, FolderOf(target));
    }
    if (!st) // a new file (a playlist) gets the usual permissions
        GiveUsualMode(s.fd.get());
    else
        s.inode = st->st_ino;
    s.mode = !st || TakeOnAttributes(target, *st, s.fd.get()) ? WriteMode::Replace
                                                              : WriteMode::RedoInPlace;
    if (!WriteRuns(contents, s.fd.get()))
        return Status::Of(Failure::NewFile);
    pendingBytes_ += contents.size();
    return Status::Ok();
}

Status FileReplacer::stagePatch(const std::string& target, const struct stat& st,
                                const NewContents& contents, Staged& s) {
    s.mode = WriteMode::PatchInPlace;
    s.inode = st.st_ino;
    s.patch = PatchOf(contents, st.st_ino);
    s.fd = MakeHiddenFile(HiddenPrefix(target, {HiddenKind::Patch, st.st_ino}), s.hidden);
    const std::string text = s.fd ? EncodePatch(*s.patch) : std::string();
    if (!s.fd || !Disk().writeAt(s.fd.get(), text.data(), text.size(), 0)) {
        if (!s.fd)
            s.hidden.clear();
        return Status::Of(Failure::Folder, FolderOf(target));
    }
    pendingBytes_ += text.size();
    return Status::Ok();
}

// Signals wait only here, where orvo waits on nothing but its own writes. A run stopped while
// files are staged leaves hidden files that were never put in place: copies, and patch files
// whose writes had not begun, which the next run in the folder clears away or finishes.
std::vector<Status> FileReplacer::commit() {
    held_.emplace();
    std::vector<Status> statuses(pending_.size());
    std::vector<int> fds;
    for (const Staged& s : pending_)
        fds.push_back(s.fd.get());
    policy_.flush(fds, statuses, Failure::FlushNewFile);
    writePatches(statuses);
    for (size_t i = 0; i < pending_.size(); ++i) {
        Staged& s = pending_[i];
        if (statuses[i].ok() && s.mode == WriteMode::Replace)
            replace(s, statuses[i]);
        else if (statuses[i].ok() && s.mode == WriteMode::RedoInPlace)
            writeInPlace(s, statuses[i]);
        s.fd.reset();
        if (!statuses[i].ok() && !s.hidden.empty())
            Disk().unlinkAt(AT_FDCWD, s.hidden);
    }
    pending_.clear();
    pendingBytes_ = 0;
    held_.reset();
    return statuses;
}

// The patch files are durable (flushed with the batch). Where the file system does not journal
// in order, their names are made durable too, by a flush of their folders. Then the new runs
// are written in place, all files flushed together, and the patch files removed.
void FileReplacer::writePatches(std::vector<Status>& statuses) {
    std::set<std::string> folders;
    for (size_t i = 0; i < pending_.size(); ++i)
        if (pending_[i].patch && statuses[i].ok() && !policy_.journalsInOrder(pending_[i].fd.get()))
            folders.insert(FolderOf(pending_[i].target));
    for (const std::string& folder : folders)
        SyncFolder(folder);
    std::vector<Fd> targets(pending_.size());
    std::vector<int> fds(pending_.size(), -1);
    std::vector<bool> begun(pending_.size(), false);
    for (size_t i = 0; i < pending_.size(); ++i) {
        const Staged& s = pending_[i];
        if (!s.patch || !statuses[i].ok())
            continue;
        struct stat st;
        targets[i] = Disk().openAt(AT_FDCWD, s.target, O_WRONLY | O_CLOEXEC);
        fds[i] = targets[i].get();
        if (!targets[i] || ::fstat(fds[i], &st) != 0) {
            statuses[i] = Status::Of(Failure::File);
        } else if (st.st_ino != s.inode || uint64_t(st.st_size) != s.patch->oldSize) {
            statuses[i] = Status::Plain(Failure::ChangedMeanwhile);
        } else {
            begun[i] = true;
            if ((statuses[i] = ApplyPatch(fds[i], *s.patch)).ok())
                StartWriting(fds[i]);
        }
    }
    policy_.flush(fds, statuses, Failure::FlushChangedFile);
    for (size_t i = 0; i < pending_.size(); ++i) {
        Staged& s = pending_[i];
        if (!s.patch)
            continue;
        if (statuses[i].ok()) {
            Disk().unlinkAt(AT_FDCWD, s.hidden);
            s.hidden.clear();
        } else if (begun[i]) {
            statuses[i].kept = Kept::NewRuns;
            statuses[i].keptIn = s.hidden;
            s.hidden.clear(); // kept: not for commit() to remove
        }
    }
}

void FileReplacer::replace(Staged& s, Status& status) {
    if (!Disk().rename(s.hidden, s.target)) {
        status = Status::Of(Failure::Replace);
        return;
    }
    s.hidden.clear();
    folders_.insert(FolderOf(s.target));
}

// The new contents are durable in the hidden copy. Named as a redo file, durably, they let a
// later run finish what a crash interrupts here; then the target is written over.
void FileReplacer::writeInPlace(Staged& s, Status& status) {
    struct stat st, mine;
    const Fd target = Disk().openAt(AT_FDCWD, s.target, O_WRONLY | O_CLOEXEC);
    if (!target) {
        status = Status::Of(Failure::File);
        return;
    }
    if (::fstat(target.get(), &st) != 0 || st.st_ino != s.inode) {
        status = Status::Plain(Failure::ReplacedMeanwhile);
        return;
    }
    // Room first, so that a full disk stops the write before it has begun.
    if (::fstat(s.fd.get(), &mine) != 0 ||
        (mine.st_size > st.st_size && !Disk().reserve(target.get(), mine.st_size))) {
        status = Status::Of(Failure::File);
        return;
    }
    const std::string folder = FolderOf(s.target);
    std::string redo;
    if (!RenameHiddenFile(s.hidden, HiddenPrefix(s.target, {HiddenKind::Redo, s.inode}), redo)) {
        status = Status::Of(Failure::Folder, folder);
        return;
    }
    s.hidden.clear(); // kept or gone: not for the caller to remove
    SyncFolder(folder);
    status = WriteOver(s.fd.get(), target.get());
    if (!status.ok()) {
        status.kept = Kept::WholeContents;
        status.keptIn = redo;
        return;
    }
    Disk().unlinkAt(AT_FDCWD, redo);
    SyncFolder(folder);
}

} // namespace orvo
