// SPDX-License-Identifier: GPL-3.0-or-later
// The reader of recovery files, which a run finds on disk and must not trust: any bytes, put in
// a file in memory, read as the kind and for the inode they name themselves, and as a patch
// set. A recovery that is taken must write nothing past the size it gives its file, and read
// nothing past its own end; a set's patches must lie one after the other within the set.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include <sys/mman.h>
#include <unistd.h>

#include "tool/base/bytes.h"
#include "tool/base/fd.h"
#include "tool/base/fileio.h"
#include "tool/disk/recoveryfile.h"

namespace {

// Every region within the size it gives its file and within [from, end) of what was read.
void CheckRegions(const orvo::Recovery& recovery, uint64_t from, uint64_t end) {
    for (const orvo::RecoveryRegion& r : recovery.regions)
        if (r.offset > recovery.newSize || r.length > recovery.newSize - r.offset || r.at < from ||
            r.at > end || r.length > end - r.at)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Where the header keeps the kind and the inode: after "orvo recovery 2\n", and the device.
    constexpr size_t kKindAt = 16, kInodeAt = 32;
    const orvo::Fd fd(::memfd_create("recovery", MFD_CLOEXEC));
    if (!fd || !orvo::WriteAllAt(fd.get(), reinterpret_cast<const char*>(data), size, 0))
        return 0;
    const uint64_t kind = size >= kKindAt + 8 ? orvo::Le64(data + kKindAt) : 0;
    const uint64_t inode = size >= kInodeAt + 8 ? orvo::Le64(data + kInodeAt) : 0;
    const std::optional<orvo::Recovery> recovery = orvo::ReadRecovery(
        fd.get(), kind == 2 ? orvo::RecoveryKind::Patch : orvo::RecoveryKind::Redo, inode);
    if (recovery)
        CheckRegions(*recovery, 0, size);
    uint64_t next = 0;
    if (const auto set = orvo::ReadPatchSet(fd.get()))
        for (const orvo::SetMember& m : *set) {
            if (m.at != next || m.length > size - m.at)
                std::abort();
            CheckRegions(m.recovery, m.at, m.at + m.length);
            next = m.at + m.length;
        }
    return 0;
}
