// SPDX-License-Identifier: GPL-3.0-or-later
// The reader of run journals, which an undo reads back from the disk and which a damaged disk may
// have changed: any bytes read as a journal. Every change that passes as whole must lie within
// the sizes it gives, so that an undo reads and writes nothing outside the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tool/disk/runjournal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<orvo::RunRecord> run =
        orvo::ParseRunJournal(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!run)
        return 0;
    for (const orvo::FileChange& c : run->changes) {
        if (!orvo::IsWhole(c))
            continue;
        for (const orvo::KeptSpan& k : c.kept)
            if (k.before + k.length > c.sizeBefore || k.after + k.length > c.sizeAfter ||
                k.before + k.length < k.before || k.after + k.length < k.after)
                std::abort();
        for (const orvo::ByteSpan& r : c.replaced)
            if (r.at + r.bytes.size() > c.sizeBefore)
                std::abort();
    }
    return 0;
}
