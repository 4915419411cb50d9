// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/tool/disk/faultyio.h"

#include <cerrno>
#include <climits>

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tool/base/fileio.h"

namespace orvotest {

namespace {

// Returns an empty string when the path cannot be opened, so an unreadable file counts as empty in
// the model.
std::string ReadPath(const std::string& path) {
    std::string out;
    const orvo::Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd)
        orvo::ReadWhole(fd.get(), out);
    return out;
}

// Reading through this path reaches the file a descriptor has open, even after that file's name
// has changed.
std::string FdPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// Where `fd` (or `path` relative to the folder open at `dir`) leads, for the trace.
std::string Resolve(int dir, const std::string& path) {
    // AT_FDCWD and absolute paths are kept as given; otherwise the folder's descriptor is turned
    // back into a path. An empty `path` stands for the descriptor itself, so file calls trace the
    // file they act on.
    if (dir == AT_FDCWD || (!path.empty() && path[0] == '/'))
        return path;
    char buffer[PATH_MAX];
    // One byte is kept spare because readlink() does not terminate the result; if it fails, the
    // /proc name itself is traced.
    const ssize_t n = ::readlink(FdPath(dir).c_str(), buffer, sizeof buffer - 1);
    const std::string where = n > 0 ? std::string(buffer, size_t(n)) : FdPath(dir);
    return path.empty() ? where : where + "/" + path;
}

// Truncates, so a file reused by cut() holds exactly the durable bytes and nothing left from
// before.
void WriteFile(const std::string& path, const std::string& bytes) {
    const orvo::Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd)
        orvo::WriteAllAt(fd.get(), bytes.data(), bytes.size(), 0);
}

} // namespace

// Indexed by the enumerator's value, so these 15 names must stay in the order of DiskCall.
const char* NameOf(DiskCall call) {
    static const char* const names[] = {
        "open",    "make unnamed",      "write",      "copy",         "truncate",
        "reserve", "data sync",         "sync range", "sync folder",  "sync file system",
        "rename",  "rename no replace", "link",       "link unnamed", "unlink"};
    return names[int(call)];
}

// The child leaves with _exit(), so the test framework's state and exit handlers, copied by
// fork(), do not run a second time.
int InChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0)
        ::_exit(body());
    int status = 0;
    // Gives -1 also when fork() or waitpid() fails or the child died by a signal; kStoppedExit and
    // kCutExit come back as ordinary statuses.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

FaultyIo::FaultyIo(std::string folder, std::string stash, Journal journal)
    : folder_(std::move(folder)), stash_(std::move(stash)), journal_(journal) {
    // As the calls' folders read back through /proc.
    char real[PATH_MAX];
    // Resolved so that it compares equal to the paths Resolve() reads back in syncFolder();
    // entriesMadeDurable() then takes the folder's current names and contents as already durable.
    if (::realpath(folder_.c_str(), real))
        folder_ = real;
    entriesMadeDurable();
}

bool FaultyIo::enter(DiskCall call, const std::string& path) {
    // The call is traced before it may fail, so a failed call still uses up a step number.
    trace_.emplace_back(call, path);
    const int nth = ++calls_[int(call)];
    // Steps and per-kind counts are at least 1 here, so the zero defaults never match. For
    // example, failCall(Write, 2, EIO) fails the second write, whatever step it falls on.
    if (failStep_ == steps() || (failNth_ == nth && failCall_ == call)) {
        errno = failError_;
        return false;
    }
    return true;
}

template <typename T> T FaultyIo::leave(T result) {
    // The order is hook, then stop, then cut, so a hook set at the same step as a cut has its
    // effect in place before the cut.
    if (hook_ && hookStep_ == steps())
        hook_();
    if (stopAfter_ == steps())
        ::_exit(kStoppedExit);
    if (cutAfter_ == steps()) {
        cut();
        ::_exit(kCutExit);
    }
    return result;
}

