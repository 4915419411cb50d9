// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/disk/renamejournal.h"

#include <cctype>
#include <cerrno>
#include <set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tool/base/bytes.h"
#include "tool/base/checksums.h"
#include "tool/base/fileio.h"
#include "tool/base/paths.h"
#include "tool/disk/diskio.h"
#include "tool/disk/hiddenfiles.h"
#include "tool/disk/hiddennames.h"
#include "tool/disk/rename.h"

namespace orvo {

namespace {

// Every journal begins with this line; text that does not start with it is never decoded as a
// journal.
constexpr std::string_view kMagic = "orvo renames 1\n";
// The journal's name is this tag followed by a random ending; IsRenameJournalName accepts only
// that exact shape.
constexpr std::string_view kJournalTag = ".orvo-renames-";
// A temporary name is this tag, the journal's random ending, a dash and the entry's index, so each
// temporary name belongs to exactly one journal and one entry.
constexpr std::string_view kRenamingTag = ".orvo-renaming-";
// CaseOfNames makes its probe file under this tag; RecoverRenames removes a probe left by a killed
// run.
constexpr std::string_view kProbeTag = ".orvo-case-probe-";

// FNV-1a over the journal's bytes: tells a whole journal from a torn one.
uint64_t JournalSum(std::string_view data) {
    // EncodeRenameJournal sums every byte before the trailing 8, and DecodeRenameJournal
    // recomputes the sum over the same span.
    return Fnv1a64(kFnvStart, data.data(), data.size());
}

// A name of the journal's own folder, not a path that could lead out of it.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// A path below the folder: no empty, "." or ".." part, not absolute.
bool IsBelow(const std::string& path) {
    // Each slash-separated part must be a plain name. For "a/b" the parts are "a" then "b", and
    // then start becomes 4, past the size of 3. An empty path, a leading slash or a trailing slash
    // yields an empty part and fails.
    size_t start = 0;
    for (size_t slash = path.find('/'); start <= path.size(); slash = path.find('/', start)) {
        const size_t end = slash == std::string::npos ? path.size() : slash;
        if (!IsPlainName(path.substr(start, end - start)))
            return false;
        start = end + 1;
    }
    return true;
}

// The fields are taken in the order EncodeRenameJournal appends them. A temporary name must be a
// plain renaming name, so a journal cannot send a file out of its folder or onto another file's
// name.
bool TakeEntry(std::string_view& in, RenameEntry& e) {
    return TakeSized(in, e.oldName) && TakeSized(in, e.newName) && TakeSized(in, e.tempName) &&
           TakeLe64(in, e.device) && TakeLe64(in, e.inode) && IsBelow(e.oldName) &&
           IsPlainName(e.tempName) && IsRenamingName(e.tempName) && IsBelow(e.newName);
}

// lstat checks a link at `path` itself rather than what it points to. The file is recognised only
// by device and inode, never by its name.
bool IsAt(const std::string& path, const RenameEntry& e) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && uint64_t(st.st_dev) == e.device &&
           uint64_t(st.st_ino) == e.inode;
}

// Makes the entries of `folder` durable.
bool SyncFolderAt(const std::string& folder) {
    const Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir && Disk().syncFolder(dir.get());
}

// A new file named `prefix` and six random characters, made exclusively; `path` gets its name.
Fd MakeNamed(const std::string& prefix, std::string& path) {
    // Only a name clash leads to another try, up to 100 of them. Any other error returns the empty
    // Fd with errno left as the open set it.
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = prefix + RandomEnding();
        Fd fd =
            Disk().openAt(AT_FDCWD, path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd || errno != EEXIST)
            return fd;
    }
    return Fd();
}

using NameOfEntry = std::string RenameEntry::*;

// Every file at `from` goes to `to`: one half of a move.
std::optional<MoveFailure> MoveStep(const std::vector<RenameBatch>& batches, NameOfEntry from,
                                    NameOfEntry to) {
    // Entries are moved batch by batch in order, and the first failure reports the batch index,
    // the entry index and the error.
    for (size_t b = 0; b < batches.size(); ++b)
        for (size_t i = 0; i < batches[b].entries.size(); ++i) {
            const RenameEntry& e = batches[b].entries[i];
            const std::string source = PathIn(batches[b].folder, e.*from);
            const std::string target = PathIn(batches[b].folder, e.*to);
            int err = 0;
            if (IsAt(target, e)) { // a stop between the link and the unlink of a link rename
                if (IsAt(source, e))
                    Disk().unlinkAt(AT_FDCWD, source);
                continue;
            }
            // A file at neither name is skipped, so running a step again after a stop moves only
            // what is left. RenameNoReplace never overwrites another file.
            if (IsAt(source, e) && !RenameNoReplace(source, target, err))
                return MoveFailure{b, i, err};
        }
    return std::nullopt;
}

