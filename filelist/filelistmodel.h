#pragma once

#include "jobframe.h"

#include <QAbstractListModel>
#include <QList>

namespace orvo {

// The rows of the file list: each row shows a file's name (its text) and keeps the folder that
// holds it (its tag, ending in the separator). Rows are only appended at the end and read in list
// order; duplicates are kept.
class FileListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    static constexpr int TagRole = Qt::UserRole;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const QList<FileListItem>& items() const { return items_; }
    // Appends all rows in one insertion, so that large additions stay linear.
    void append(const QList<FileListItem>& rows);
    // Removes the given rows; runs of neighbouring rows go in one removal each.
    void removeAt(QList<int> rows);
    void clear();

private:
    QList<FileListItem> items_;
};

} // namespace orvo
