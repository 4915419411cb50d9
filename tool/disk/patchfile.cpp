#include "tool/disk/patchfile.h"

#include <array>

#include "tool/disk/diskio.h"

namespace orvo {

namespace {

constexpr std::string_view kPatchMagic = "orvo patch 1\n";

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
    uint32_t c = 0xFFFFFFFFu;
    for (const char ch : data)
        c = table[(c ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void PutNumber(std::string& out, uint64_t value) {
    for (int i = 0; i < 8; ++i)
        out += char((value >> (8 * i)) & 0xFF);
}

bool GetNumber(std::string_view& in, uint64_t& value) {
    if (in.size() < 8)
        return false;
    value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(in[size_t(i)]);
    in.remove_prefix(8);
    return true;
}

bool GetRegion(std::string_view& in, uint64_t newSize, PatchRegion& r) {
    uint64_t length = 0;
    if (!GetNumber(in, r.offset) || !GetNumber(in, length) || in.size() < length ||
        r.offset > newSize || length > newSize - r.offset)
        return false;
    r.bytes = std::string(in.substr(0, size_t(length)));
    in.remove_prefix(size_t(length));
    return true;
}

} // namespace

std::string EncodePatch(const Patch& patch) {
    std::string out(kPatchMagic);
    PutNumber(out, patch.inode);
    PutNumber(out, patch.oldSize);
    PutNumber(out, patch.newSize);
    PutNumber(out, patch.regions.size());
    for (const PatchRegion& r : patch.regions) {
        PutNumber(out, r.offset);
        PutNumber(out, r.bytes.size());
        out += r.bytes;
    }
    PutNumber(out, Crc32(out));
    return out;
}

std::optional<Patch> DecodePatch(std::string_view text, ino_t inode) {
    if (text.size() < kPatchMagic.size() + 8 || !text.starts_with(kPatchMagic))
        return std::nullopt;
    std::string_view crcPart = text.substr(text.size() - 8);
    uint64_t crc = 0;
    if (!GetNumber(crcPart, crc) || crc != Crc32(text.substr(0, text.size() - 8)))
        return std::nullopt;
    std::string_view in = text.substr(kPatchMagic.size(), text.size() - 8 - kPatchMagic.size());
    Patch patch;
    uint64_t count = 0;
    if (!GetNumber(in, patch.inode) || patch.inode != uint64_t(inode) ||
        !GetNumber(in, patch.oldSize) || !GetNumber(in, patch.newSize) || !GetNumber(in, count))
        return std::nullopt;
    for (uint64_t i = 0; i < count; ++i) {
        PatchRegion r;
        if (!GetRegion(in, patch.newSize, r))
            return std::nullopt;
        patch.regions.push_back(std::move(r));
    }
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
    if (!disk.truncate(fd, off_t(patch.newSize)))
        return Status::Of(Failure::File);
    return Status::Ok();
}

} // namespace orvo
