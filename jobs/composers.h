// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "jobs/controlvalues.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace orvo {

// Every value of a tab (texts, combo box texts, preset entries) reaches the tool as the text the
// window shows: it is written by QuotedArgument(), or by ArgumentWord() where the option takes
// it unquoted. Only the "Other options:" texts go in as typed, since they are options.

// The message with which the "Tag" composer stops a job.
inline constexpr char kSchemeMissingMessage[] = "Please enter the filename scheme";

// The option text of the "Tag" tab, or nothing when "Custom:" is checked without a scheme (the
// job then stops with kSchemeMissingMessage).
std::optional<QString> ComposeTagOptions(const ControlValues& tab);

// The option text of the "Rename" tab; never empty.
QString ComposeRenameOptions(const ControlValues& tab);

struct PlaylistOptions {
    QString options;
    // Either empty or the drive line and the cd line that put the tool into the playlist folder.
    QStringList folderChangeLines;
};

// The option text of the "Playlist" tab and its folder-change lines.
PlaylistOptions ComposePlaylistOptions(const ControlValues& tab);

} // namespace orvo
