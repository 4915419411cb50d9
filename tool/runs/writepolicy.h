// SPDX-License-Identifier: GPL-3.0-or-later
// How a run writes what it changes: which files are changed in memory and which through pieces,
// how a new tag in front of the audio is padded, and how many files share a flush to disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orvo {

struct WritePolicy {
    // Files up to this size are read and changed in memory; larger ones through pieces of the
    // original, so that only what changes is written.
    uint64_t inMemoryLimit = uint64_t(1) << 20;
    // From this size on, a tag that moves the audio is padded to keep the audio's place within a
    // disk block, so that copies on file systems that share blocks can share the audio's.
    uint64_t alignFrom = uint64_t(1) << 20;
    uint64_t block = 4096;
    // A batch shares one flush to disk, which runs while the next batch is written; twice its
    // size bounds the hidden files an unblockable kill could leave, once the delay before an
    // interrupt is honoured.
    size_t batchFiles = 256;
    size_t batchBytes = size_t(64) << 20;
    // Hears the list of files once it is made, before any is read: where the tests swap a file
    // for something else, as another program could.
    std::function<void(const std::vector<std::string>& files)> listed;
};

} // namespace orvo
