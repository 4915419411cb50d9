/*
 * Names, creates and cleans up the hidden files that sit beside a target file in its own folder. A
 * hidden name is a dot, the target's name, ".orvo-" and six random letters or digits; a redo file
 * also carries the target's inode in hex between "redo-" and the random part. RenameHiddenFile
 * moves a file under a fresh name of that form without overwriting anything, and OverwriteWith
 * copies one open file's whole contents into another and makes them durable. CleanUpFolder lists a
 * folder, deletes abandoned copies and uses each abandoned redo file to finish the write into the
 * file with the matching inode, reporting through the notice callback. A hidden file is touched
 * only once this process holds its exclusive lock, so one locked by another process is skipped.
 */
#include "hiddenfiles.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvo {

namespace {

constexpr const char* kTag = ".orvo-";
constexpr const char* kRedo = "redo-";
// Length of the random tail; IsRandomPart and Classify expect exactly this many letters or digits
// at the end of a hidden name.
constexpr size_t kRandomChars = 6;

// "a/b" gives "a", "/b" gives "/", and a bare "b" gives ".", so the result can always be joined
// back with a name.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Avoids a doubled slash at the root: ("/", "x") gives "/x", while ("a", "x") gives "a/x".
std::string Join(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

bool IsRandomPart(const std::string& s) {
    if (s.size() != kRandomChars)
        return false;
    for (const char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    return true;
}

std::string RandomPart() {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Seeded once and shared by every call; a name that happens to clash is handled by
    // RenameHiddenFile drawing again.
    static std::mt19937_64 engine{std::random_device{}()};
    // sizeof counts the closing NUL, so the highest index is sizeof - 2, which leaves the NUL out:
    // 62 characters, indexes 0 to 61.
    std::uniform_int_distribution<size_t> pick(0, sizeof letters - 2);
    std::string s;
    for (size_t i = 0; i < kRandomChars; ++i)
        s += letters[pick(engine)];
    return s;
}

// What a folder entry is to the clean-up: a copy, a redo file with the inode it belongs to, or
// something else.
enum class Kind { Other, Copy, Redo };

// Example: ".song.mp3.orvo-aB3xY9" leaves head ".song.mp3.orvo-", which ends with the tag, so
// Copy; ".song.mp3.orvo-redo-1f-aB3xY9" gives a head ending in '-', the tag and "redo-" found at
// 9, hex "1f", so Redo with inode 31.
Kind Classify(const std::string& name, ino_t& inode) {
    // 13 characters is the least that holds a dot, the tag and the random part.
    if (name.size() < 1 + std::strlen(kTag) + kRandomChars || name[0] != '.')
        return Kind::Other;
    if (!IsRandomPart(name.substr(name.size() - kRandomChars)))
        return Kind::Other;
    const std::string head = name.substr(0, name.size() - kRandomChars);
    const std::string copyEnd = kTag;
    if (head.size() > copyEnd.size() &&
        head.compare(head.size() - copyEnd.size(), copyEnd.size(), copyEnd) == 0)
        return Kind::Copy;
    // ".NAME.orvo-redo-INODE-"
    if (head.back() != '-')
        return Kind::Other;
    const size_t start = head.rfind(std::string(kTag) + kRedo);
    // A match at 0 has neither the leading dot nor a name before the tag, unlike any name
    // RedoPrefix builds.
    if (start == std::string::npos || start == 0)
        return Kind::Other;
    const size_t digits = start + std::strlen(kTag) + std::strlen(kRedo);
    // The hex digits lie between "redo-" and the final '-' of the head.
    const std::string hex = head.substr(digits, head.size() - 1 - digits);
    // Only lower-case hex is accepted, as RedoPrefix writes it with "%llx".
    if (hex.empty() || hex.find_first_not_of("0123456789abcdef") != std::string::npos)
        return Kind::Other;
    inode = ino_t(std::stoull(hex, nullptr, 16));
    return Kind::Redo;
}

struct Entry {
    std::string name;
    ino_t inode;
};

// A folder that cannot be opened yields no entries, so the clean-up does nothing there.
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

// Opens and locks a hidden file that no live run holds; -1 when it is in use or not ours to take.
int TakeAbandoned(int dirfd, const std::string& name) {
    // O_NOFOLLOW refuses a symbolic link under the hidden name, and O_NONBLOCK keeps the open from
    // waiting if the name is a FIFO; the regular-file check below rejects both.
    const int fd = ::openat(dirfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat st, now;
    // Only our own runs' files (or root's) are taken: another user's could be planted to write
    // its contents into our files. Still the same file under that name once locked: another
    // run may have cleaned it up.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        (st.st_uid != ::geteuid() && st.st_uid != 0) || ::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
        ::fstatat(dirfd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_ino != st.st_ino ||
        now.st_dev != st.st_dev) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void FinishRedo(int dirfd, const std::string& folder, const Entry& redo, ino_t inode,
                const std::vector<Entry>& entries,
                const std::function<void(const std::string&)>& notice) {
    // The redo file stays open and locked for the whole repair, so another run cleaning the same
    // folder skips it.
    const int journal = TakeAbandoned(dirfd, redo.name);
    if (journal < 0)
        return;
    const Entry* target = nullptr;
    // Looks for the entry with the inode from the redo name, skipping the redo file itself; if
    // several match, the last one listed is used.
    for (const Entry& e : entries)
        if (e.inode == inode && e.name != redo.name)
            target = &e;
    const std::string journalPath = Join(folder, redo.name);
    // Cleared only once the copy succeeded and the redo file was unlinked, so every other outcome
    // ends in the report below.
    std::string error = "the file it belongs to is no longer in this folder";
    if (target) {
        // The inode check after opening guards against the name having passed to another file
        // since the folder was read. The redo file is unlinked only after OverwriteWith has synced
        // the data, and the folder is synced afterwards, so a crash in between leaves the redo
        // file for a later run to apply again.
        const int fd = ::openat(dirfd, target->name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st;
        if (fd < 0)
            error = std::strerror(errno);
        else if (::fstat(fd, &st) != 0 || st.st_ino != inode || !S_ISREG(st.st_mode))
            error = "the file it belongs to was replaced";
        else if (OverwriteWith(journal, fd, error) &&
                 ::unlinkat(dirfd, redo.name.c_str(), 0) == 0) {
            ::fsync(dirfd);
            notice(Join(folder, target->name) +
                   ": finished writing the changes of a run that was interrupted");
            error.clear();
        }
        if (fd >= 0)
            ::close(fd);
    }
    // On any failure the redo file is kept and its path reported with the reason.
    if (!error.empty())
        notice(journalPath + ": holds the new contents of a file that an interrupted run was " +
               "writing; left alone (" + error + ")");
    ::close(journal);
}

} // namespace

// Example: "/music/a.mp3" gives "/music/.a.mp3.orvo-".
std::string HiddenPrefix(const std::string& target) {
    // Keep the hidden name within the usual limit of 255 bytes for a name.
    return Join(FolderOf(target), "." + NameOf(target).substr(0, 200) + kTag);
}

// Inode 31 of "/m/a.mp3" gives "/m/.a.mp3.orvo-redo-1f-", the form Classify parses back to 31.
std::string RedoPrefix(const std::string& target, ino_t inode) {
    char hex[32];
    std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(inode));
    return HiddenPrefix(target) + kRedo + hex + "-";
}

// RENAME_NOREPLACE fails with EEXIST rather than overwrite an existing name, so a clash just draws
// a new random part; any other error, or 100 clashes, returns false with errno from the last
// attempt and `name` holding the last name tried.
bool RenameHiddenFile(const std::string& from, const std::string& prefix, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = prefix + RandomPart();
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// Copies all of `from` starting at offset 0 into `to` starting at offset 0, then truncates `to` to
// that size and syncs its data, so `to` ends with exactly those bytes even if it was longer
// before.
bool OverwriteWith(int from, int to, std::string& error) {
    struct stat st;
    if (::fstat(from, &st) != 0) {
        error = std::strerror(errno);
        return false;
    }
    off_t in = 0, out = 0;
    while (in < st.st_size) {
        // copy_file_range advances both offsets itself, so a positive return simply loops again.
        const ssize_t n = ::copy_file_range(from, &in, to, &out, size_t(st.st_size - in), 0);
        if (n > 0)
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 before the end counts as failure; only errors meaning the kernel cannot
        // copy between these files switch to the buffer loop, which carries on from the offsets
        // already reached.
        if (n == 0 ||
            (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)) {
            error = "cannot write the file: " +
                    std::string(n == 0 ? "short copy" : std::strerror(errno));
            return false;
        }
        // The kernel cannot copy here: through a buffer.
        std::vector<char> buffer(1 << 20);
        while (in < st.st_size) {
            const ssize_t r = ::pread(from, buffer.data(), buffer.size(), in);
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0) {
                error = "cannot read the new contents";
                return false;
            }
            // pwrite may write less than asked; the rest goes out at the advancing offset, with
            // EINTR retried.
            for (ssize_t done = 0; done < r;) {
                const ssize_t w = ::pwrite(to, buffer.data() + done, size_t(r - done), out);
                if (w < 0 && errno == EINTR)
                    continue;
                if (w <= 0) {
                    error = "cannot write the file: " + std::string(std::strerror(errno));
                    return false;
                }
                done += w;
                out += w;
            }
            in += r;
        }
    }
    if (::ftruncate(to, st.st_size) != 0 || ::fdatasync(to) != 0) {
        error = "cannot write the file: " + std::string(std::strerror(errno));
        return false;
    }
    return true;
}

// The folder is opened only when a hidden name turns up, and the clean-up stops if it cannot be
// opened. Copies are unlinked only after TakeAbandoned has locked them; each redo file goes to
// FinishRedo together with the whole listing, in which its target is looked up by inode.
void CleanUpFolder(const std::string& folder,
                   const std::function<void(const std::string&)>& notice) {
    const std::vector<Entry> entries = ReadFolder(folder);
    int dirfd = -1;
    for (const Entry& e : entries) {
        ino_t inode = 0;
        const Kind kind = Classify(e.name, inode);
        if (kind == Kind::Other)
            continue;
        if (dirfd < 0)
            dirfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirfd < 0)
            return;
        if (kind == Kind::Redo) {
            FinishRedo(dirfd, folder, e, inode, entries, notice);
        } else if (const int fd = TakeAbandoned(dirfd, e.name); fd >= 0) {
            ::unlinkat(dirfd, e.name.c_str(), 0);
            ::close(fd);
        }
    }
    if (dirfd >= 0)
        ::close(dirfd);
}

} // namespace orvo