// Parents come first in `made`, and an existing folder counts as made, so this can run again after
// a stop. A failure always reports entry 0.
std::optional<MoveFailure> MakeFolders(const std::vector<RenameBatch>& batches) {
    for (size_t b = 0; b < batches.size(); ++b)
        for (const std::string& made : batches[b].made)
            if (::mkdir(PathIn(batches[b].folder, made).c_str(), 0777) != 0 && errno != EEXIST)
                return MoveFailure{b, 0, errno};
    return std::nullopt;
}

// Folders are removed in reverse order so that children go before their parents.
void RemoveMadeFolders(const std::vector<RenameBatch>& batches) {
    for (const RenameBatch& batch : batches)
        for (auto it = batch.made.rbegin(); it != batch.made.rend(); ++it)
            ::rmdir(PathIn(batch.folder, *it).c_str()); // only when empty
}

// Makes every folder the batch's files now lie in durable, then removes the journal.
bool SyncAndRemove(const RenameBatch& batch, const std::string& journal) {
    // The set counts each folder once. A folder that no longer exists, for example one removed
    // when a run went back, is skipped.
    std::set<std::string> folders{batch.folder};
    for (const RenameEntry& e : batch.entries)
        if (e.newName.find('/') != std::string::npos)
            folders.insert(PathIn(batch.folder, FolderOf(e.newName)));
    for (const std::string& folder : folders) {
        struct stat st;
        if (::stat(folder.c_str(), &st) == 0 && !SyncFolderAt(folder))
            return false;
    }
    // The journal goes only after every folder is durable. The final sync of the journal's removal
    // is not checked.
    if (!Disk().unlinkAt(AT_FDCWD, journal))
        return false;
    SyncFolderAt(batch.folder);
    return true;
}

// Opens and locks a journal that no live run holds and that this user may take.
Fd TakeJournal(const std::string& path, const std::function<void(const std::string&)>& notice) {
    // An empty Fd means the journal is not free to take. Only a journal owned by another user is
    // reported.
    bool another = false;
    Fd fd = TakeAbandoned(AT_FDCWD, path, &another);
    if (another)
        notice(path + ": the rename journal of another user; left alone");
    return fd;
}

bool IsProbeName(const std::string& name) {
    return name.size() == kProbeTag.size() + kRandomEndingSize && name.starts_with(kProbeTag) &&
           IsRandomEnding(std::string_view(name).substr(kProbeTag.size()));
}

void Recover(const std::string& folder, const struct stat& folderStat, const std::string& path,
             const std::function<void(const std::string&)>& notice) {
    // Without the journal's lock, or when it cannot be read, nothing is touched.
    const Fd fd = TakeJournal(path, notice);
    std::string text;
    if (!fd || !ReadWhole(fd.get(), text))
        return;
    std::optional<RenameBatch> batch =
        DecodeRenameJournal(text, folderStat.st_dev, folderStat.st_ino);
    if (!batch) { // torn, so never durable: none of its renames had begun
        Disk().unlinkAt(AT_FDCWD, path);
        return;
    }
    batch->folder = folder;
    const std::vector<RenameBatch> batches{*batch};
    const char* done = "finished the renames of a run that was interrupted";
    // The folders are made before any file moves. If making them or moving forward fails, every
    // file is sent back to its old name.
    if (MakeFolders(batches) || MoveFiles(batches, RenameWay::Forward)) {
        done = "took back the renames of a run that was interrupted, since not every file "
               "could take its new name";
        // If going back also fails, the journal stays so that a later run can try again.
        if (MoveFiles(batches, RenameWay::Back)) {
            notice(path + ": the renames of an interrupted run could not be finished nor taken "
                          "back; left alone");
            return;
        }
    }
    if (!SyncAndRemove(*batch, path))
        notice(path + ": the renames of an interrupted run are done, but its journal is kept");
    else
        notice(folder + ": " + done + " (" + std::to_string(batch->entries.size()) + " files)");
}

} // namespace

