// SPDX-License-Identifier: GPL-3.0-or-later
// When what was written is on disk for good. A flush per file costs a journal commit and a
// flush of the disk's cache each. Where the file system journals in order (ext3/4 with ordered
// or journalled data, XFS), it is enough to wait until each file's data is written, then flush
// one file: its journal commit carries the earlier files' metadata and its cache flush their
// data. Elsewhere (no journal, btrfs, which logs each file on its own) a lone file is flushed,
// and several files are made durable by one commit of the whole file system (syncfs).
#pragma once

#include <map>
#include <string>
#include <vector>

#include <sys/types.h>

#include "tool/disk/status.h"

namespace orvo {

class FlushPolicy {
public:
    // Asked of the file system once per device.
    bool journalsInOrder(int fd);

    // Makes the data of the files open at `fds` durable, sharing the flushes where the file
    // system allows. Skips the files whose status already failed or whose fd is -1; a file
    // that is not known to be durable afterwards fails with `what`.
    void flush(const std::vector<int>& fds, std::vector<Status>& statuses, Failure what);

private:
    std::map<dev_t, bool> ordered_;
};

// Starts writing the data of the file open at `fd`, so that a later flush waits less.
void StartWriting(int fd);

} // namespace orvo
