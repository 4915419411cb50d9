// SPDX-License-Identifier: GPL-3.0-or-later
// A recovery file: what a run makes durable beside a file before it writes that file in place,
// so that the next run can finish a write that a crash stopped. A patch set holds the patches
// of several files of one folder, each as its own recovery file would, one after the other. It
// proves which file it belongs to: the file's identity before the write and its size after, all
// under a checksum, so that nothing is written into a file it was not made for (another file that
// took the inode, a file renamed to its name, a file changed since).
//
// The bytes, every number little-endian in 64 bits:
// - the header: "orvo recovery 2\n", the kind (1 redo, 2 patch), the file's device, inode,
//   size, change time and birth time (seconds, nanoseconds; 0 where the file system keeps none)
//   before the write, its size after, the count of regions, the length of the whole recovery
//   file, and the CRC-32 of the header before it;
// - a patch: per region its offset in the file, its length and its bytes. A redo file holds
//   one region, the whole new contents, from offset 4096 on, so that the kernel may share blocks
//   when it copies them;
// - last the CRC-32 of all that came before.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tool/disk/status.h"

namespace orvo {

// What tells one file from another and from itself changed: a reused inode comes with a new
// birth time, a change of contents or attributes with a new change time.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t ctimeSec = 0;
    int64_t ctimeNsec = 0;
    int64_t btimeSec = 0; // both 0 where the file system keeps no birth time
    int64_t btimeNsec = 0;

    bool operator==(const FileIdentity&) const = default;
    bool sameFile(const FileIdentity& other) const {
        return device == other.device && inode == other.inode && btimeSec == other.btimeSec &&
               btimeNsec == other.btimeNsec;
    }
    bool keepsBirthTime() const { return btimeSec != 0 || btimeNsec != 0; }
};

// The identity of the file open at `fd`; nothing when it cannot be read.
std::optional<FileIdentity> IdentityOf(int fd);

enum class RecoveryKind : uint64_t { Redo = 1, Patch = 2 };

// Where a redo file's contents begin.
constexpr uint64_t kRedoDataAt = 4096;

// New bytes to write into a file in place.
struct PatchRegion {
    uint64_t offset;
    std::string bytes;
};

struct Patch {
    FileIdentity before;
    uint64_t newSize = 0;
    std::vector<PatchRegion> regions;
};

std::string EncodePatch(const Patch& patch);

// Gives the redo file open at `fd`, whose `newSize` bytes of new contents already lie at
// kRedoDataAt, its header and checksum (read back in pieces). False with errno on failure.
bool SealRedo(int fd, const FileIdentity& before, uint64_t newSize);

// A region as a recovery file holds it: `length` bytes for `offset` of the file, found at `at`
// of the recovery file.
struct RecoveryRegion {
    uint64_t offset = 0;
    uint64_t length = 0;
    uint64_t at = 0;
};

struct Recovery {
    RecoveryKind kind = RecoveryKind::Redo;
    FileIdentity before;
    uint64_t newSize = 0;
    std::vector<RecoveryRegion> regions;
};

// The recovery file open at `fd`, when it is whole (its length that of its header, its
// checksums agree), of `kind`, for the file with `inode`, and writes nothing past the size
// after; nothing otherwise, also for a file of an earlier version. Read in bounded pieces,
// never whole into memory.
std::optional<Recovery> ReadRecovery(int fd, RecoveryKind kind, uint64_t inode);

// One patch of a patch set, a file of whole patches one after the other: where it lies in the
// set (from `at`, `length` bytes, a recovery file of its own when copied out) and what it holds.
struct SetMember {
    uint64_t at = 0;
    uint64_t length = 0;
    Recovery recovery;
};

// The patches of the patch set open at `fd`, when every one is whole; nothing otherwise.
std::optional<std::vector<SetMember>> ReadPatchSet(int fd);

// Blocks for every region of `patch` in the file open at `fd`, holes filled, so that a full
// disk stops a write in place before its first byte where the file system can reserve room.
// False with errno when there is no room.
bool ReserveRegions(int fd, const Patch& patch);

// Writes the regions of `patch` into the file open at `fd` and gives it its new size (not yet
// durable).
Status ApplyPatch(int fd, const Patch& patch);

// The same for the regions of `recovery`, read from the recovery file open at `from`, room for
// all of them reserved first.
Status ApplyRecovery(int from, const Recovery& recovery, int to);

// Whether the file open at `fd` already holds what `recovery` would make of it.
bool IsResultOf(int fd, int from, const Recovery& recovery);

} // namespace orvo
