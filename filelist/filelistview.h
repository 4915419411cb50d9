// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "filelist/fileaddition.h"
#include "filelist/filelistmodel.h"

#include <QTreeView>

class QMimeData;

namespace orvo {

// The file list `lvMp3`: a report list with one column "Files", several rows selectable, that
// takes files and folders dropped from a file manager. In directory mode the window hides it, and
// Remove, Clear and the Delete key leave the rows alone.
class FileListView : public QTreeView {
    Q_OBJECT
public:
    explicit FileListView(QWidget* parent = nullptr);

    FileListModel* rows() const { return model_; }
    const QList<FileListItem>& items() const { return model_->items(); }

    // Appends the rows in one step, then fits the column once.
    void appendItems(const QList<FileListItem>& items);
    // Appends the addition's rows and reports its refused paths, all of them in one signal.
    void addFiles(const FileAddition& addition);
    // Remove: the selected rows go, then the current row is marked selected.
    void removeSelected();
    // Clear: every row goes.
    void clearItems();

    void setDirectoryMode(bool on) { directoryMode_ = on; }
    bool directoryMode() const { return directoryMode_; }

Q_SIGNALS:
    // Paths of one addition that were not added because the job files cannot carry them.
    void pathsRefused(const QStringList& paths);

protected:
    bool viewportEvent(QEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    FileListModel* model_;
    bool directoryMode_ = false;
    bool dragHasFiles_ = false;
};

// Sizes the last column of a report list so that it fills the rest of the list's width, never
// narrower than its header text.
void FitLastColumn(QTreeView* view);

// The local file and folder paths a drag carries, in its order, with the platform's separators.
QStringList LocalPaths(const QMimeData* data);

// The hint of "Add Files" (cmdAdd), "Remove" (cmdRmv) or "Clear" (cmdClear): empty in directory
// mode, where the buttons are disabled, and for any other name.
QString FileButtonHint(const QString& buttonName, bool directoryMode);

} // namespace orvo
