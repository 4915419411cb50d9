// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/disk/patchfile.h"

#include <array>

#include "tool/base/bytes.h"
#include "tool/disk/diskio.h"

namespace orvo {

namespace {

// DecodePatch refuses any text that does not start with exactly this text.
constexpr std::string_view kPatchMagic = "orvo patch 1\n";

// This is the table-driven CRC-32 that the header names. The table is built once, on first use, by
// the static initializer.
uint32_t Crc32(std::string_view data) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // The value starts with all ones and is inverted at the end, as CRC-32 requires; empty data
    // gives 0.
    uint32_t c = 0xFFFFFFFFu;
    for (const char ch : data)
        c = table[(c ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// GetRegion consumes an offset, a length and that many bytes from `in`. The bounds are checked by
// subtraction so that offset + length cannot wrap. Example: with newSize 100, offset 90 and length
// 20 is refused because 20 > 10.
bool GetRegion(std::string_view& in, uint64_t newSize, PatchRegion& r) {
    uint64_t length = 0;
    if (!TakeLe64(in, r.offset) || !TakeLe64(in, length) || in.size() < length ||
        r.offset > newSize || length > newSize - r.offset)
        return false;
    // The size_t casts cannot cut the length, since length <= in.size() was checked.
    r.bytes = std::string(in.substr(0, size_t(length)));
    in.remove_prefix(size_t(length));
    return true;
}

} // namespace

std::string EncodePatch(const Patch& patch) {
    std::string out(kPatchMagic);
    AppendLe64(out, patch.inode);
    AppendLe64(out, patch.oldSize);
    AppendLe64(out, patch.newSize);
    AppendLe64(out, patch.regions.size());
    for (const PatchRegion& r : patch.regions) {
        AppendLe64(out, r.offset);
        AppendLe64(out, r.bytes.size());
        out += r.bytes;
    }
    // The checksum covers the magic and every field after it. It is stored as 64 bits whose upper
    // half is zero.
    AppendLe64(out, Crc32(out));
    return out;
}

std::optional<Patch> DecodePatch(std::string_view text, ino_t inode) {
    // The smallest acceptable text is the magic followed by the 8-byte checksum.
    if (text.size() < kPatchMagic.size() + 8 || !text.starts_with(kPatchMagic))
        return std::nullopt;
    std::string_view crcPart = text.substr(text.size() - 8);
    uint64_t crc = 0;
    // The checksum is checked before any field is read, so a torn file is refused as a whole.
    if (!TakeLe64(crcPart, crc) || crc != Crc32(text.substr(0, text.size() - 8)))
        return std::nullopt;
    std::string_view in = text.substr(kPatchMagic.size(), text.size() - 8 - kPatchMagic.size());
    Patch patch;
    uint64_t count = 0;
    // A patch that names another inode is refused, even when it is whole.
    if (!TakeLe64(in, patch.inode) || patch.inode != uint64_t(inode) ||
        !TakeLe64(in, patch.oldSize) || !TakeLe64(in, patch.newSize) || !TakeLe64(in, count))
        return std::nullopt;
    // A count larger than the data simply fails once `in` runs out.
    for (uint64_t i = 0; i < count; ++i) {
        PatchRegion r;
        if (!GetRegion(in, patch.newSize, r))
            return std::nullopt;
        patch.regions.push_back(std::move(r));
    }
    // Bytes left after the last region mean the count and the contents disagree.
    if (!in.empty())
        return std::nullopt;
    return patch;
}

Status ApplyPatch(int fd, const Patch& patch) {
    DiskIo& disk = Disk();
    // Room first, so that a full disk stops the write before it has begun.
    if (patch.newSize > patch.oldSize && !disk.reserve(fd, off_t(patch.newSize)))
        return Status::Of(Failure::File);
    for (const PatchRegion& r : patch.regions)
        if (!disk.writeAt(fd, r.bytes.data(), r.bytes.size(), off_t(r.offset)))
            return Status::Of(Failure::File);
    // The size is set last, so a file that shrinks keeps its old length until every region is
    // written.
    if (!disk.truncate(fd, off_t(patch.newSize)))
        return Status::Of(Failure::File);
    return Status::Ok();
}

} // namespace orvo
