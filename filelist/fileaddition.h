// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/filelistitem.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace orvo {

// What one addition to the file list brings: the rows to append in order, and the paths that
// were refused because the job files cannot carry them.
struct FileAddition {
    QList<FileListItem> rows;
    QStringList refused;
};

// The answer of the open-file dialog. Folder ends in the separator after a single choice; after a
// multiple choice it does so only for the root, so callers pass it through
// EnsureTrailingBackslash. A name lies inside Folder and may hold separators only when the user
// typed a path into a subfolder.
struct OpenFileResult {
    int FileCount = 0;
    QStringList FileNames;
    QString Folder;
    bool Cancelled = true;
};

// One entry of the open-file dialog's filter list: a description and its patterns, separated by
// semicolons.
struct FileFilter {
    QString description;
    QString patterns;
};

// The ten filters of "Add Files", in their order.
QList<FileFilter> AddFilesFilters();

// The filter in the file dialog's syntax: the description followed by the patterns in
// parentheses, separated by blanks. "*.*" becomes "*", so that it also lets names without a dot
// through.
QString QtNameFilter(const FileFilter& filter);

// The dialog's answer from the chosen paths (native separators, in the dialog's order); no paths
// give the cancelled answer.
OpenFileResult OpenFileResultFromPaths(const QStringList& paths);

// The rows of a confirmed dialog: each name with the dialog's folder as tag.
FileAddition RowsFromChosenFiles(const OpenFileResult& result);

// The rows of a drop, path by path in the order of the drag source. A file becomes one row,
// whatever its type; a folder (hidden or read-only ones and links to folders too) is scanned for
// the supported types without entering subfolders, and its files get the dropped path plus one
// separator as tag.
FileAddition RowsFromDroppedPaths(const QStringList& paths);

} // namespace orvo