std::string EncodeRenameJournal(const RenameBatch& batch, uint64_t folderDevice,
                                uint64_t folderInode) {
    // Layout: magic, the folder's device and inode, the count of made folders and each of them,
    // the count of entries and each entry's three names, device and inode, and last the sum.
    std::string out(kMagic);
    AppendLe64(out, folderDevice);
    AppendLe64(out, folderInode);
    AppendLe64(out, batch.made.size());
    for (const std::string& made : batch.made)
        AppendSized(out, made);
    AppendLe64(out, batch.entries.size());
    for (const RenameEntry& e : batch.entries) {
        AppendSized(out, e.oldName);
        AppendSized(out, e.newName);
        AppendSized(out, e.tempName);
        AppendLe64(out, e.device);
        AppendLe64(out, e.inode);
    }
    AppendLe64(out, JournalSum(out));
    return out;
}

std::optional<RenameBatch> DecodeRenameJournal(std::string_view text, uint64_t folderDevice,
                                               uint64_t folderInode) {
    // The text must hold at least the magic and the 8-byte sum.
    if (text.size() < kMagic.size() + 8 || !text.starts_with(kMagic))
        return std::nullopt;
    std::string_view sumPart = text.substr(text.size() - 8);
    uint64_t sum = 0, device = 0, inode = 0, count = 0;
    if (!TakeLe64(sumPart, sum) || sum != JournalSum(text.substr(0, text.size() - 8)))
        return std::nullopt;
    std::string_view in = text.substr(kMagic.size(), text.size() - 8 - kMagic.size());
    // A count larger than the bytes left cannot be honest. The check also bounds the resize that
    // follows, so a corrupt count cannot ask for a huge allocation.
    if (!TakeLe64(in, device) || !TakeLe64(in, inode) || device != folderDevice ||
        inode != folderInode || !TakeLe64(in, count) || count > in.size())
        return std::nullopt;
    RenameBatch batch;
    batch.made.resize(size_t(count));
    for (std::string& made : batch.made)
        if (!TakeSized(in, made) || !IsBelow(made))
            return std::nullopt;
    if (!TakeLe64(in, count) || count > in.size())
        return std::nullopt;
    batch.entries.resize(size_t(count));
    for (RenameEntry& e : batch.entries)
        if (!TakeEntry(in, e))
            return std::nullopt;
    // Bytes left over after the last entry make the whole journal invalid.
    if (!in.empty())
        return std::nullopt;
    return batch;
}

bool IsRenameJournalName(const std::string& name) {
    return name.size() == kJournalTag.size() + kRandomEndingSize && name.starts_with(kJournalTag) &&
           IsRandomEnding(std::string_view(name).substr(kJournalTag.size()));
}

bool IsRenamingName(const std::string& name) {
    // `dash` is where the dash after the tag and the random ending must be. Requiring the size to
    // exceed dash + 1 means at least one digit follows it.
    const size_t dash = kRenamingTag.size() + kRandomEndingSize;
    return name.size() > dash + 1 && name.starts_with(kRenamingTag) && name[dash] == '-' &&
           IsRandomEnding(std::string_view(name).substr(kRenamingTag.size(), kRandomEndingSize)) &&
           name.find_first_not_of("0123456789", dash + 1) == std::string::npos;
}

