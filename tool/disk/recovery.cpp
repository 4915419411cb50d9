// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/disk/recovery.h"

#include <cerrno>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tool/base/fd.h"
#include "tool/base/fileio.h"
#include "tool/base/folderentries.h"
#include "tool/base/paths.h"
#include "tool/disk/diskio.h"
#include "tool/disk/hiddenfiles.h"
#include "tool/disk/hiddennames.h"
#include "tool/disk/messages.h"
#include "tool/disk/recoveryfile.h"

namespace orvo {

namespace {

// Bytes of a file seen privately in memory: the file as it is, or with the regions of a
// recovery file written over it, which copies only the pages that they cover.
class View {
public:
    View() = default;
    ~View() {
        if (data_ != MAP_FAILED)
            ::munmap(data_, size_);
    }
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    bool ofFile(int fd, uint64_t at, uint64_t size) {
        size_ = size_t(size);
        if (size == 0)
            return true;
        data_ = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, off_t(at));
        return data_ != MAP_FAILED;
    }
    bool patched(int fd, uint64_t oldSize, int from, const Recovery& r) {
        size_ = size_t(r.newSize);
        if (size_ == 0)
            return true;
        data_ = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        const size_t kept = size_t(std::min<uint64_t>(oldSize, r.newSize));
        if (data_ == MAP_FAILED ||
            (kept > 0 && ::mmap(data_, kept, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, fd,
                                0) == MAP_FAILED))
            return false;
        for (const RecoveryRegion& region : r.regions)
            if (!ReadAllAt(from, static_cast<char*>(data_) + region.offset, size_t(region.length),
                           region.at))
                return false;
        return true;
    }
    Bytes bytes() const {
        return data_ == MAP_FAILED ? Bytes()
                                   : Bytes(static_cast<const unsigned char*>(data_), size_);
    }

private:
    void* data_ = MAP_FAILED;
    size_t size_ = 0;
};

// The file that a redo or patch file belongs to, by its inode.
const FolderEntry* OwnerOf(const std::vector<FolderEntry>& entries, const FolderEntry& hidden,
                           ino_t inode) {
    const FolderEntry* owner = nullptr;
    for (const FolderEntry& e : entries)
        if (e.inode == inode && e.name != hidden.name)
            owner = &e;
    return owner;
}

// The file is still as it was before the write: the result must keep its audio.
bool KeepsAudio(int fd, int journal, const Recovery& r, const std::string& path,
                const AudioCheck& check) {
    View before, after;
    const bool viewed = r.kind == RecoveryKind::Redo ? after.ofFile(journal, kRedoDataAt, r.newSize)
                                                     : after.patched(fd, r.before.size, journal, r);
    return check && viewed && before.ofFile(fd, 0, r.before.size) &&
           check(path, before.bytes(), after.bytes());
}

// Whether a file that the write had begun to change has a size that write could leave: a
// patch changes the size last, a redo grows the file as it writes.
bool SizeFitsTheWrite(uint64_t size, const Recovery& r) {
    if (r.kind == RecoveryKind::Patch)
        return size == r.before.size || size == r.newSize;
    return size <= std::max(r.before.size, r.newSize);
}

// Writes the new contents that the recovery file open at `journal` holds into the file `owner`
// in place and makes them durable, when they belong to it.
Status Rewrite(int dir, const FolderEntry& owner, const std::string& path, int journal,
               const Recovery& r, const AudioCheck& check) {
    // Without following a link, and without waiting on a FIFO put in its place.
    const Fd fd = Disk().openAt(dir, owner.name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (!fd)
        return errno == ELOOP || errno == ENXIO ? Status::Plain(Failure::OwnerReplaced)
                                                : Status::Of(Failure::System);
    struct stat st;
    const std::optional<FileIdentity> now = IdentityOf(fd.get());
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || !now || !now->sameFile(r.before))
        return Status::Plain(Failure::OwnerReplaced);
    if (*now == r.before) {
        if (!KeepsAudio(fd.get(), journal, r, path, check))
            return Status::Plain(Failure::OwnerAudio);
    } else if (IsResultOf(fd.get(), journal, r)) {
        return Status::Ok(); // written whole before the run stopped
    } else if (!r.before.keepsBirthTime() || !SizeFitsTheWrite(now->size, r) ||
               (now->ctimeSec == r.before.ctimeSec && now->ctimeNsec == r.before.ctimeNsec)) {
        // Without a birth time a change since cannot be told from the write's own; and a file
        // that the write had begun has a new change time.
        return Status::Plain(Failure::OwnerChanged);
    }
    if (Status s = ApplyRecovery(journal, r, fd.get()); !s.ok())
        return s;
    return Disk().dataSync(fd.get()) ? Status::Ok() : Status::Of(Failure::System);
}

// Finishes the write in place that a killed run began on the file with the inode of `kind`.
void Finish(int dir, const std::string& folder, const FolderEntry& hidden, const HiddenName& kind,
            const std::vector<FolderEntry>& entries, const RecoveryNotice& notice,
            const AudioCheck& check) {
    const Fd journal = TakeAbandoned(dir, hidden.name);
    if (!journal)
        return;
    const std::optional<Recovery> recovery = ReadRecovery(
        journal.get(), kind.kind == HiddenKind::Patch ? RecoveryKind::Patch : RecoveryKind::Redo,
        kind.inode);
    const FolderEntry* owner = recovery ? OwnerOf(entries, hidden, kind.inode) : nullptr;
    Status status = Status::Plain(recovery ? Failure::OwnerGone : Failure::Unproven);
    if (owner) {
        status = Rewrite(dir, *owner, PathIn(folder, owner->name), journal.get(), *recovery, check);
        if (status.ok() && !Disk().unlinkAt(dir, hidden.name))
            status = Status::Of(Failure::System);
    }
    if (status.ok()) {
        Disk().syncFolder(dir);
        notice(NoticeOf(Recovered::Finished, PathIn(folder, owner->name)));
    } else {
        notice(NoticeOf(Recovered::LeftAlone, PathIn(folder, hidden.name), status));
    }
}

// Makes a new patch set in the folder open at `dir` of the `members` of the set open at `from`,
// durable and named (`name` receives the name). False with errno when it cannot be made.
bool KeepMembers(int dir, const std::string& folder, int from,
                 const std::vector<SetMember>& members, std::string& name) {
    const std::string target = PathIn(folder, "orvo-patches");
    const Fd fd = MakeHiddenFile(dir, target, name);
    uint64_t at = 0;
    for (const SetMember& m : members) {
        if (!fd || !Disk().copyRange(from, off_t(m.at), fd.get(), off_t(at), m.length))
            return false;
        at += m.length;
    }
    if (!Disk().dataSync(fd.get()) ||
        !NameHiddenFile(dir, fd.get(), target, {HiddenKind::PatchSet, 0}, name))
        return false;
    return Disk().syncFolder(dir);
}

// Finishes the patches of the set `hidden` that a killed run was writing in place; keeps those
// it cannot finish in a new set.
void FinishSet(int dir, const std::string& folder, const FolderEntry& hidden,
               const std::vector<FolderEntry>& entries, const RecoveryNotice& notice,
               const AudioCheck& check) {
    const Fd set = TakeAbandoned(dir, hidden.name);
    if (!set)
        return;
    const std::optional<std::vector<SetMember>> members = ReadPatchSet(set.get());
    if (!members) {
        notice(NoticeOf(Recovered::LeftAlone, PathIn(folder, hidden.name),
                        Status::Plain(Failure::Unproven)));
        return;
    }
    std::vector<SetMember> left;
    for (const SetMember& m : *members) {
        const FolderEntry* owner = OwnerOf(entries, hidden, ino_t(m.recovery.before.inode));
        const Status status =
            owner ? Rewrite(dir, *owner, PathIn(folder, owner->name), set.get(), m.recovery, check)
                  : Status::Plain(Failure::OwnerGone);
        if (status.ok()) {
            notice(NoticeOf(Recovered::Finished, PathIn(folder, owner->name)));
            continue;
        }
        left.push_back(m);
        notice(NoticeOf(Recovered::LeftAlone, PathIn(folder, hidden.name), status));
    }
    std::string name = hidden.name;
    if (ShrinkSet(dir, folder, set.get(), members->size(), left, name))
        Disk().syncFolder(dir);
}

} // namespace

