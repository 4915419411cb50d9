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

struct InputList {
    std::vector<std::string> files; // in the order given; a folder's files in name order
    std::vector<InputFailure> failures;
};

// A named file is taken whatever its extension; a folder gives its audio files, with
// `recursive` those of its subfolders too (after its own files, each subfolder in name order).
InputList CollectInputs(const std::vector<std::string>& inputs, bool recursive);

} // namespace orvo
