#include "filelistmodel.h"

#include <algorithm>

namespace orvo {

int FileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= items_.size())
        return {};
    const FileListItem& item = items_.at(index.row());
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
    const int first = static_cast<int>(items_.size());
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    items_.append(rows);
    endInsertRows();
}

void FileListModel::removeAt(QList<int> rows) {
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // From the bottom up, so that the rows not yet visited keep their numbers.
    for (qsizetype i = 0; i < rows.size();) {
        const int last = rows.at(i);
        int first = last;
        while (++i < rows.size() && rows.at(i) == first - 1)
            --first;
        if (first < 0 || last >= items_.size())
            continue;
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

} // namespace orvo
