// SPDX-License-Identifier: GPL-3.0-or-later
// The names of the hidden files that orvo keeps beside a file while it changes it, made and read
// in this one place. Each is named after the file it belongs to and ends in six random letters
// or digits:
// - ".NAME.orvo-XXXXXX": a copy, the new contents of NAME, renamed over it once durable.
// - ".NAME.orvo-redo-INODE-XXXXXX": the whole new contents of the file with that inode (hex) in
//   the same folder, made durable before that file is written in place.
// - ".NAME.orvo-patch-INODE-XXXXXX": the new runs of bytes of that file (disk/recoveryfile.h),
//   made durable before they are written in place.
// - ".orvo-patches-XXXXXX": the new runs of bytes of several files of the folder, one patch per
//   file, each naming its file by inode (disk/recoveryfile.h): a batch's patches in one file.
#pragma once

#include <optional>
#include <string>

#include <sys/types.h>

namespace orvo {

enum class HiddenKind { Copy, Redo, Patch, PatchSet };

struct HiddenName {
    HiddenKind kind = HiddenKind::Copy;
    ino_t inode = 0; // of the file a redo or patch file belongs to
};

// "folder/.NAME.orvo-" and so on: the start of a hidden file's name for `target`, to be ended by
// six random characters. Long names are shortened to stay within 255 bytes. A patch set is named
// after its folder only: "folder/.orvo-patches-".
std::string HiddenPrefix(const std::string& target, const HiddenName& hidden);

// Six random letters and digits, to end a prefix with.
std::string RandomEnding();

inline constexpr size_t kRandomEndingSize = 6;
// Whether `s` is such an ending.
bool IsRandomEnding(std::string_view s);

// What a folder entry's name says it is; nothing for a name that is not one of these.
std::optional<HiddenName> ParseHiddenName(const std::string& name);

} // namespace orvo