bool ShrinkSet(int dir, const std::string& folder, int fd, size_t count,
               const std::vector<SetMember>& left, std::string& name) {
    std::string smaller;
    if (!left.empty() && (left.size() == count || !KeepMembers(dir, folder, fd, left, smaller)))
        return false; // all of it still needed, or no room for a smaller set
    Disk().unlinkAt(dir, name);
    name = smaller;
    return true;
}

Status WriteOver(int from, uint64_t at, uint64_t size, int to) {
    DiskIo& disk = Disk();
    if (!disk.reserve(to, 0, off_t(size)) || !disk.copyRange(from, off_t(at), to, 0, size) ||
        !disk.truncate(to, off_t(size)) || !disk.dataSync(to))
        return Status::Of(Failure::File);
    return Status::Ok();
}

void RecoverFolder(int dir, const std::string& folder, const RecoveryNotice& notice,
                   const AudioCheck& check) {
    const std::vector<FolderEntry> entries = EntriesOf(dir);
    for (const FolderEntry& e : entries) {
        const std::optional<HiddenName> hidden = ParseHiddenName(e.name);
        if (!hidden)
            continue;
        if (hidden->kind == HiddenKind::PatchSet)
            FinishSet(dir, folder, e, entries, notice, check);
        else if (hidden->kind != HiddenKind::Copy)
            Finish(dir, folder, e, *hidden, entries, notice, check);
        else if (const Fd fd = TakeAbandoned(dir, e.name))
            Disk().unlinkAt(dir, e.name);
    }
}

void RecoverFolder(const std::string& folder, const RecoveryNotice& notice,
                   const AudioCheck& check) {
    const Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir)
        RecoverFolder(dir.get(), folder, notice, check);
}

} // namespace orvo
