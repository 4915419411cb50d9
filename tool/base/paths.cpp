// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/base/paths.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include <unistd.h>

namespace orvo {

// Examples: "a/b.flac" gives "a", "/b.flac" gives "/", "b.flac" gives ".", and "a/" gives "a".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A path ending in '/' has an empty name.
std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The "/" case keeps a file in the root from getting "//".
std::string PathIn(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string ExtensionOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // A dot counts only after the last slash and not as the name's first character; with no slash,
    // slash + 1 wraps to 0. So ".hidden", "x/.hidden" and "a.b/c" have none, and "Song.FLAC" gives
    // "flac".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
        return {};
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

std::string StemOf(const std::string& path) {
    const std::string ext = ExtensionOf(path);
    // Only the extension's length is used, so the cut keeps its case: "a/Song.FLAC" gives
    // "a/Song".
    return ext.empty() ? path : path.substr(0, path.size() - ext.size() - 1);
}

// When getcwd fails the path comes back unchanged; ".." parts are kept as written. Example: in
// "/home/u", "./a//b" gives "/home/u/a/b".
std::string FullPath(const std::string& path) {
    std::string full;
    if (path.empty() || path[0] != '/') {
        char here[PATH_MAX];
        if (!::getcwd(here, sizeof here))
            return path;
        full = here;
    }
    // The <= also takes the part after the last slash, or the whole path when there is none; slash
    // then stands at the end.
    for (size_t start = 0; start <= path.size();) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        const std::string part = path.substr(start, slash - start);
        if (!part.empty() && part != ".")
            full += (full == "/" ? "" : "/") + part;
        start = slash + 1;
    }
    // Only an absolute path of slashes and dots leaves full empty: "/./" gives "/".
    return full.empty() ? "/" : full;
}

} // namespace orvo
