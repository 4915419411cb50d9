// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/disk/recovery.h"

#include <cerrno>
#include <optional>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tool/base/fd.h"
#include "tool/base/fileio.h"
#include "tool/disk/diskio.h"
#include "tool/disk/hiddennames.h"
#include "tool/disk/messages.h"
#include "tool/disk/patchfile.h"

namespace orvo {

namespace {

struct Entry {
    std::string name;
    ino_t inode;
};

std::string Join(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::vector<Entry> ReadFolder(const std::string& folder) {
    std::vector<Entry> entries;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return entries;
    while (const dirent* e = ::readdir(dir))
        entries.push_back({e->d_name, e->d_ino});
    ::closedir(dir);
    return entries;
}

// Opens and locks a hidden file that no live run holds; nothing when it is in use or not ours
// to take.
Fd TakeAbandoned(int dir, const std::string& name) {
    Fd fd(::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat st, now;
    // Only our own runs' files (or root's) are taken: another user's could be planted to write
    // its contents into our files. Still the same file under that name once locked: another
    // run may have cleaned it up.
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        (st.st_uid != ::geteuid() && st.st_uid != 0) || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 ||
        ::fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_ino != st.st_ino ||
        now.st_dev != st.st_dev)
        return Fd();
    return fd;
}

// The file that a redo or patch file belongs to, by its inode.
const Entry* OwnerOf(const std::vector<Entry>& entries, const Entry& hidden, ino_t inode) {
    const Entry* owner = nullptr;
    for (const Entry& e : entries)
        if (e.inode == inode && e.name != hidden.name)
            owner = &e;
    return owner;
}

// Writes the new contents that `journal` holds (a redo file, or a patch file read as `patch`)
// into the file `owner` in place and makes them durable.
Status Rewrite(int dir, const Entry& owner, ino_t inode, int journal,
               const std::optional<Patch>& patch) {
    const Fd fd = Disk().openAt(dir, owner.name, O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (!fd)
        return Status::Of(Failure::System);
    if (::fstat(fd.get(), &st) != 0 || st.st_ino != inode || !S_ISREG(st.st_mode))
        return Status::Plain(Failure::OwnerReplaced);
    if (!patch)
        return WriteOver(journal, fd.get());
    if (uint64_t(st.st_size) != patch->oldSize && uint64_t(st.st_size) != patch->newSize)
        return Status::Plain(Failure::OwnerChanged);
    if (Status s = ApplyPatch(fd.get(), *patch); !s.ok())
        return s;
    return Disk().dataSync(fd.get()) ? Status::Ok() : Status::Of(Failure::System);
}

// Finishes the write in place that a killed run began on the file with `inode`.
void Finish(int dir, const std::string& folder, const Entry& hidden, const HiddenName& kind,
            const std::vector<Entry>& entries,
            const std::function<void(const std::string&)>& notice) {
    const Fd journal = TakeAbandoned(dir, hidden.name);
    if (!journal)
        return;
    std::optional<Patch> patch;
    if (kind.kind == HiddenKind::Patch) {
        std::string text;
        if (ReadWhole(journal.get(), text))
            patch = DecodePatch(text, kind.inode);
        if (!patch) {
            Disk().unlinkAt(dir, hidden.name);
            return;
        }
    }
    const Entry* owner = OwnerOf(entries, hidden, kind.inode);
    Status status = Status::Plain(Failure::OwnerGone);
    if (owner) {
        status = Rewrite(dir, *owner, kind.inode, journal.get(), patch);
        if (status.ok() && !Disk().unlinkAt(dir, hidden.name))
            status = Status::Of(Failure::System);
    }
    if (status.ok()) {
        Disk().syncFolder(folder);
        notice(NoticeOf(Recovered::Finished, Join(folder, owner->name)));
    } else {
        notice(NoticeOf(Recovered::LeftAlone, Join(folder, hidden.name), status));
    }
}

} // namespace

Status WriteOver(int from, int to) {
    struct stat st;
    if (::fstat(from, &st) != 0)
        return Status::Of(Failure::System);
    DiskIo& disk = Disk();
    if (!disk.copyRange(from, 0, to, 0, uint64_t(st.st_size)) || !disk.truncate(to, st.st_size) ||
        !disk.dataSync(to))
        return Status::Of(Failure::File);
    return Status::Ok();
}

void RecoverFolder(const std::string& folder,
                   const std::function<void(const std::string&)>& notice) {
    const std::vector<Entry> entries = ReadFolder(folder);
    Fd dir;
    for (const Entry& e : entries) {
        const std::optional<HiddenName> hidden = ParseHiddenName(e.name);
        if (!hidden)
            continue;
        if (!dir)
            dir.reset(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!dir)
            return;
        if (hidden->kind != HiddenKind::Copy)
            Finish(dir.get(), folder, e, *hidden, entries, notice);
        else if (const Fd fd = TakeAbandoned(dir.get(), e.name))
            Disk().unlinkAt(dir.get(), e.name);
    }
}

} // namespace orvo
