// SPDX-License-Identifier: GPL-3.0-or-later
// Turning the inputs of a command line into the list of files to work on.
#pragma once

#include <string>
#include <vector>

namespace orvo {

// The extensions a folder gives (lowercase, without the dot): the open dialog's
// "All supported types".
const std::vector<std::string>& AudioExtensions();
bool HasAudioExtension(const std::string& path);

// An input that gives nothing, and why.
struct InputFailure {
    std::string path;
    std::string reason;
};

// An input that is a file already in the list, under this or another name.
struct InputRepeat {
    std::string path;
    std::string first; // the name under which it is in the list
};

struct InputList {
    std::vector<std::string> files; // in the order given; a folder's files in name order
    std::vector<InputFailure> failures;
    std::vector<InputRepeat> repeats;
};

// How deep a folder given as an input is read.
enum class FolderDepth { OwnFiles, WithSubfolders };

// A named file is taken whatever its extension; a folder gives its audio files, with
// WithSubfolders those of its subfolders too (after its own files, each subfolder in name order).
// Linked folders inside a folder are not entered; a folder named directly is read even through
// a link. Each file (device and inode) is taken once, under the first name it comes by, and each
// folder is read once.
InputList CollectInputs(const std::vector<std::string>& inputs, FolderDepth depth);

} // namespace orvo
