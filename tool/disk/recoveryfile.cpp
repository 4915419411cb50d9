// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/disk/recoveryfile.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "tool/base/bytes.h"
#include "tool/base/checksums.h"
#include "tool/base/fileio.h"
#include "tool/disk/diskio.h"

namespace orvo {

namespace {

constexpr std::string_view kMagic = "orvo recovery 2\n";
// The twelve numbers are kind, device, inode, size before, change time (seconds and nanoseconds),
// birth time (seconds and nanoseconds), size after, region count, total length, and the header's
// own CRC.
constexpr size_t kHeaderNumbers = 12; // with the header's checksum
// The magic is 16 bytes and the numbers 96, so the header is 112 bytes.
constexpr size_t kHeaderSize = kMagic.size() + 8 * kHeaderNumbers;
constexpr size_t kPiece = 1 << 20; // what is read of a recovery file at once

// The CRC-32 of `length` bytes at `at` of `fd`, read in pieces; nothing when a read fails.
std::optional<uint32_t> CrcOfFile(int fd, uint64_t at, uint64_t length, uint32_t crc = 0) {
    std::string piece(size_t(std::min<uint64_t>(length, kPiece)), '\0');
    while (length > 0) {
        const size_t n = size_t(std::min<uint64_t>(length, piece.size()));
        if (!ReadAllAt(fd, piece.data(), n, at))
            return std::nullopt;
        crc = Crc32(crc, piece.data(), n);
        at += n, length -= n;
    }
    return crc;
}

// The numbers go in the order that ReadHeader indexes. `length` covers the whole recovery,
// including its trailing checksum.
std::string Header(RecoveryKind kind, const FileIdentity& before, uint64_t newSize,
                   uint64_t regions, uint64_t length) {
    std::string out(kMagic);
    for (const uint64_t n :
         {uint64_t(kind), before.device, before.inode, before.size, uint64_t(before.ctimeSec),
          uint64_t(before.ctimeNsec), uint64_t(before.btimeSec), uint64_t(before.btimeNsec),
          newSize, regions, length})
        AppendLe64(out, n);
    AppendLe64(out, Crc32(0, out.data(), out.size()));
    return out;
}

// The header at `base` of `fd`, whole; `length`, the bytes from `base` that the recovery may
// take, is set to those it claims, which must fit.
std::optional<Recovery> ReadHeader(int fd, uint64_t base, uint64_t& length, uint64_t& regions) {
    std::string head(kHeaderSize, '\0');
    // `length` must hold at least the header and the 8-byte trailing checksum.
    if (length < kHeaderSize + 8 || !ReadAllAt(fd, head.data(), head.size(), base) ||
        !head.starts_with(kMagic))
        return std::nullopt;
    uint64_t n[kHeaderNumbers];
    std::string_view in = std::string_view(head).substr(kMagic.size());
    for (uint64_t& v : n)
        TakeLe64(in, v);
    // The claimed length must lie between header-plus-checksum and the bytes available. It then
    // replaces `length`, which is how ReadPatchSet steps from one member to the next.
    if (n[11] != Crc32(0, head.data(), kHeaderSize - 8) || n[10] > length ||
        n[10] < kHeaderSize + 8)
        return std::nullopt;
    length = n[10];
    Recovery r;
    // The kind is not checked here; ReadRecoveryAt refuses anything other than Redo or Patch.
    r.kind = RecoveryKind(n[0]);
    r.before = {n[1], n[2], n[3], int64_t(n[4]), int64_t(n[5]), int64_t(n[6]), int64_t(n[7])};
    r.newSize = n[8];
    regions = n[9];
    return r;
}

// The regions of a patch of `length` bytes at `base`, each within the size after and the patch.
bool ReadRegions(int fd, uint64_t base, uint64_t count, uint64_t length, Recovery& r) {
    // `end` is where the trailing checksum starts. Example: base 0 and length 200 give end 192,
    // with the first region's head at 112.
    const uint64_t end = base + length - 8;
    uint64_t at = base + kHeaderSize;
    for (uint64_t i = 0; i < count; ++i) {
        char head[16];
        // The subtraction cannot wrap, because every region checked so far ends at or before
        // `end`.
        if (end - at < 16 || !ReadAllAt(fd, head, 16, at))
            return false;
        RecoveryRegion region;
        region.offset = Le64(reinterpret_cast<const unsigned char*>(head));
        region.length = Le64(reinterpret_cast<const unsigned char*>(head + 8));
        // `at` records where the region's bytes lie in the recovery file; ApplyRecovery and
        // IsResultOf copy and compare from there.
        region.at = at + 16;
        // Checked by subtraction: offset + length may wrap past 2^64.
        if (region.offset > r.newSize || region.length > r.newSize - region.offset ||
            region.length > end - region.at)
            return false;
        r.regions.push_back(region);
        at = region.at + region.length;
    }
    // The regions must reach exactly to the checksum; a gap or surplus refuses the patch.
    return at == end;
}

// Whether the `length` bytes at `base` end in the checksum of those before it.
bool SealedAt(int fd, uint64_t base, uint64_t length) {
    char tail[8];
    // The CRC covers everything before the tail, header included, which also has its own CRC.
    const std::optional<uint32_t> crc = CrcOfFile(fd, base, length - 8);
    return crc && ReadAllAt(fd, tail, 8, base + length - 8) &&
           Le64(reinterpret_cast<const unsigned char*>(tail)) == *crc;
}

// The recovery at `base` of `fd`, whole, within the `length` bytes from there; `length`
// receives its own.
std::optional<Recovery> ReadRecoveryAt(int fd, uint64_t base, uint64_t& length) {
    uint64_t count = 0;
    std::optional<Recovery> r = ReadHeader(fd, base, length, count);
    if (!r)
        return std::nullopt;
    if (r->kind == RecoveryKind::Redo) {
        // A redo is only valid at the start of its own file, never inside a set. It has one
        // region, and its size after must equal the bytes between kRedoDataAt and the checksum.
        if (base != 0 || count != 1 || length < kRedoDataAt + 8 ||
            r->newSize != length - 8 - kRedoDataAt)
            return std::nullopt;
        // One region covering the whole new contents lets ApplyRecovery and IsResultOf treat a
        // redo like a patch.
        r->regions.push_back({0, r->newSize, kRedoDataAt});
    } else if (r->kind != RecoveryKind::Patch || !ReadRegions(fd, base, count, length, *r)) {
        return std::nullopt;
    }
    // The whole-body checksum is checked last because it reads every byte.
    return SealedAt(fd, base, length) ? r : std::nullopt;
}

} // namespace

// IdentityOf queries the open descriptor itself through AT_EMPTY_PATH. The birth time is copied
// only when statx reports it; otherwise those fields keep FileIdentity's defaults.
std::optional<FileIdentity> IdentityOf(int fd) {
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return std::nullopt;
    FileIdentity id;
    id.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    id.inode = sx.stx_ino;
    id.size = sx.stx_size;
    id.ctimeSec = sx.stx_ctime.tv_sec;
    id.ctimeNsec = sx.stx_ctime.tv_nsec;
    if (sx.stx_mask & STATX_BTIME) {
        id.btimeSec = sx.stx_btime.tv_sec;
        id.btimeNsec = sx.stx_btime.tv_nsec;
    }
    return id;
}

std::string EncodePatch(const Patch& patch) {
    // The length is summed first because the header carries it inside its own CRC: the header,
    // plus 16 bytes per region head and the region's bytes, plus the 8-byte checksum.
    uint64_t length = kHeaderSize + 8;
    for (const PatchRegion& r : patch.regions)
        length += 16 + r.bytes.size();
    std::string out =
        Header(RecoveryKind::Patch, patch.before, patch.newSize, patch.regions.size(), length);
    for (const PatchRegion& r : patch.regions) {
        AppendLe64(out, r.offset);
        AppendLe64(out, r.bytes.size());
        out += r.bytes;
    }
    AppendLe64(out, Crc32(0, out.data(), out.size()));
    return out;
}

// The caller has already written the new contents at kRedoDataAt. The header goes in front, and
// the CRC is then read back from the file, so it covers what the file actually holds.
bool SealRedo(int fd, const FileIdentity& before, uint64_t newSize) {
    const uint64_t end = kRedoDataAt + newSize;
    const std::string head = Header(RecoveryKind::Redo, before, newSize, 1, end + 8);
    DiskIo& disk = Disk();
    if (!disk.writeAt(fd, head.data(), head.size(), 0))
        return false;
    const std::optional<uint32_t> crc = CrcOfFile(fd, 0, end);
    std::string tail;
    // value_or only fills the buffer; a failed CRC read still returns false before the tail is
    // written.
    AppendLe64(tail, crc.value_or(0));
    return crc && disk.writeAt(fd, tail.data(), tail.size(), off_t(end));
}

// ReadRecovery requires the whole file to be one recovery whose kind and inode match those given
// by its name.
std::optional<Recovery> ReadRecovery(int fd, RecoveryKind kind, uint64_t inode) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    uint64_t length = uint64_t(st.st_size);
    std::optional<Recovery> r = ReadRecoveryAt(fd, 0, length);
    // A length shorter than the file means trailing bytes, which are refused.
    if (!r || length != uint64_t(st.st_size) || r->kind != kind || r->before.inode != inode)
        return std::nullopt;
    return r;
}

