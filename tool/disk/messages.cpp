// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/disk/messages.h"

#include <cstring>

namespace orvo {

namespace {

// Whether the system's reason follows the text, after ": " (or alone when there is no text).
enum class Reason { Without, With };

struct Text {
    Failure failure;
    const char* text; // the folder's path follows it where the failure has one
    Reason reason;
};

// MessageOf scans every row without stopping. A failure with no row gives an empty text, and if a
// failure had two rows the later one would win.
constexpr Text kTexts[] = {
    {Failure::None, "", Reason::Without},
    {Failure::PermissionDenied, "permission denied", Reason::Without},
    {Failure::System, "", Reason::With},
    {Failure::Folder, "cannot write in the folder ", Reason::With},
    {Failure::NewFile, "cannot write the new file", Reason::With},
    {Failure::File, "cannot write the file", Reason::With},
    {Failure::FlushNewFile, "cannot flush the new file to disk", Reason::With},
    {Failure::FlushChangedFile, "cannot flush the changed file to disk", Reason::With},
    {Failure::Replace, "cannot replace the file", Reason::With},
    {Failure::ChangedMeanwhile, "the file changed while orvo worked on it", Reason::Without},
    {Failure::ChangedWhileWritten, "changed while being written; left as it is", Reason::Without},
    {Failure::ReplacedMeanwhile, "the file was replaced while orvo worked on it", Reason::Without},
    {Failure::Journal, "not changed: cannot keep the run's journal in ", Reason::With},
    {Failure::OwnerGone, "the file it belongs to is no longer in this folder", Reason::Without},
    {Failure::OwnerReplaced, "the file it belongs to was replaced", Reason::Without},
    {Failure::OwnerChanged, "the file it belongs to has changed since", Reason::Without},
    {Failure::OwnerAudio, "it would change the audio of the file it belongs to", Reason::Without},
    {Failure::Unproven, "it does not show which file it belongs to", Reason::Without},
};

constexpr const char* kFinishes = " and the next run in this folder finishes the write";

// KeptText starts with "; " so it continues the failure's message on the same line. Kept::Nothing
// gives an empty text.
std::string KeptText(const Status& status) {
    switch (status.kept) {
    case Kept::WholeContents:
        return "; the file is half written, its new contents are kept in " + status.keptIn +
               kFinishes;
    case Kept::NewRuns:
        return "; its changes are kept in " + status.keptIn + kFinishes;
    case Kept::Nothing:
        break;
    }
    // Reached for Kept::Nothing, and for any value outside the three cases.
    return {};
}

} // namespace

std::string MessageOf(const Status& status) {
    std::string out;
    for (const Text& t : kTexts) {
        if (t.failure != status.failure)
            continue;
        // status.path is appended straight after the text, which is why the texts that take a
        // folder's path end in a space.
        out = std::string(t.text) + status.path;
        if (t.reason == Reason::With)
            out += (out.empty() ? "" : ": ") + std::string(std::strerror(status.error));
    }
    return out + KeptText(status);
}

std::string NoticeOf(Recovered what, const std::string& path, const Status& reason) {
    // A finished notice ignores `reason`; only a file left alone quotes MessageOf(reason), inside
    // parentheses.
    if (what == Recovered::Finished)
        return path + ": finished writing the changes of a run that was interrupted";
    return path +
           ": holds the changes of a file that an interrupted run was writing; left alone (" +
           MessageOf(reason) + ")";
}

} // namespace orvo
