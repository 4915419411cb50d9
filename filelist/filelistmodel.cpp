// SPDX-License-Identifier: GPL-3.0-or-later
#include "filelist/filelistmodel.h"

#include <algorithm>

namespace orvo {

namespace {

// Above this many runs, removeAt rebuilds the list in one pass and resets the model instead of
// sending one removal per run.
constexpr qsizetype kSeparateRemovalsAtMost = 16;

// The runs of neighbouring rows, first and last row each, from rows sorted downwards.
QList<std::pair<int, int>> Runs(const QList<int>& rows) {
    // Expects unique rows in descending order and returns the runs in that same order; for
    // example, {9, 8, 7, 4, 2} gives (7, 9), (4, 4) and (2, 2).
    QList<std::pair<int, int>> runs;
    for (qsizetype i = 0; i < rows.size();) {
        const int last = rows.at(i);
        int first = last;
        while (++i < rows.size() && rows.at(i) == first - 1)
            --first;
        runs.append({first, last});
    }
    return runs;
}

// Needs the same unique, in-range, descending rows as Runs, so the list is walked upwards while
// the removed rows are read from the end.
QList<FileListItem> WithoutRows(const QList<FileListItem>& items, const QList<int>& downwards) {
    QList<FileListItem> kept;
    kept.reserve(items.size() - downwards.size());
    qsizetype next = downwards.size() - 1; // the smallest removed row not yet passed
    for (int row = 0; row < items.size(); ++row) {
        if (next >= 0 && downwards.at(next) == row)
            --next;
        else
            kept.append(items.at(row));
    }
    return kept;
}

} // namespace

int FileListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat, so an item's children have no rows.
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    // Guards against an index that outlived a removal of its row.
    if (!index.isValid() || index.row() >= items_.size())
        return {};
    const FileListItem& item = items_.at(index.row());
    // The display shows the row's text, and the tooltip shows the item's full path.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return role == Qt::DisplayRole ? item.text : item.path();
    if (role == TagRole)
        return item.tag;
    return {};
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        return QStringLiteral("Files");
    return {};
}

void FileListModel::append(const QList<FileListItem>& rows) {
    if (rows.isEmpty())
        return;
    // The new rows are numbered on from the current count; 5 rows plus 3 gives rows 5 to 7.
    const int first = static_cast<int>(items_.size());
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    items_.append(rows);
    endInsertRows();
}

void FileListModel::removeAt(QList<int> rows) {
    // Duplicates are dropped and out-of-range rows discarded after the descending sort, as Runs
    // and WithoutRows require.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [this](int row) { return row < 0 || row >= items_.size(); }),
               rows.end());
    const QList<std::pair<int, int>> runs = Runs(rows);
    // Each separate removal moves the rows below it, so many runs would cost quadratic time.
    if (runs.size() > kSeparateRemovalsAtMost) {
        beginResetModel();
        items_ = WithoutRows(items_, rows);
        endResetModel();
        return;
    }
    // From the bottom up, so that the rows not yet visited keep their numbers.
    for (const auto& [first, last] : runs) {
        beginRemoveRows({}, first, last);
        items_.remove(first, last - first + 1);
        endRemoveRows();
    }
}

void FileListModel::clear() {
    beginResetModel();
    items_.clear();
    endResetModel();
}

// The removed rows must be sorted upwards for the binary searches. A row moves up by the number of
// removed rows before it; for example, row 5 with {3, 5} removed falls back to row 4, which
// becomes 3.
int RowAfterRemoval(int row, const QList<int>& removed, int rowCount) {
    const auto isRemoved = [&](int r) {
        return std::binary_search(removed.begin(), removed.end(), r);
    };
    const auto shifted = [&](int r) {
        return r - static_cast<int>(std::lower_bound(removed.begin(), removed.end(), r) -
                                    removed.begin());
    };
    if (row < 0 || row >= rowCount)
        return -1;
    for (int above = row; above >= 0; --above) {
        if (!isRemoved(above))
            return shifted(above);
    }
    // Only reached when row and every row above it were removed; row 2 with {0, 1} removed becomes
    // 0.
    for (int below = row + 1; below < rowCount; ++below) {
        if (!isRemoved(below))
            return shifted(below);
    }
    return -1;
}

} // namespace orvo