int RenameJournal::begin(RenameBatch& batch) {
    struct stat folder, mine, now;
    if (::stat(batch.folder.c_str(), &folder) != 0)
        return errno;
    std::string pattern;
    Fd fd = MakeNamed(PathIn(batch.folder, std::string(kJournalTag)), pattern);
    if (!fd)
        return errno;
    // Still ours once locked: a recovery in another run may take a journal before its lock.
    if (::flock(fd.get(), LOCK_EX) != 0 || ::fstat(fd.get(), &mine) != 0 ||
        ::lstat(pattern.c_str(), &now) != 0 || now.st_ino != mine.st_ino)
        return EAGAIN;
    // The journal's own random ending is reused in every temporary name, and the index `i` keeps
    // each name unique within the batch.
    const std::string ending = pattern.substr(pattern.size() - kRandomEndingSize);
    for (size_t i = 0; i < batch.entries.size(); ++i)
        batch.entries[i].tempName = std::string(kRenamingTag) + ending + "-" + std::to_string(i);
    const std::string text = EncodeRenameJournal(batch, folder.st_dev, folder.st_ino);
    DiskIo& disk = Disk();
    // The journal and its name become durable before any file moves. On failure errno is saved
    // before the unlink, which may change it.
    if (!disk.writeAt(fd.get(), text.data(), text.size(), 0) || !disk.dataSync(fd.get()) ||
        !SyncFolderAt(batch.folder)) {
        const int err = errno;
        disk.unlinkAt(AT_FDCWD, pattern);
        return err;
    }
    // Keeping the descriptor keeps the lock until end(), so no recovery takes a live journal.
    fd_ = std::move(fd);
    path_ = pattern;
    return 0;
}

bool RenameJournal::end(const RenameBatch& batch) {
    // An empty path means begin() never succeeded or end() already ran. On failure the journal and
    // its lock stay.
    if (path_.empty() || !SyncAndRemove(batch, path_))
        return false;
    fd_.reset();
    path_.clear();
    return true;
}

std::optional<MoveFailure> MoveFiles(const std::vector<RenameBatch>& batches, RenameWay way) {
    // Every file reaches its temporary name before any file takes its new name, so chains and
    // cycles never collide. New folders are made between the two steps.
    if (way == RenameWay::Forward) {
        if (auto failed = MoveStep(batches, &RenameEntry::oldName, &RenameEntry::tempName))
            return failed;
        if (auto failed = MakeFolders(batches))
            return failed;
        return MoveStep(batches, &RenameEntry::tempName, &RenameEntry::newName);
    }
    // Going back reverses both steps, and the made folders are removed even when a step failed.
    if (auto failed = MoveStep(batches, &RenameEntry::newName, &RenameEntry::tempName))
        return failed;
    auto failed = MoveStep(batches, &RenameEntry::tempName, &RenameEntry::oldName);
    RemoveMadeFolders(batches);
    return failed;
}

NameCase CaseOfNames(const std::string& folder) {
    std::string existing = folder;
    struct stat st;
    // The walk climbs until a folder exists, stopping at "/" or ".".
    while (::stat(existing.c_str(), &st) != 0 && existing != "/" && existing != ".")
        existing = FolderOf(existing);
    std::string probe;
    const Fd fd = MakeNamed(PathIn(existing, std::string(kProbeTag)), probe);
    // If the probe cannot be made or locked, names are assumed to keep their case.
    if (!fd || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return NameCase::Kept;
    std::string twin = probe;
    // Only the last part of the path has its case swapped. The tag contains letters, so the twin
    // name always differs from the probe.
    for (size_t i = probe.size() - NameOf(probe).size(); i < twin.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(twin[i]);
        twin[i] = char(std::islower(c) ? std::toupper(c) : std::tolower(c));
    }
    struct stat mine, other;
    // The swapped name leading to the probe itself means the folder ignores case.
    const bool same = ::fstat(fd.get(), &mine) == 0 && ::lstat(twin.c_str(), &other) == 0 &&
                      mine.st_ino == other.st_ino && mine.st_dev == other.st_dev;
    Disk().unlinkAt(AT_FDCWD, probe);
    return same ? NameCase::Ignored : NameCase::Kept;
}

void RecoverRenames(const std::string& folder,
                    const std::function<void(const std::string&)>& notice) {
    std::vector<std::string> journals;
    // All names are collected and the folder is closed before any recovery renames or unlinks
    // files in it.
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(dir))
            if (IsRenameJournalName(e->d_name) || IsProbeName(e->d_name))
                journals.push_back(e->d_name);
        ::closedir(dir);
    }
    struct stat st;
    if (journals.empty() || ::stat(folder.c_str(), &st) != 0)
        return;
    for (const std::string& name : journals)
        if (!IsProbeName(name))
            Recover(folder, st, PathIn(folder, name), notice);
        else if (const Fd probe = TakeJournal(PathIn(folder, name), notice))
            Disk().unlinkAt(AT_FDCWD, PathIn(folder, name)); // a killed run's probe
}

} // namespace orvo
