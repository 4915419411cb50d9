// SPDX-License-Identifier: GPL-3.0-or-later
// What became of a change to disk: done, or what failed, with the system's error number and the
// path where the message names one. disk/messages.h turns a failure into the text a user reads.
#pragma once

#include <cerrno>
#include <string>
#include <utility>

namespace orvo {

enum class Failure {
    None,
    PermissionDenied,    // the user may not write the file
    System,              // a call on the file itself failed: the system's reason alone
    Folder,              // no hidden file could be made or named in the folder `path`
    NewFile,             // writing the new contents beside the file
    File,                // writing the file in place
    FlushNewFile,        // making the new contents durable
    FlushChangedFile,    // making a write in place durable
    Replace,             // renaming the new file over the old
    ChangedMeanwhile,    // its size or inode is no longer what was read
    ChangedWhileWritten, // its size or change time changed between reading and replacing it
    ReplacedMeanwhile,   // another file now has its name
    Journal,             // the run's journal (disk/runjournal.h) in the folder `path` failed
    // Why the next run leaves a killed run's redo or patch file alone:
    OwnerGone,     // its file is no longer in the folder
    OwnerReplaced, // another file has that name now
    OwnerChanged,  // its file has changed since, not by the write alone
    OwnerAudio,    // the write would change the audio of its file
    Unproven,      // not a whole recovery file of this version
};

// A write in place that failed part way leaves the new contents beside the file, for the next
// run in the folder to finish: the whole new contents, or the new runs.
enum class Kept { Nothing, WholeContents, NewRuns };

struct Status {
    Failure failure = Failure::None;
    int error = 0;
    std::string path;
    Kept kept = Kept::Nothing;
    std::string keptIn;

    bool ok() const { return failure == Failure::None; }
    static Status Ok() { return {}; }
    // The failure with errno as it is now.
    static Status Of(Failure failure, std::string path = {}) {
        return {failure, errno, std::move(path), Kept::Nothing, {}};
    }
    static Status Plain(Failure failure) { return {failure, 0, {}, Kept::Nothing, {}}; }
};

} // namespace orvo