// Only regular files are listed; lstat() leaves out symbolic links and subfolders.
std::map<std::string, ino_t> FaultyIo::listing() const {
    std::map<std::string, ino_t> names;
    DIR* dir = ::opendir(folder_.c_str());
    if (!dir)
        return names;
    while (const dirent* e = ::readdir(dir)) {
        struct stat st;
        const std::string name = e->d_name;
        if (::lstat((folder_ + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            names[name] = st.st_ino;
    }
    ::closedir(dir);
    return names;
}

// A file the model has not met yet keeps the contents it has as durable.
uint64_t FaultyIo::identityOf(ino_t inode, const std::string& path) {
    // Identities count up from next_, which starts at 1, and are never reused.
    if (const auto it = identities_.find(inode); it != identities_.end())
        return it->second;
    files_[next_].durable = ReadPath(path);
    identities_[inode] = next_;
    return next_++;
}

uint64_t FaultyIo::identityOfFd(int fd) {
    struct stat st {};
    ::fstat(fd, &st);
    return identityOf(st.st_ino, FdPath(fd));
}

// A later write drops the waited snapshot, so a journal commit can no longer make those bytes
// durable; the durable copy stays as it was.
void FaultyIo::changed(int fd) {
    files_[identityOfFd(fd)].waited.reset();
}

void FaultyIo::madeDurable(int fd) {
    File& file = files_[identityOfFd(fd)];
    // Read afresh, so what fdatasync() made durable is exactly what the file holds right now.
    file.durable = ReadPath(FdPath(fd));
    file.waited.reset();
}

// After a rename, link or removal: the inodes the folder's names lead to now.
void FaultyIo::entriesChanged() {
    // Inodes the folder no longer names drop out, including files open without a name; new names
    // met here get an identity whose durable contents are what they hold now.
    std::map<ino_t, uint64_t> now;
    for (const auto& [name, inode] : listing())
        now[inode] = identityOf(inode, folder_ + "/" + name);
    identities_ = std::move(now);
}

// Only waited snapshots are promoted, then the current entries are taken as durable, as the commit
// carries them.
void FaultyIo::commitJournal() {
    for (auto& [id, file] : files_)
        if (file.waited) {
            file.durable = std::move(*file.waited);
            file.waited.reset();
        }
    entriesMadeDurable();
}

void FaultyIo::entriesMadeDurable() {
    durableEntries_.clear();
    for (const auto& [name, inode] : listing())
        durableEntries_[name] = identityOf(inode, folder_ + "/" + name);
}

void FaultyIo::cut() {
    // Every file of the folder is kept aside under its inode, so that one that comes back
    // keeps its inode (the names of redo and patch files hold it).
    std::vector<std::string> stashed;
    // The hard link keeps each inode alive in the stash after its folder name is removed.
    for (const auto& [name, inode] : listing()) {
        stashed.push_back(stash_ + "/" + std::to_string(inode));
        ::link((folder_ + "/" + name).c_str(), stashed.back().c_str());
        ::unlink((folder_ + "/" + name).c_str());
    }
    std::map<uint64_t, std::string> made;
    for (const auto& [name, id] : durableEntries_) {
        const std::string path = folder_ + "/" + name;
        // A further name of the same identity becomes a hard link to the first, so the names share
        // one inode again.
        if (const auto it = made.find(id); it != made.end()) {
            ::link(it->second.c_str(), path.c_str());
            continue;
        }
        // If no inode carries this identity any more, WriteFile() below creates a new file
        // instead.
        for (const auto& [inode, identity] : identities_)
            if (identity == id)
                ::link((stash_ + "/" + std::to_string(inode)).c_str(), path.c_str());
        // Overwrites in place, so a relinked inode keeps its number and gets back its durable
        // contents.
        WriteFile(path, files_[id].durable);
        made[id] = path;
    }
    // Removing the stash links frees every inode that no durable name took back.
    for (const std::string& kept : stashed)
        ::unlink(kept.c_str());
}

orvo::Fd FaultyIo::openAt(int dir, const std::string& path, int flags, mode_t mode) {
    if (!enter(DiskCall::Open, Resolve(dir, path)))
        return orvo::Fd();
    struct stat st;
    // Checked before opening so that only an open that creates the file gives it a new identity,
    // with durable contents empty until it is synced.
    const bool existed = ::fstatat(dir, path.c_str(), &st, 0) == 0;
    orvo::Fd fd = SystemIo::openAt(dir, path, flags, mode);
    if (fd && !existed && ::fstat(fd.get(), &st) == 0) {
        files_[next_] = {};
        identities_[st.st_ino] = next_++;
    }
    return leave(std::move(fd));
}

orvo::Fd FaultyIo::makeUnnamed(int dir) {
    if (!enter(DiskCall::MakeUnnamed, Resolve(dir, "")))
        return orvo::Fd();
    orvo::Fd fd = SystemIo::makeUnnamed(dir);
    struct stat st;
    if (fd && ::fstat(fd.get(), &st) == 0) {
        files_[next_] = {}; // a new file: empty after a crash until flushed
        identities_[st.st_ino] = next_++;
    }
    return leave(std::move(fd));
}

bool FaultyIo::writeAt(int fd, const char* data, size_t size, off_t at) {
    if (!enter(DiskCall::Write, Resolve(fd, "")))
        return false;
    // Marked before the real write, so the waited snapshot is dropped even when the write then
    // fails.
    changed(fd);
    return leave(SystemIo::writeAt(fd, data, size, at));
}

bool FaultyIo::copyRange(int in, off_t from, int out, off_t at, uint64_t length) {
    if (!enter(DiskCall::Copy, Resolve(out, "")))
        return false;
    changed(out);
    return leave(SystemIo::copyRange(in, from, out, at, length));
}

bool FaultyIo::truncate(int fd, off_t size) {
    if (!enter(DiskCall::Truncate, Resolve(fd, "")))
        return false;
    changed(fd);
    return leave(SystemIo::truncate(fd, size));
}

bool FaultyIo::reserve(int fd, off_t at, off_t length) {
    if (!enter(DiskCall::Reserve, Resolve(fd, "")))
        return false;
    // Reserving space is not treated as a change to contents, so any waited snapshot is kept.
    return leave(SystemIo::reserve(fd, at, length));
}

bool FaultyIo::dataSync(int fd) {
    if (!enter(DiskCall::DataSync, Resolve(fd, "")))
        return false;
    const bool done = SystemIo::dataSync(fd);
    if (done) {
        // With an ordered journal, one data sync also commits every waited file and the folder's
        // current entries.
        madeDurable(fd);
        if (journal_ == Journal::InOrder)
            commitJournal();
    }
    return leave(done);
}

bool FaultyIo::syncRange(int fd, unsigned flags) {
    if (!enter(DiskCall::SyncRange, Resolve(fd, "")))
        return false;
    const bool done = SystemIo::syncRange(fd, flags);
    // Without SYNC_FILE_RANGE_WAIT_AFTER nothing is recorded. Even with it, the snapshot becomes
    // durable only at a later journal commit.
    if (done && (flags & SYNC_FILE_RANGE_WAIT_AFTER))
        files_[identityOfFd(fd)].waited = ReadPath(FdPath(fd));
    return leave(done);
}

bool FaultyIo::syncFolder(int dir) {
    const std::string folder = Resolve(dir, "");
    if (!enter(DiskCall::SyncFolder, folder))
        return false;
    const bool done = SystemIo::syncFolder(dir);
    // Syncing any other folder leaves the watched folder's durable entries as they were.
    if (done && folder == folder_)
        entriesMadeDurable();
    return leave(done);
}

// Every file of the folder's file system as it is now is durable: those the folder names and
// those open without a name yet; and so are the folder's entries.
bool FaultyIo::syncFileSystem(int fd) {
    if (!enter(DiskCall::SyncFileSystem, Resolve(fd, "")))
        return false;
    const bool done = SystemIo::syncFileSystem(fd);
    if (done) {
        struct stat folder, st;
        ::stat(folder_.c_str(), &folder);
        if (DIR* open = ::opendir("/proc/self/fd")) {
            while (const dirent* e = ::readdir(open)) {
                // Names that are not numbers, such as ".", give 0 and are skipped along with the
                // standard descriptors. The directory stream's own descriptor fails S_ISREG.
                const int each = std::atoi(e->d_name);
                if (each > 2 && ::fstat(each, &st) == 0 && S_ISREG(st.st_mode) &&
                    st.st_dev == folder.st_dev)
                    files_[identityOfFd(each)].waited = ReadPath(FdPath(each));
            }
            ::closedir(open);
        }
        // Files the folder names but the process does not hold open are snapshotted too;
        // commitJournal() then promotes all of them at once.
        for (const auto& [name, inode] : listing())
            files_[identityOf(inode, folder_ + "/" + name)].waited = ReadPath(folder_ + "/" + name);
        commitJournal();
    }
    return leave(done);
}

bool FaultyIo::rename(int dir, const std::string& from, const std::string& to) {
    if (!enter(DiskCall::Rename, Resolve(dir, from) + " -> " + Resolve(dir, to)))
        return false;
    const bool done = SystemIo::rename(dir, from, to);
    // Runs whether or not the rename succeeded; the model only reads back what the folder names
    // now.
    entriesChanged();
    return leave(done);
}

bool FaultyIo::renameNoReplace(int dir, const std::string& from, const std::string& to) {
    if (!enter(DiskCall::RenameNoReplace, Resolve(dir, from) + " -> " + Resolve(dir, to)))
        return false;
    const bool done = SystemIo::renameNoReplace(dir, from, to);
    entriesChanged();
    return leave(done);
}

bool FaultyIo::link(int dir, const std::string& from, const std::string& to) {
    if (!enter(DiskCall::Link, Resolve(dir, from) + " -> " + Resolve(dir, to)))
        return false;
    const bool done = SystemIo::link(dir, from, to);
    // A new link to a known inode keeps that file's identity, so both names come back as one file
    // after a cut.
    entriesChanged();
    return leave(done);
}

bool FaultyIo::linkUnnamed(int fd, int dir, const std::string& name) {
    if (!enter(DiskCall::LinkUnnamed, Resolve(dir, name)))
        return false;
    const bool done = SystemIo::linkUnnamed(fd, dir, name);
    // The file takes a name here, so it joins identities_ under the identity given by
    // makeUnnamed().
    entriesChanged();
    return leave(done);
}

bool FaultyIo::unlinkAt(int dir, const std::string& path) {
    if (!enter(DiskCall::Unlink, Resolve(dir, path)))
        return false;
    const bool done = SystemIo::unlinkAt(dir, path);
    // The removed name's inode leaves identities_, though its identity and durable contents stay
    // in files_ for cut().
    entriesChanged();
    return leave(done);
}

} // namespace orvotest
