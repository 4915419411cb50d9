// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/cli/inputs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tool/base/paths.h"

namespace orvo {

namespace {

// Name order: letters without regard to case, then the exact bytes, so the order is stable.
bool NameLess(const std::string& a, const std::string& b) {
    const int c = ::strcasecmp(a.c_str(), b.c_str());
    return c != 0 ? c < 0 : a < b;
}

std::string Join(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

using FileId = std::pair<dev_t, ino_t>;

FileId IdOf(const struct stat& st) {
    return {st.st_dev, st.st_ino};
}

class Collector {
public:
    Collector(InputList& list, FolderDepth depth) : list_(list), depth_(depth) {}

    void addFile(const std::string& path, const struct stat& st) {
        const auto [it, fresh] = files_.emplace(IdOf(st), list_.files.size());
        if (fresh)
            list_.files.push_back(path);
        else
            list_.repeats.push_back({path, list_.files[it->second]});
    }

    // Reads the folder open at `fd`, which it closes.
    void walk(int fd, const std::string& folder) {
        struct stat st;
        DIR* dir = ::fstat(fd, &st) == 0 ? ::fdopendir(fd) : nullptr;
        if (!dir) {
            list_.failures.push_back({folder, std::strerror(errno)});
            ::close(fd);
            return;
        }
        // A folder named twice, or named and also below another named folder, is read once.
        if (!folders_.insert(IdOf(st)).second) {
            ::closedir(dir);
            return;
        }
        std::vector<std::pair<std::string, struct stat>> files;
        std::vector<std::string> folders;
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..")
                continue;
            struct stat entry;
            if (::fstatat(::dirfd(dir), e->d_name, &entry, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            // A link to a file gives the file; a link to a folder may lead anywhere, up to the
            // root of the disk, so it is not entered. A dangling link gives nothing.
            if (S_ISLNK(entry.st_mode) &&
                (::fstatat(::dirfd(dir), e->d_name, &entry, 0) != 0 || !S_ISREG(entry.st_mode)))
                continue;
            if (S_ISREG(entry.st_mode) && HasAudioExtension(name))
                files.emplace_back(name, entry);
            else if (S_ISDIR(entry.st_mode) && depth_ == FolderDepth::WithSubfolders)
                folders.push_back(name);
        }
        std::sort(files.begin(), files.end(),
                  [](const auto& a, const auto& b) { return NameLess(a.first, b.first); });
        for (const auto& [name, entry] : files)
            addFile(Join(folder, name), entry);
        std::sort(folders.begin(), folders.end(), NameLess);
        // Opened through the folder itself, so that a subfolder swapped for a link meanwhile
        // is not followed either.
        for (const std::string& name : folders) {
            const std::string path = Join(folder, name);
            const int sub = ::openat(::dirfd(dir), name.c_str(),
                                     O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) {
                if (errno != ELOOP && errno != ENOTDIR) // no longer a folder: nothing to read
                    list_.failures.push_back({path, std::strerror(errno)});
                continue;
            }
            walk(sub, path);
        }
        ::closedir(dir);
    }

private:
    InputList& list_;
    FolderDepth depth_;
    std::map<FileId, size_t> files_; // index in list_.files
    std::set<FileId> folders_;
};

} // namespace

const std::vector<std::string>& AudioExtensions() {
    static const std::vector<std::string> exts = {"mp3", "ogg", "mpc", "mp+",
                                                  "aac", "ape", "wv",  "flac"};
    return exts;
}

bool HasAudioExtension(const std::string& path) {
    const std::string ext = ExtensionOf(path);
    const auto& exts = AudioExtensions();
    return std::find(exts.begin(), exts.end(), ext) != exts.end();
}

InputList CollectInputs(const std::vector<std::string>& inputs, FolderDepth depth) {
    InputList list;
    Collector collector(list, depth);
    for (const std::string& input : inputs) {
        struct stat st;
        if (::stat(input.c_str(), &st) != 0) {
            list.failures.push_back({input, std::strerror(errno)});
        } else if (S_ISDIR(st.st_mode)) {
            const int fd = ::open(input.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0)
                list.failures.push_back({input, std::strerror(errno)});
            else
                collector.walk(fd, input);
        } else if (S_ISREG(st.st_mode)) {
            collector.addFile(input, st);
        } else {
            list.failures.push_back({input, "not a regular file"});
        }
    }
    return list;
}

} // namespace orvo
