/*
 * Turns the inputs given to the tool into a list of files to work on, plus failures with their
 * reasons. A regular file given directly is taken whatever its extension; a folder adds its
 * regular files that have an audio extension, and with `recursive` its subfolders too.
 * FolderWalker lists each folder's files before descending, with files and subfolders each sorted
 * by name, and it remembers each folder's device and inode so that none is read twice.
 */
#include "inputs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include <dirent.h>
#include <sys/stat.h>

#include "audiofile.h"

namespace orvo {

namespace {

// Name order: letters without regard to case, then the exact bytes, so the order is stable.
bool NameLess(const std::string& a, const std::string& b) {
    const int c = ::strcasecmp(a.c_str(), b.c_str());
    // Names equal apart from case, such as "A.mp3" and "a.mp3", fall back to byte order, which
    // puts "A.mp3" first.
    return c != 0 ? c < 0 : a < b;
}

std::string Join(const std::string& folder, const std::string& name) {
    // An empty folder or one ending in '/' gets no extra slash: ("dir/", "x") gives "dir/x".
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

class FolderWalker {
public:
    FolderWalker(InputList& list, bool recursive) : list_(list), recursive_(recursive) {}

    void walk(const std::string& folder, const struct stat& st) {
        // A folder reached twice through links is read once, which also stops loops.
        if (!seen_.insert({st.st_dev, st.st_ino}).second)
            return;
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) {
            list_.failures.push_back({folder, std::strerror(errno)});
            return;
        }
        std::vector<std::string> files;
        std::vector<std::pair<std::string, struct stat>> folders;
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..")
                continue;
            struct stat entry;
            const std::string path = Join(folder, name);
            // stat follows links, so a link to a file or folder counts as what it points to.
            if (::stat(path.c_str(), &entry) != 0)
                continue; // a dangling link gives nothing
            if (S_ISREG(entry.st_mode) && HasAudioExtension(name))
                files.push_back(name);
            else if (S_ISDIR(entry.st_mode) && recursive_)
                folders.emplace_back(name, entry);
        }
        ::closedir(dir);
        std::sort(files.begin(), files.end(), NameLess);
        for (const std::string& name : files)
            list_.files.push_back(Join(folder, name));
        std::sort(folders.begin(), folders.end(),
                  [](const auto& a, const auto& b) { return NameLess(a.first, b.first); });
        // Depth-first after this folder's own files, so those files come before anything in its
        // subfolders.
        for (const auto& [name, entry] : folders)
            walk(Join(folder, name), entry);
    }

private:
    InputList& list_;
    bool recursive_;
    std::set<std::pair<dev_t, ino_t>> seen_;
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

InputList CollectInputs(const std::vector<std::string>& inputs, bool recursive) {
    InputList list;
    FolderWalker walker(list, recursive);
    for (const std::string& input : inputs) {
        struct stat st;
        // A failing input is recorded and the remaining inputs are still handled.
        if (::stat(input.c_str(), &st) != 0)
            list.failures.push_back({input, std::strerror(errno)});
        else if (S_ISDIR(st.st_mode))
            walker.walk(input, st);
        else if (S_ISREG(st.st_mode))
            list.files.push_back(input);
        else
            list.failures.push_back({input, "not a regular file"});
    }
    return list;
}

} // namespace orvo