// ReadPatchSet walks the members one after another, each sized by its own header. Example: members
// of 200 and 150 bytes in a 350-byte file give members at 0 and 200. One broken or non-patch
// member refuses the whole set.
std::optional<std::vector<SetMember>> ReadPatchSet(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
        return std::nullopt;
    std::vector<SetMember> members;
    for (uint64_t at = 0, size = uint64_t(st.st_size); at < size;) {
        uint64_t length = size - at;
        std::optional<Recovery> r = ReadRecoveryAt(fd, at, length);
        if (!r || r->kind != RecoveryKind::Patch)
            return std::nullopt;
        members.push_back({at, length, std::move(*r)});
        at += length;
    }
    return members;
}

// ReserveRegions reserves the range of each region in turn and stops at the first that fails.
bool ReserveRegions(int fd, const Patch& patch) {
    for (const PatchRegion& r : patch.regions)
        if (!Disk().reserve(fd, off_t(r.offset), off_t(r.bytes.size())))
            return false;
    return true;
}

Status ApplyPatch(int fd, const Patch& patch) {
    DiskIo& disk = Disk();
    for (const PatchRegion& r : patch.regions)
        if (!disk.writeAt(fd, r.bytes.data(), r.bytes.size(), off_t(r.offset)))
            return Status::Of(Failure::File);
    if (!disk.truncate(fd, off_t(patch.newSize)))
        return Status::Of(Failure::File);
    return Status::Ok();
}

