// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace orvo {

// The types that a dropped folder is scanned for. The open-file dialog offers "*.mp+" as well; a
// scanned folder does not list it, nor playlists.
inline constexpr char kSupportedTypes[] = "*.mp3;*.ogg;*.mpc;*.aac;*.ape;*.wv;*.flac";

// True when the name matches the pattern, where '*' stands for any run of characters and '?' for
// one character; letter case does not count.
bool MatchesWildcard(QStringView name, QStringView pattern);

// The names of the files directly inside folder that match the patterns (separated by ';'): all
// matches of the first pattern, then all of the second, and so on; a name matching two patterns
// is listed twice. Within one pattern the names are sorted without regard to case. Folders are
// neither listed nor entered; hidden files are listed. A missing folder gives an empty list.
QStringList ListFolderFiles(const QString& folder, const QString& patterns);

} // namespace orvo
