// SPDX-License-Identifier: GPL-3.0-or-later
// Every call by which disk/ changes what is on disk: creating, writing, flushing, renaming and
// removing files. They all go through the process's current DiskIo, so that a test can put
// another one in its place and make any of them fail, stop the process after one, or lose what
// was not yet flushed, as a crash would; the real one is SystemIo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <string>

#include <sys/types.h>

#include "tool/base/fd.h"

namespace orvo {

class DiskIo {
public:
    virtual ~DiskIo() = default;

    // openat(): a file opened to be written (or created, with O_CREAT in `flags`).
    virtual Fd openAt(int dir, const std::string& path, int flags, mode_t mode = 0) = 0;
    // openat(O_TMPFILE): a new file without a name in the folder open at `dir`, which no other
    // process can see until linkUnnamed() names it. Fails with EOPNOTSUPP or EISDIR where the
    // file system has no such files.
    virtual Fd makeUnnamed(int dir) = 0;
    // linkat(): gives the file open at `fd` the name `name` in the folder open at `dir`; fails
    // with EEXIST rather than replace a name.
    virtual bool linkUnnamed(int fd, int dir, const std::string& name) = 0;
    // The whole of `size` bytes at `at`, across short writes.
    virtual bool writeAt(int fd, const char* data, size_t size, off_t at) = 0;
    // `length` bytes from `from` of `in` to `at` of `out`, by the kernel where it can.
    virtual bool copyRange(int in, off_t from, int out, off_t at, uint64_t length) = 0;
    virtual bool truncate(int fd, off_t size) = 0;
    // Blocks for the `length` bytes at `at`, holes filled, without changing the size; a file
    // system that cannot reserve room (btrfs, which writes every block anew) counts as done.
    virtual bool reserve(int fd, off_t at, off_t length) = 0;
    virtual bool dataSync(int fd) = 0;
    // sync_file_range() with `flags`: starts or waits for the writing of the data, and makes
    // nothing durable on its own.
    virtual bool syncRange(int fd, unsigned flags) = 0;
    // fsync() of the folder open at `dir`: makes its entries durable.
    virtual bool syncFolder(int dir) = 0;
    // syncfs() of the file system of `fd`: makes every file's data and every folder's entries
    // on it durable, in one commit.
    virtual bool syncFileSystem(int fd) = 0;
    // Names are relative to the folder open at `dir` (AT_FDCWD: to the working folder).
    virtual bool rename(int dir, const std::string& from, const std::string& to) = 0;
    // renameat2(RENAME_NOREPLACE): fails with EEXIST rather than replace `to`.
    virtual bool renameNoReplace(int dir, const std::string& from, const std::string& to) = 0;
    virtual bool link(int dir, const std::string& from, const std::string& to) = 0;
    virtual bool unlinkAt(int dir, const std::string& path) = 0;
    // Whether the file system of `fd` journals with its data in order, so that one flush of
    // any of its files carries the data written (and waited for) before it, and every change
    // of a folder made before it (ext3/4 with ordered or journalled data, XFS).
    virtual bool journalsInOrder(int fd) = 0;
    // Runs `work`, which changes the disk through this object only, beside the caller where it
    // can (the flush of one batch while the next is written); the future is ready once it ran.
    // Here at once, in the caller's order of calls.
    virtual std::future<void> aside(std::function<void()> work);
};

class SystemIo : public DiskIo {
public:
    Fd openAt(int dir, const std::string& path, int flags, mode_t mode = 0) override;
    Fd makeUnnamed(int dir) override;
    bool linkUnnamed(int fd, int dir, const std::string& name) override;
    bool writeAt(int fd, const char* data, size_t size, off_t at) override;
    bool copyRange(int in, off_t from, int out, off_t at, uint64_t length) override;
    bool truncate(int fd, off_t size) override;
    bool reserve(int fd, off_t at, off_t length) override;
    bool dataSync(int fd) override;
    bool syncRange(int fd, unsigned flags) override;
    bool syncFolder(int dir) override;
    bool syncFileSystem(int fd) override;
    bool rename(int dir, const std::string& from, const std::string& to) override;
    bool renameNoReplace(int dir, const std::string& from, const std::string& to) override;
    bool link(int dir, const std::string& from, const std::string& to) override;
    bool unlinkAt(int dir, const std::string& path) override;
    bool journalsInOrder(int fd) override;
    // On a thread of its own, which takes none of the signals that end a run.
    std::future<void> aside(std::function<void()> work) override;
};

// The DiskIo in use: a SystemIo unless a ScopedDiskIo put another in its place.
DiskIo& Disk();

// Puts `io` in place of the current DiskIo for as long as it lives.
class ScopedDiskIo {
public:
    explicit ScopedDiskIo(DiskIo& io);
    ~ScopedDiskIo();
    ScopedDiskIo(const ScopedDiskIo&) = delete;
    ScopedDiskIo& operator=(const ScopedDiskIo&) = delete;

private:
    DiskIo* previous_;
};

} // namespace orvo
