// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "filelist/fileaddition.h"

#include <QString>

#include <functional>

class QFileDialog;
class QWidget;

namespace orvo {

class FileListView;

// Runs a prepared file dialog for the user and returns QDialog::Accepted or QDialog::Rejected.
using FileDialogRunner = std::function<int(QFileDialog&)>;

// Replaces the way the dialogs below are run, so that tests can stand in for the user; an empty
// runner restores the modal run. Returns the runner that was in place.
FileDialogRunner SetFileDialogRunner(FileDialogRunner runner);

// The open-file dialog: several files at once, the filters in their order (the one chosen last
// in this run preselected), links returned as themselves, centred on the screen. A confirmed
// dialog leaves the process's current folder at the folder of the chosen files.
OpenFileResult ShowOpenFileDialog(QWidget* owner, const QList<FileFilter>& filters);

// The folder browser: returns the chosen folder as the system names it (ending in the separator
// only for the root), or the empty text when the user cancels.
QString BrowseForFolder(QWidget* parent, const QString& title);

// "Add Files": appends the chosen files to the list, marks its current row not selected and
// fits the column; refused paths are reported by the list.
void AddFilesFromDialog(FileListView& list, QWidget* owner);

} // namespace orvo
