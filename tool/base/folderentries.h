// SPDX-License-Identifier: GPL-3.0-or-later
// The entries of a folder held open, read without moving the holder's own position in it.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace orvo {

struct FolderEntry {
    std::string name;
    ino_t inode;
};

// Every entry of the folder open at `dir`, "." and ".." among them, in the order the folder
// gives them; none when it cannot be read.
std::vector<FolderEntry> EntriesOf(int dir);

} // namespace orvo
