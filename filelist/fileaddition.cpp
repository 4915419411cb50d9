// SPDX-License-Identifier: GPL-3.0-or-later
#include "filelist/fileaddition.h"

#include "base/paths.h"
#include "base/text.h"
#include "filelist/folderscan.h"
#include "filelist/paths.h"

#include <QDir>
#include <QFileInfo>

namespace orvo {

namespace {

// A path that JobFilesCanCarry rejects goes to refused whole, as a path, not as a row.
void AddRow(FileAddition& addition, const FileListItem& item) {
    if (JobFilesCanCarry(item.path()))
        addition.rows.append(item);
    else
        addition.refused.append(item.path());
}

// A folder's tag is the dropped path plus one separator, even when the path ends in one already:
// both forms name the same folder.
void AddFolderRows(FileAddition& addition, const QString& folder) {
    const QString tag = folder + PathSeparator();
    // Only the files whose names match kSupportedTypes are listed.
    const QStringList names = ListFolderFiles(folder, QString::fromLatin1(kSupportedTypes));
    addition.rows.reserve(addition.rows.size() + names.size());
    for (const QString& name : names) {
        // A name made only of control characters becomes neither a row nor a refusal; it is left
        // out without a word.
        if (!TrimControlChars(name).isEmpty())
            AddRow(addition, {tag, name});
    }
}

QString NameInFolder(const QString& path, const QString& folder) {
    // A path under the folder gives its name by cutting the prefix; any other path gets a relative
    // name in native separators, which may climb with "..".
    const QString prefix = EnsureTrailingBackslash(folder);
    if (path.startsWith(prefix))
        return path.mid(prefix.size());
    return QDir::toNativeSeparators(QDir(folder).relativeFilePath(path));
}

} // namespace

// The first entry covers all the audio types but not playlists; only their own entry and "All
// files" show M3U files.
QList<FileFilter> AddFilesFilters() {
    return {
        {"All supported types", "*.mp3; *.ogg; *.mpc; *.mp+; *.aac; *.ape; *.wv; *.flac"},
        {"MP3 files (*.mp3)", "*.mp3"},
        {"Ogg Vorbis files (*.ogg)", "*.ogg"},
        {"MPC files (*.mpc, *.mp+)", "*.mpc; *.mp+"},
        {"AAC files (*.aac)", "*.aac"},
        {"Monkey's Audio files (*.ape)", "*.ape"},
        {"WavPack files (*.wv)", "*.wv"},
        {"FLAC files (*.flac)", "*.flac"},
        {"M3U playlists (*.m3u)", "*.m3u"},
        {"All files (*.*)", "*.*"},
    };
}

QString QtNameFilter(const FileFilter& filter) {
    QStringList patterns;
    // Parts are split on semicolons and trimmed, so "*.mpc; *.mp+" gives *.mpc and *.mp+, and "All
    // supported types" becomes "All supported types (*.mp3 *.ogg …)".
    for (const QString& part : filter.patterns.split(QChar(';'), Qt::SkipEmptyParts)) {
        const QString pattern = part.trimmed();
        if (!pattern.isEmpty())
            patterns.append(pattern == QStringLiteral("*.*") ? QStringLiteral("*") : pattern);
    }
    return filter.description + QStringLiteral(" (") + patterns.join(QChar(' ')) + QChar(')');
}

OpenFileResult OpenFileResultFromPaths(const QStringList& paths) {
    OpenFileResult result;
    // With no paths the result is returned as default-made, without the fields set below.
    if (paths.isEmpty())
        return result;
    if (paths.size() == 1) {
        // One path is split into its folder and file name.
        result.Folder = ExtractFolder(paths.first());
        result.FileNames = {ExtractFileName(paths.first())};
    } else {
        // With several paths the folder is the first path's absolute parent, and each name is made
        // relative to it.
        result.Folder = QDir::toNativeSeparators(QFileInfo(paths.first()).absolutePath());
        for (const QString& path : paths)
            result.FileNames.append(NameInFolder(path, result.Folder));
    }
    result.FileCount = static_cast<int>(result.FileNames.size());
    result.Cancelled = false;
    return result;
}

FileAddition RowsFromChosenFiles(const OpenFileResult& result) {
    FileAddition addition;
    // Every row shares this folder tag, which always ends in a backslash.
    const QString tag = EnsureTrailingBackslash(result.Folder);
    for (const QString& name : result.FileNames)
        AddRow(addition, {tag, name});
    return addition;
}

FileAddition RowsFromDroppedPaths(const QStringList& paths) {
    FileAddition addition;
    for (const QString& path : paths) {
        if (!JobFilesCanCarry(path))
            addition.refused.append(path); // a folder is refused whole, without a scan
        else if (QFileInfo(path).isDir())
            AddFolderRows(addition, path);
        else
            addition.rows.append({ExtractFolder(path), ExtractFileName(path)});
    }
    return addition;
}

} // namespace orvo
