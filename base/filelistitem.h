// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace orvo {

// One row of the file list: the folder that holds the file, ending in the separator (the tag),
// and the file's name (the text). Tag followed by text is the full path.
struct FileListItem {
    QString tag;
    QString text;
    QString path() const { return tag + text; }
    bool operator==(const FileListItem&) const = default;
};

} // namespace orvo
