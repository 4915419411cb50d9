// SPDX-License-Identifier: GPL-3.0-or-later
#include "filelist/filelistview.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>

#include <algorithm>

namespace orvo {

namespace {

// A drop only takes the files' paths. It asks the drag source for a copy (or a link) and refuses
// a drag that offers only to move, after which a file manager could remove the files.
bool ChooseSafeAction(QDropEvent* event) {
    for (Qt::DropAction action : {Qt::CopyAction, Qt::LinkAction}) {
        if (event->possibleActions() & action) {
            event->setDropAction(action);
            return true;
        }
    }
    return false;
}

// The width that makes the last column fill a list whose viewport is the given width.
int FittedWidth(const QTreeView* view, int viewportWidth) {
    const int last = view->header()->count() - 1;
    int others = 0;
    for (int column = 0; column < last; ++column)
        others += view->columnWidth(column);
    return std::max(viewportWidth - others, view->header()->sectionSizeHint(last));
}

// The width of the list's viewport. A hidden list lays its viewport out only when it is shown
// again, so until then the viewport keeps the size it had; the list's own width, which the window
// keeps up to date, tells the width the viewport will have.
int ViewportWidth(const QTreeView* view) {
    if (view->isVisible())
        return view->viewport()->width();
    const QScrollBar* bar = view->verticalScrollBar();
    return view->contentsRect().width() - (bar->isVisibleTo(view) ? bar->sizeHint().width() : 0);
}

bool IsFitted(const QTreeView* view, int viewportWidth) {
    const int last = view->header()->count() - 1;
    return last >= 0 && viewportWidth >= 0 &&
           view->columnWidth(last) == FittedWidth(view, viewportWidth);
}

} // namespace

FileListView::FileListView(QWidget* parent) : QTreeView(parent), model_(new FileListModel(this)) {
    setModel(model_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true); // keeps ten thousand rows cheap to lay out
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setDropIndicatorShown(false); // rows are always appended, never dropped between others
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
}

void FileListView::appendItems(const QList<FileListItem>& items) {
    model_->append(items);
    FitLastColumn(this);
}

void FileListView::addFiles(const FileAddition& addition) {
    appendItems(addition.rows);
    if (!addition.refused.isEmpty())
        Q_EMIT pathsRefused(addition.refused);
}

void FileListView::removeSelected() {
    if (directoryMode_)
        return;
    // Read from the selection's ranges: asking for the selected rows checks each row against
    // every range, which is quadratic when many single rows are selected.
    QList<int> selected;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            selected.append(row);
    }
    std::sort(selected.begin(), selected.end());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    const int current = RowAfterRemoval(currentIndex().row(), selected, model_->rowCount());
    model_->removeAt(selected);
    // The current row moves on to a neighbour of the removed ones; marking it lets Delete
    // pressed again go on removing.
    if (current >= 0) {
        const QModelIndex index = model_->index(current);
        selectionModel()->setCurrentIndex(index,
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        scrollTo(index);
    }
    FitLastColumn(this);
}

void FileListView::clearItems() {
    if (directoryMode_)
        return;
    model_->clear();
    FitLastColumn(this);
}

bool FileListView::viewportEvent(QEvent* event) {
    // A fitted column follows the list's width when a scroll bar comes or goes; the list shows or
    // hides its scroll bars only after the rows have changed, later than the fitting.
    bool fitted = false;
    if (event->type() == QEvent::Resize)
        fitted = IsFitted(this, static_cast<QResizeEvent*>(event)->oldSize().width());
    const bool handled = QTreeView::viewportEvent(event);
    if (fitted)
        FitLastColumn(this);
    return handled;
}

void FileListView::keyReleaseEvent(QKeyEvent* event) {
    // On release, and not for the repeats of a held key, so that holding Delete removes once.
    if (event->key() == Qt::Key_Delete && !event->isAutoRepeat()) {
        removeSelected();
        event->accept();
        return;
    }
    QTreeView::keyReleaseEvent(event);
}

void FileListView::dragEnterEvent(QDragEnterEvent* event) {
    // Decided once per drag: reading a long list of dragged paths on every move would be slow.
    dragHasFiles_ = !LocalPaths(event->mimeData()).isEmpty();
    if (dragHasFiles_ && ChooseSafeAction(event))
        event->accept();
    else
        event->ignore();
}

void FileListView::dragMoveEvent(QDragMoveEvent* event) {
    if (dragHasFiles_ && ChooseSafeAction(event))
        event->accept();
    else
        event->ignore();
}

void FileListView::dragLeaveEvent(QDragLeaveEvent* event) {
    dragHasFiles_ = false;
    QTreeView::dragLeaveEvent(event);
}

void FileListView::dropEvent(QDropEvent* event) {
    dragHasFiles_ = false;
    const QStringList paths = LocalPaths(event->mimeData());
    if (paths.isEmpty() || !ChooseSafeAction(event)) {
        event->ignore();
        return;
    }
    event->accept();
    addFiles(RowsFromDroppedPaths(paths));
}

void FitLastColumn(QTreeView* view) {
    const int last = view->header()->count() - 1;
    if (last >= 0)
        view->setColumnWidth(last, FittedWidth(view, ViewportWidth(view)));
}

QStringList LocalPaths(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
        if (!path.isEmpty())
            paths.append(QDir::toNativeSeparators(path));
    }
    return paths;
}

QString FileButtonHint(const QString& buttonName, bool directoryMode) {
    if (directoryMode)
        return {};
    if (buttonName == QLatin1String("cmdAdd"))
        return QStringLiteral(
            "Add files to the list (you can also drag 'n drop files onto the list)");
    if (buttonName == QLatin1String("cmdRmv"))
        return QStringLiteral("Remove the selected file(s) from the list");
    if (buttonName == QLatin1String("cmdClear"))
        return QStringLiteral("Clear the contents of the list");
    return {};
}

} // namespace orvo
