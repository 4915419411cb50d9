// SPDX-License-Identifier: GPL-3.0-or-later
// A rename run moves its files as one: every planned rename of a folder's files is written to a
// journal `.orvo-renames-XXXXXX` in that folder and made durable before any file moves. Then
// every file goes to a temporary name `.orvo-renaming-XXXXXX-N` in its folder, then each from
// there to its new name, so that chains and cycles within the run (a->b, b->a) need no order.
// Once every new name is durable the journal is removed.
//
// The journal names each file's old name, its temporary name, its new name (which may lie in
// folders the run makes, also listed) and the file's device and inode, so that a file is
// recognised by what it is, not by a name another rename of the run may have given to another.
// A run killed half way is finished by the next run in that folder (RecoverRenames): each file
// still under its old or temporary name is moved on to its new one. A file that cannot reach
// its new name sends the whole run back to the old names.
//
// The journal is held under flock() while its run uses it, holds the device and inode of its
// folder and ends in a checksum; one that is torn was never durable, so none of its renames
// had begun, and it is dropped. One of another user (root aside) is left alone.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "tool/base/fd.h"

namespace orvo {

struct RenameEntry {
    std::string oldName;  // relative to the journal's folder; in a subfolder only when undone
    std::string newName;  // relative to the journal's folder; may lie in subfolders
    std::string tempName; // in the journal's folder, given when the journal is written
    uint64_t device = 0;
    uint64_t inode = 0;
};

// One folder's share of a rename run.
struct RenameBatch {
    std::string folder;
    std::vector<RenameEntry> entries;
    std::vector<std::string> made; // folders the run makes, relative, parents first
};

// The bytes of a journal, and back: nothing when `text` is torn or not of `folder` (by its
// device and inode).
std::string EncodeRenameJournal(const RenameBatch& batch, uint64_t folderDevice,
                                uint64_t folderInode);
std::optional<RenameBatch> DecodeRenameJournal(std::string_view text, uint64_t folderDevice,
                                               uint64_t folderInode);

// Whether `name` is that of a rename journal or of a file under its temporary name.
bool IsRenameJournalName(const std::string& name);
bool IsRenamingName(const std::string& name);

// A journal written, durable and locked: its batch's temporary names are given.
class RenameJournal {
public:
    // 0 when written, else the error number; `batch.entries[i].tempName` is set on success.
    int begin(RenameBatch& batch);
    // Removes the journal once every folder of the batch is durable; false when it is kept.
    bool end(const RenameBatch& batch);
    const std::string& path() const { return path_; }

private:
    Fd fd_;
    std::string path_;
};

enum class RenameWay { Forward, Back };

// Where moving the files of a run stopped: the batch and entry, and the error number.
struct MoveFailure {
    size_t batch = 0;
    size_t entry = 0;
    int error = 0;
};

// Moves every file of `batches` that is still at the start of its rename (the old name going
// Forward, the new one going Back) to its temporary name, then every file at its temporary
// name to the end; nothing when all went well. Going back, the folders made are removed when
// empty.
std::optional<MoveFailure> MoveFiles(const std::vector<RenameBatch>& batches, RenameWay way);

// Whether names in `folder` (or, when it does not exist yet, in the nearest folder above it that
// does) differ by case alone: a hidden file is made there and its name with every letter's case
// swapped looked up; the file is removed at once. FAT, exFAT, CIFS and case-folding ext4 folders
// ignore case.
enum class NameCase { Kept, Ignored };
NameCase CaseOfNames(const std::string& folder);

// Finishes (or, where a file cannot reach its new name, takes back) the rename runs that dead
// runs left in `folder`. Each case is told to `notice` as one line.
void RecoverRenames(const std::string& folder,
                    const std::function<void(const std::string&)>& notice);

} // namespace orvo
