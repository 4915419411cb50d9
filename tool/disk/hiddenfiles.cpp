#include "tool/disk/hiddenfiles.h"

#include "tool/base/fileio.h"
#include "tool/base/paths.h"

#include <array>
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
constexpr const char* kPatch = "patch-";
constexpr char kPatchMagic[] = "orvo patch 1\n";
constexpr size_t kRandomChars = 6;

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
    static std::mt19937_64 engine{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof letters - 2);
    std::string s;
    for (size_t i = 0; i < kRandomChars; ++i)
        s += letters[pick(engine)];
    return s;
}

// What a folder entry is to the clean-up: a copy, a redo or patch file with the inode it belongs
// to, or something else.
enum class Kind { Other, Copy, Redo, Patch };

// ".NAME.orvo-KIND-INODE-" ends `head`: the inode.
bool InodeAfter(const std::string& head, const char* kind, ino_t& inode) {
    const size_t start = head.rfind(std::string(kTag) + kind);
    if (start == std::string::npos || start == 0)
        return false;
    const size_t digits = start + std::strlen(kTag) + std::strlen(kind);
    if (digits >= head.size())
        return false;
    const std::string hex = head.substr(digits, head.size() - 1 - digits);
    if (hex.empty() || hex.size() > 16 ||
        hex.find_first_not_of("0123456789abcdef") != std::string::npos)
        return false;
    inode = ino_t(std::stoull(hex, nullptr, 16));
    return true;
}

Kind Classify(const std::string& name, ino_t& inode) {
    if (name.size() < 1 + std::strlen(kTag) + kRandomChars || name[0] != '.')
        return Kind::Other;
    if (!IsRandomPart(name.substr(name.size() - kRandomChars)))
        return Kind::Other;
    const std::string head = name.substr(0, name.size() - kRandomChars);
    const std::string copyEnd = kTag;
    if (head.size() > copyEnd.size() &&
        head.compare(head.size() - copyEnd.size(), copyEnd.size(), copyEnd) == 0)
        return Kind::Copy;
    if (head.back() != '-')
        return Kind::Other;
    if (InodeAfter(head, kRedo, inode))
        return Kind::Redo;
    if (InodeAfter(head, kPatch, inode))
        return Kind::Patch;
    return Kind::Other;
}

uint32_t Crc32(std::string_view data) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (const char ch : data)
        c = table[(c ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void PutNumber(std::string& out, uint64_t value) {
    for (int i = 0; i < 8; ++i)
        out += char((value >> (8 * i)) & 0xFF);
}

bool GetNumber(std::string_view& in, uint64_t& value) {
    if (in.size() < 8)
        return false;
    value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(in[size_t(i)]);
    in.remove_prefix(8);
    return true;
}

bool ReadWhole(int fd, std::string& out) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        out.append(buffer, size_t(n));
    }
}

struct Entry {
    std::string name;
    ino_t inode;
};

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

// Finishes the write in place that a killed run began on the file with `inode`: from a redo
// file (the whole new contents) or a patch file (the new runs). A patch file that is not whole
// was never made durable, so its run had not begun to write: it is dropped.
void FinishInterrupted(int dirfd, const std::string& folder, const Entry& hidden, Kind kind,
                       ino_t inode, const std::vector<Entry>& entries,
                       const std::function<void(const std::string&)>& notice) {
    const int journal = TakeAbandoned(dirfd, hidden.name);
    if (journal < 0)
        return;
    std::optional<Patch> patch;
    if (kind == Kind::Patch) {
        std::string text;
        if (ReadWhole(journal, text))
            patch = DecodePatch(text);
        if (!patch || patch->inode != inode) {
            ::unlinkat(dirfd, hidden.name.c_str(), 0);
            ::close(journal);
            return;
        }
    }
    const Entry* target = nullptr;
    for (const Entry& e : entries)
        if (e.inode == inode && e.name != hidden.name)
            target = &e;
    std::string error = "the file it belongs to is no longer in this folder";
    if (target) {
        const int fd = ::openat(dirfd, target->name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st;
        if (fd < 0)
            error = std::strerror(errno);
        else if (::fstat(fd, &st) != 0 || st.st_ino != inode || !S_ISREG(st.st_mode))
            error = "the file it belongs to was replaced";
        else if (patch && uint64_t(st.st_size) != patch->oldSize &&
                 uint64_t(st.st_size) != patch->newSize)
            error = "the file it belongs to has changed since";
        else if ((patch ? ApplyPatch(fd, *patch, error) && ::fdatasync(fd) == 0
                        : OverwriteWith(journal, fd, error)) &&
                 ::unlinkat(dirfd, hidden.name.c_str(), 0) == 0) {
            ::fsync(dirfd);
            notice(Join(folder, target->name) +
                   ": finished writing the changes of a run that was interrupted");
            error.clear();
        } else if (error.empty()) {
            error = std::strerror(errno);
        }
        if (fd >= 0)
            ::close(fd);
    }
    if (!error.empty())
        notice(Join(folder, hidden.name) + ": holds the changes of a file that an interrupted " +
               "run was writing; left alone (" + error + ")");
    ::close(journal);
}

} // namespace

