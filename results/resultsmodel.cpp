/*
 * Presents a JobReport as a two-column table of file and outcome for a Qt view. Each data request
 * reads its row from the shared report, which parses and caches rows on demand, so the cost
 * follows the rows shown. The failures-only switch shortens the row count to failureCount, which
 * works because the report orders failures first. rowText gives the same two texts separated by a
 * tab.
 */
#include "results/resultsmodel.h"

#include <QBrush>
#include <QColor>
#include <QFont>

namespace orvo {

// Status "renamed" with to "b.mp3" gives "renamed -> b.mp3". Status "changed" with changes
// ["title", "year"] gives "changed: title; year".
QString WhatHappened(const ReportRow& row) {
    if (row.failed())
        return QStringLiteral("failed: ") + row.error;
    QString what = row.status;
    if (!row.to.isEmpty())
        what += QStringLiteral(" -> ") + row.to;
    if (!row.changes.isEmpty())
        what += QStringLiteral(": ") + row.changes.join(QStringLiteral("; "));
    return what;
}

ResultsModel::ResultsModel(std::shared_ptr<const JobReport> report, QObject* parent)
    : QAbstractTableModel(parent), report_(std::move(report)) {}

int ResultsModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    return failuresOnly_ ? report_->failureCount() : report_->rowCount();
}

int ResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    // Other roles return before the row is read, so requests such as alignment or decoration cost
    // no parse.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::ForegroundRole &&
        role != Qt::FontRole)
        return {};
    const ReportRow row = report_->row(index.row()); // failures come first in both orders
    if (role == Qt::ForegroundRole)
        return row.failed() ? QVariant(QBrush(QColor(0xB0, 0x00, 0x20))) : QVariant();
    if (role == Qt::FontRole) {
        QFont bold;
        bold.setBold(true);
        return row.failed() ? QVariant(bold) : QVariant();
    }
    return index.column() == FileColumn ? row.file : WhatHappened(row);
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == FileColumn ? QStringLiteral("File") : QStringLiteral("What happened");
}

void ResultsModel::setFailuresOnly(bool only) {
    if (only == failuresOnly_)
        return;
    // The model is reset rather than inserting or removing rows, so the views drop all cached rows
    // and ask again for the new count.
    beginResetModel();
    failuresOnly_ = only;
    endResetModel();
}

QString ResultsModel::rowText(int row) const {
    const ReportRow r = report_->row(row);
    return r.file + u'\t' + WhatHappened(r);
}

} // namespace orvo
