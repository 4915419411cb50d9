// SPDX-License-Identifier: GPL-3.0-or-later
// The parsed command line of orvo: what to do, to which inputs, and how.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <QString>

#include "tool/names/fields.h"
#include "tool/names/textcase.h"

namespace orvo {

enum class Mode { Show, Tag, Remove, RemoveId3v2, Rename, Playlist, Undo, History };
enum class RenameSource { None, Tags, OldName, DetectedName };
enum class PlaylistKind { None, PerFolder, One, PerAlbum };
enum class PlaylistNaming { Tags, FolderName, Custom };

struct Options {
    Mode mode = Mode::Show;
    bool help = false;
    bool version = false;
    bool test = false;
    bool recursive = false;
    Capitalize caps = Capitalize::None;

    // Tag writing
    bool autoScheme = false; // --auto: tags from file names
    QString tagScheme;       // --scheme given with --auto (empty: detect; a given one never is)
    std::vector<FieldValue> fields;
    std::vector<std::pair<QString, QString>> freeFields; // -t Item=value
    bool oldType = false;
    bool ape2 = false;

    // Renaming
    RenameSource renameSource = RenameSource::None;
    QString newScheme;
    QString oldScheme;
    bool move = false;

    // Playlists
    PlaylistKind playlist = PlaylistKind::None;
    std::vector<std::string> sortKeys; // primary first, then --sort+
    bool sortDescending = false;
    PlaylistNaming naming = PlaylistNaming::Tags;
    QString playlistName;

    // Undo and history: the run to take back or to show; 0 for the last one (undo) or all
    // (history).
    uint64_t run = 0;

    std::vector<std::string> inputs;
};

} // namespace orvo
