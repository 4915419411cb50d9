// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/base/folderentries.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace orvo {

std::vector<FolderEntry> EntriesOf(int dir) {
    std::vector<FolderEntry> entries;
    // A descriptor of its own: closedir() closes it, and reading moves only its position.
    const int copy = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!d) {
        if (copy >= 0)
            ::close(copy);
        return entries;
    }
    while (const dirent* e = ::readdir(d))
        entries.push_back({e->d_name, e->d_ino});
    ::closedir(d);
    return entries;
}

} // namespace orvo
