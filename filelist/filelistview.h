#pragma once

#include "filelistmodel.h"

#include <QTreeView>

namespace orvo {

// The file list `lvMp3`: a report list with one column "Files", several rows selectable.
class FileListView : public QTreeView {
    Q_OBJECT
public:
    explicit FileListView(QWidget* parent = nullptr);

    FileListModel* rows() const { return model_; }
    const QList<FileListItem>& items() const { return model_->items(); }
    void appendItems(const QList<FileListItem>& items) { model_->append(items); }

private:
    FileListModel* model_;
};

// Sizes the last column of a report list so that it fills the rest of the list's width, never
// narrower than its header text.
void FitLastColumn(QTreeView* view);

} // namespace orvo
