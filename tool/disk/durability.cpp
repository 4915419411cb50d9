// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/disk/durability.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "tool/disk/diskio.h"

namespace orvo {

namespace {

constexpr unsigned kWaitAndWrite =
    SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;

dev_t DeviceOf(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 ? st.st_dev : dev_t(-1);
}

} // namespace

bool FlushPolicy::journalsInOrder(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    if (const auto it = ordered_.find(st.st_dev); it != ordered_.end())
        return it->second;
    return ordered_[st.st_dev] = Disk().journalsInOrder(fd);
}

// Where the file system journals in order: each file's data written and waited for, then one
// flush of the last file of the device carries them all. Elsewhere a device with one file
// flushes that file; one with more starts writing them all, then makes the whole file system
// durable in one commit, rather than one commit per file (btrfs, ext4 without a journal).
void FlushPolicy::flush(const std::vector<int>& fds, std::vector<Status>& statuses, Failure what) {
    DiskIo& disk = Disk();
    for (size_t i = 0; i < fds.size(); ++i) // all of them under way before waiting for one
        if (fds[i] >= 0 && statuses[i].ok() && !disk.syncRange(fds[i], SYNC_FILE_RANGE_WRITE))
            statuses[i] = Status::Of(what);
    std::map<dev_t, size_t> lastOnDevice;
    std::map<dev_t, std::vector<size_t>> unordered;
    for (size_t i = 0; i < fds.size(); ++i) {
        struct stat st;
        if (fds[i] < 0 || !statuses[i].ok())
            continue;
        if (::fstat(fds[i], &st) != 0)
            statuses[i] = Status::Of(what);
        else if (!journalsInOrder(fds[i]))
            unordered[st.st_dev].push_back(i);
        else if (!disk.syncRange(fds[i], kWaitAndWrite))
            statuses[i] = Status::Of(what);
        else
            lastOnDevice[st.st_dev] = i;
    }
    for (const auto& [device, files] : unordered) {
        const int fd = fds[files.front()];
        if (files.size() == 1 ? disk.dataSync(fd) : disk.syncFileSystem(fd))
            continue;
        const Status failed = Status::Of(what);
        for (const size_t k : files) // none of them is known to be safe
            statuses[k] = failed;
    }
    for (const auto& [device, last] : lastOnDevice) {
        if (disk.dataSync(fds[last]))
            continue;
        const Status failed = Status::Of(what);
        for (size_t k = 0; k < fds.size(); ++k) // then none of them is known to be safe
            if (fds[k] >= 0 && DeviceOf(fds[k]) == device)
                statuses[k] = failed;
    }
}

void StartWriting(int fd) {
    Disk().syncRange(fd, SYNC_FILE_RANGE_WRITE);
}

} // namespace orvo
