// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace orvo {

// The folder for the job files: the temporary folder (following TMPDIR, links resolved), ending in
// the separator. When other users may write to it (a shared /tmp), a subfolder of it that is ours
// alone ("orvo-frontend-UID", or a fresh "orvo-frontend-UID-XXXXXX" when another user took that
// name); when they could also move our subfolder aside (no sticky bit), or could swap a folder
// above it, a subfolder of $XDG_RUNTIME_DIR. Empty when none of these can be had.
QString GetTempFolder();

// Whether `folder`, which GetTempFolder() gave, is still a folder that only its owner may change
// on a path that no other user can swap: checked again just before a job script is started.
bool IsJobFolderStillOurs(const QString& folder);

} // namespace orvo