// Every range is reserved before any copy, so a full disk fails before the file changes. The size
// is set last.
Status ApplyRecovery(int from, const Recovery& recovery, int to) {
    DiskIo& disk = Disk();
    for (const RecoveryRegion& r : recovery.regions)
        if (!disk.reserve(to, off_t(r.offset), off_t(r.length)))
            return Status::Of(Failure::File);
    for (const RecoveryRegion& r : recovery.regions)
        if (!disk.copyRange(from, off_t(r.at), to, off_t(r.offset), r.length))
            return Status::Of(Failure::File);
    if (!disk.truncate(to, off_t(recovery.newSize)))
        return Status::Of(Failure::File);
    return Status::Ok();
}

// IsResultOf requires the size after, then compares each region with the recovery's bytes, 1 MiB
// at a time. Bytes outside the regions are not compared.
bool IsResultOf(int fd, int from, const Recovery& recovery) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || uint64_t(st.st_size) != recovery.newSize)
        return false;
    std::string mine(kPiece, '\0'), theirs(kPiece, '\0');
    for (const RecoveryRegion& r : recovery.regions)
        for (uint64_t done = 0; done < r.length;) {
            const size_t n = size_t(std::min<uint64_t>(r.length - done, kPiece));
            if (!ReadAllAt(fd, mine.data(), n, r.offset + done) ||
                !ReadAllAt(from, theirs.data(), n, r.at + done) ||
                std::memcmp(mine.data(), theirs.data(), n) != 0)
                return false;
            done += n;
        }
    return true;
}

} // namespace orvo
