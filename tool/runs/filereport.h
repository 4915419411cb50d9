// SPDX-License-Identifier: GPL-3.0-or-later
// What a run tells of one file: the changes, or why it failed.
#pragma once

#include <string>
#include <vector>

namespace orvo {

struct FileReport {
    std::string path;
    std::vector<std::string> notes; // one line each, under the file's name
    std::string error;              // not empty: the file failed, and stays as it was
    bool changed = false;           // its bytes change (or would, in test mode)
    bool staged = false;            // its new contents wait for the batch's commit
};

} // namespace orvo
