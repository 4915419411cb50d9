// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/disk/hiddennames.h"

#include <cctype>
#include <cstdio>
#include <random>

#include "tool/base/paths.h"

namespace orvo {

namespace {

// The tag ends every head except a patch set's; a copy's head ends right at it, and a redo or
// patch head continues with its kind word.
constexpr std::string_view kTag = ".orvo-";
// A patch set's head is exactly this text, with no target name in front, so ParseHiddenName
// compares the whole head with it.
constexpr std::string_view kPatchSet = ".orvo-patches-";

// The word between the tag and the inode, one per kind; the copy has none.
struct KindWord {
    HiddenKind kind;
    std::string_view word;
};
// Only Redo and Patch carry an inode. Copy and PatchSet have no row, so HiddenPrefix adds no word
// for them and ParseHiddenName never looks for an inode in their names.
constexpr KindWord kWords[] = {{HiddenKind::Redo, "redo-"}, {HiddenKind::Patch, "patch-"}};

// "...orvo-WORD-INODE-" ends `head`: the inode, in lower-case hex.
std::optional<ino_t> InodeAfter(std::string_view head, std::string_view word) {
    // rfind takes the last match, so a target name that itself contains ".orvo-redo-" is passed
    // over. Start 0 is refused because it would leave no target name before the tag.
    const size_t start = head.rfind(std::string(kTag) + std::string(word));
    if (start == std::string_view::npos || start == 0)
        return std::nullopt;
    const size_t digits = start + kTag.size() + word.size();
    if (digits >= head.size())
        return std::nullopt;
    // The last character of `head` is the '-' that ParseHiddenName has already checked, so it is
    // left out. Example: head ".a.orvo-redo-1f-" puts `digits` at 13 and gives hex "1f", which is
    // inode 31.
    const std::string_view hex = head.substr(digits, head.size() - 1 - digits);
    // Only 1 to 16 lower-case hex digits are taken, which is what HiddenPrefix writes with %llx.
    // That always fits 64 bits, so stoull neither overflows nor throws.
    if (hex.empty() || hex.size() > 16 ||
        hex.find_first_not_of("0123456789abcdef") != std::string_view::npos)
        return std::nullopt;
    return ino_t(std::stoull(std::string(hex), nullptr, 16));
}

} // namespace

std::string HiddenPrefix(const std::string& target, const HiddenName& hidden) {
    const std::string folder = FolderOf(target);
    if (hidden.kind == HiddenKind::PatchSet)
        return PathIn(folder, std::string(kPatchSet));
    // Keep the hidden name within the usual limit of 255 bytes for a name.
    std::string prefix = PathIn(folder, "." + NameOf(target).substr(0, 200) + std::string(kTag));
    // At most one row matches; for Copy none does, and the prefix ends at the tag. Example: target
    // "d/song.flac" with Redo and inode 255 gives "d/.song.flac.orvo-redo-ff-".
    for (const KindWord& w : kWords)
        if (w.kind == hidden.kind) {
            // 32 bytes hold the at most 16 hex digits of a 64-bit value and the terminating NUL.
            char hex[32];
            std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(hidden.inode));
            prefix += std::string(w.word) + hex + "-";
        }
    return prefix;
}

bool IsRandomEnding(std::string_view s) {
    if (s.size() != kRandomEndingSize)
        return false;
    for (const char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    return true;
}

std::string RandomEnding() {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Seeded once per process; later calls continue the same sequence.
    static std::mt19937_64 engine{std::random_device{}()};
    // sizeof counts the terminating NUL, so the last index is sizeof - 2: 62 symbols, picked from
    // 0 to 61.
    std::uniform_int_distribution<size_t> pick(0, sizeof letters - 2);
    std::string s;
    for (size_t i = 0; i < kRandomEndingSize; ++i)
        s += letters[pick(engine)];
    return s;
}

std::optional<HiddenName> ParseHiddenName(const std::string& name) {
    // The shortest possible name is the dot, the tag and the ending: 1 + 6 + 6 = 13 characters.
    if (name.size() < 1 + kTag.size() + kRandomEndingSize || name[0] != '.' ||
        !IsRandomEnding(std::string_view(name).substr(name.size() - kRandomEndingSize)))
        return std::nullopt;
    const std::string_view head = std::string_view(name).substr(0, name.size() - kRandomEndingSize);
    if (head == kPatchSet)
        return HiddenName{HiddenKind::PatchSet, 0};
    // A head that ends at the tag but is longer than the tag is a copy. A head that is only
    // ".orvo-" is refused further on, because it does not end in '-' after hex digits.
    if (head.size() > kTag.size() && head.ends_with(kTag))
        return HiddenName{HiddenKind::Copy, 0};
    // Redo and patch heads end in the '-' written after the hex inode, and InodeAfter relies on
    // this.
    if (head.back() != '-')
        return std::nullopt;
    for (const KindWord& w : kWords)
        if (const std::optional<ino_t> inode = InodeAfter(head, w.word))
            return HiddenName{w.kind, *inode};
    return std::nullopt;
}

} // namespace orvo