std::string HiddenPrefix(const std::string& target) {
    // Keep the hidden name within the usual limit of 255 bytes for a name.
    return Join(FolderOf(target), "." + NameOf(target).substr(0, 200) + kTag);
}

std::string RedoPrefix(const std::string& target, ino_t inode, bool patch) {
    char hex[32];
    std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(inode));
    return HiddenPrefix(target) + (patch ? kPatch : kRedo) + hex + "-";
}

std::string EncodePatch(const Patch& patch) {
    std::string out = kPatchMagic;
    PutNumber(out, patch.inode);
    PutNumber(out, patch.oldSize);
    PutNumber(out, patch.newSize);
    PutNumber(out, patch.regions.size());
    for (const PatchRegion& r : patch.regions) {
        PutNumber(out, r.offset);
        PutNumber(out, r.bytes.size());
        out += r.bytes;
    }
    PutNumber(out, Crc32(out));
    return out;
}

std::optional<Patch> DecodePatch(std::string_view text) {
    const size_t magic = std::strlen(kPatchMagic);
    if (text.size() < magic + 8 || text.substr(0, magic) != kPatchMagic)
        return std::nullopt;
    std::string_view crcPart = text.substr(text.size() - 8);
    uint64_t crc = 0;
    if (!GetNumber(crcPart, crc) || crc != Crc32(text.substr(0, text.size() - 8)))
        return std::nullopt;
    std::string_view in = text.substr(magic, text.size() - 8 - magic);
    Patch patch;
    uint64_t count = 0;
    if (!GetNumber(in, patch.inode) || !GetNumber(in, patch.oldSize) ||
        !GetNumber(in, patch.newSize) || !GetNumber(in, count))
        return std::nullopt;
    for (uint64_t i = 0; i < count; ++i) {
        PatchRegion r;
        uint64_t length = 0;
        if (!GetNumber(in, r.offset) || !GetNumber(in, length) || in.size() < length ||
            r.offset + length > patch.newSize)
            return std::nullopt;
        r.bytes = std::string(in.substr(0, length));
        in.remove_prefix(length);
        patch.regions.push_back(std::move(r));
    }
    if (!in.empty())
        return std::nullopt;
    return patch;
}

bool ApplyPatch(int fd, const Patch& patch, std::string& error) {
    // Room first, so that a full disk stops the write before it has begun.
    if (patch.newSize > patch.oldSize &&
        ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(patch.newSize)) != 0 && errno != EOPNOTSUPP) {
        error = "cannot write the file: " + std::string(std::strerror(errno));
        return false;
    }
    for (const PatchRegion& r : patch.regions)
        if (!WriteAllAt(fd, r.bytes.data(), r.bytes.size(), off_t(r.offset))) {
            error = "cannot write the file: " + std::string(std::strerror(errno));
            return false;
        }
    if (::ftruncate(fd, off_t(patch.newSize)) != 0) {
        error = "cannot write the file: " + std::string(std::strerror(errno));
        return false;
    }
    return true;
}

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

bool OverwriteWith(int from, int to, std::string& error) {
    struct stat st;
    if (::fstat(from, &st) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (!CopyRange(from, 0, to, 0, uint64_t(st.st_size))) {
        error = "cannot write the file: " + std::string(std::strerror(errno));
        return false;
    }
    if (::ftruncate(to, st.st_size) != 0 || ::fdatasync(to) != 0) {
        error = "cannot write the file: " + std::string(std::strerror(errno));
        return false;
    }
    return true;
}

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
        if (kind == Kind::Redo || kind == Kind::Patch) {
            FinishInterrupted(dirfd, folder, e, kind, inode, entries, notice);
        } else if (const int fd = TakeAbandoned(dirfd, e.name); fd >= 0) {
            ::unlinkat(dirfd, e.name.c_str(), 0);
            ::close(fd);
        }
    }
    if (dirfd >= 0)
        ::close(dirfd);
}

} // namespace orvo
