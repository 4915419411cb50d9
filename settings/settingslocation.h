// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace orvo {

// The folder of the running executable as the platform reports it (no trailing separator,
// except for the root folder).
QString ExecutableFolder();

// Puts another folder in place of the executable's, for tests; an empty folder undoes it.
void SetExecutableFolder(const QString& folder);

// The user's own folder for this program's settings: the platform's per-user configuration
// folder (QStandardPaths::GenericConfigLocation, on Linux $XDG_CONFIG_HOME or ~/.config) with
// "Orvo frontend" appended.
QString UserSettingsFolder();

// The folder of what an installed copy ships besides its programs (share/orvo-frontend), found
// at its installed place relative to the executable's folder, so that a moved installation still
// finds it. Whether it exists tells an installed copy from one run where it was built or
// unpacked.
QString ShippedDataFolder();

// The preset list files that an installed copy offers a user who has none of their own yet. The
// copy in the build tree's program folder reads them from the source tree, where an installation
// takes them from.
QString ShippedPresetFolder();

// Whether the executable's folder is the program folder of the build tree it was built in.
bool IsBuildTreeCopy();

// The folder that holds the settings file and the preset list files. It is the executable's
// folder when the settings file already stands there, or when that folder can be written and
// is not an installed copy's (root can write into /usr/bin, a user into ~/.local/bin, and
// neither wants settings there); otherwise the user's settings folder, which is created when
// missing.
QString SettingsFolder();

// SettingsFolder(), one separator (always added, also after a root folder) and
// "Orvo frontend.ini": the application title with ".ini" appended, whatever the executable's own
// file name.
QString SettingsFilePath();

// The file name as given, or SettingsFilePath() for an empty one: wherever a settings function
// takes a file name, an empty one stands for the settings file.
QString ResolveSettingsFile(const QString& fileName);

} // namespace orvo
