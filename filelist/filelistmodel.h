// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/filelistitem.h"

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
    // Removes the given rows; runs of neighbouring rows go in one removal each, and rows
    // scattered over many runs in one pass that resets the model.
    void removeAt(QList<int> rows);
    void clear();

private:
    QList<FileListItem> items_;
};

// Where a row ends up when the given rows (sorted upwards) are removed: the same row when it
// stays, else the nearest remaining row above it, else the nearest below; -1 when none remains
// or row is -1.
int RowAfterRemoval(int row, const QList<int>& removed, int rowCount);

} // namespace orvo
