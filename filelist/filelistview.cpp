#include "filelistview.h"

#include <QHeaderView>
#include <QScrollBar>

#include <algorithm>

namespace orvo {

FileListView::FileListView(QWidget* parent) : QTreeView(parent), model_(new FileListModel(this)) {
    setModel(model_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true); // keeps ten thousand rows cheap to lay out
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
}

void FitLastColumn(QTreeView* view) {
    const int columns = view->header()->count();
    if (columns == 0)
        return;
    const int last = columns - 1;
    int others = 0;
    for (int column = 0; column < last; ++column)
        others += view->columnWidth(column);
    const int headerWidth = view->header()->sectionSizeHint(last);
    view->setColumnWidth(last, std::max(view->viewport()->width() - others, headerWidth));
}

} // namespace orvo
