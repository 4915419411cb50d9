// The reader of patch files, which a run finds on disk and must not trust: any bytes, with the
// inode they would have to name taken from where a patch keeps it. A patch that is taken must
// write nothing past the size it gives the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "tool/base/bytes.h"
#include "tool/disk/patchfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    constexpr size_t kInodeAt = sizeof("orvo patch 1\n") - 1;
    const ino_t inode = size >= kInodeAt + 8 ? ino_t(orvo::Le64(data + kInodeAt)) : 0;
    const std::optional<orvo::Patch> patch = orvo::DecodePatch(text, inode);
    if (!patch)
        return 0;
    for (const orvo::PatchRegion& region : patch->regions)
        if (region.offset > patch->newSize || region.bytes.size() > patch->newSize - region.offset)
            std::abort();
    return 0;
}
