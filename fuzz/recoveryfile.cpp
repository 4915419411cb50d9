// SPDX-License-Identifier: GPL-3.0-or-later
// The reader of recovery files, which a run finds on disk and must not trust: any bytes, put in
// a file in memory, read as the kind and for the inode they name themselves. A recovery that is
// taken must write nothing past the size it gives its file, and read nothing past its own end.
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
    if (!recovery)
        return 0;
    for (const orvo::RecoveryRegion& r : recovery->regions)
        if (r.offset > recovery->newSize || r.length > recovery->newSize - r.offset ||
            r.at > size || r.length > size - r.at)
            std::abort();
    return 0;
}
