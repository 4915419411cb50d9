// The hidden files that orvo keeps beside a file while it changes it, and what a later run does
// with those that a killed run left behind.
//
// Three kinds, each named after the file it belongs to and held under an exclusive flock() for
// as long as its run uses it, so that no other run ever takes one that is still in use:
// - ".NAME.orvo-XXXXXX": the new contents of NAME, renamed over it once durable. Left behind,
//   it is a copy that never replaced anything: the original is whole, the copy is removed.
// - ".NAME.orvo-redo-INODE-XXXXXX": the complete new contents of the file with that inode in the
//   same folder, made durable before that file is written in place (a file with other hard
//   links, or one whose owner a replacement could not keep). Left behind, the write in place may
//   have stopped half way: a later run writes the contents again, then removes it.
// - ".NAME.orvo-patch-INODE-XXXXXX": the new runs of bytes of that file and its size before
//   and after, made durable before they are written in place (a tag that fits the room of the
//   old one). Left behind whole, a later run writes them again; left behind torn, it was never
//   durable, its run had not begun to write, and it is dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace orvo {

// "folder/.NAME.orvo-" or "folder/.NAME.orvo-redo-INODE-": the start of a hidden file's name,
// to be completed by six random characters. Long names are shortened to stay within 255 bytes.
std::string HiddenPrefix(const std::string& target);
std::string RedoPrefix(const std::string& target, ino_t inode, bool patch = false);

// New bytes to write into a file in place.
struct PatchRegion {
    uint64_t offset;
    std::string bytes;
};
struct Patch {
    uint64_t inode = 0;
    uint64_t oldSize = 0;
    uint64_t newSize = 0;
    std::vector<PatchRegion> regions;
};
// A patch file's contents, with a checksum that tells a whole one from a torn one.
std::string EncodePatch(const Patch& patch);
std::optional<Patch> DecodePatch(std::string_view text);
// Writes the regions into the file open at `fd` and gives it its new size (not yet durable).
bool ApplyPatch(int fd, const Patch& patch, std::string& error);

// Gives the hidden file `from` a new name that starts with `prefix`; `name` receives it.
bool RenameHiddenFile(const std::string& from, const std::string& prefix, std::string& name);

// Removes the copies that dead runs left in `folder` and finishes their writes in place. Each
// finished or doubtful case is told to `notice` as one line.
void CleanUpFolder(const std::string& folder,
                   const std::function<void(const std::string&)>& notice);

// Writes the whole contents of `from` over `to` from its start, cuts `to` to that size and makes
// it durable.
bool OverwriteWith(int from, int to, std::string& error);

} // namespace orvo
