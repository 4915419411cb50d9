// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <array>

namespace orvo {

// One preset list of the main window: the file beside the settings file and the combo box that
// shows its entries. The two scheme combo boxes show one list from one file; only cmbPreset
// writes it back, so an entry that exists only in cmbNew is gone at the next start.
struct PresetList {
    const char* fileName;
    const char* comboName;
    bool saved;
};

// In the order of loading at start; the saved rows, in the same order, are the order of saving
// at exit.
inline constexpr std::array<PresetList, 6> kPresetLists{{
    {"Schemes.cfg", "cmbPreset", true},
    {"Schemes.cfg", "cmbNew", false},
    {"OldNameSchemes.cfg", "cmbOld", true},
    {"TagOtherOpts.cfg", "cmbOther", true},
    {"RenOtherOpts.cfg", "cmbOtherRename", true},
    {"PlayOtherOpts.cfg", "cmbOtherPl", true},
}};

// The full path of a preset list file in the given folder.
QString PresetFilePath(const QString& folder, const QString& fileName);

// The preset list file to read at start: the one in the settings folder when it exists (also an
// empty one: the user emptied that list), else the one in shippedFolder, the lists an installed
// copy offers a user who has none yet. The next exit writes every list into the settings folder,
// so the shipped lists are read once per user.
QString PresetFileToLoad(const QString& folder, const QString& shippedFolder,
                         const QString& fileName);

// A genre list file that older versions kept beside the presets. It is never read, changed or
// deleted; while it is there, every start asks the user to delete it.
inline constexpr char kObsoleteGenresFile[] = "Genres.cfg";
inline constexpr char kObsoleteGenresNotice[] =
    "Please delete the file Genres.cfg. It's not needed anymore.";

// True when the folder holds the obsolete genre list as a file.
bool ObsoleteGenresFilePresent(const QString& folder);

} // namespace orvo
