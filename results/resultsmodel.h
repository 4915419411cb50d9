#pragma once

#include "results/jobreport.h"

#include <QAbstractTableModel>

#include <memory>

namespace orvo {

// The rows of a job's report for a view: the file and what happened to it, failures first and
// marked; with `failuresOnly` the failures alone. Rows are read from the report as they are
// shown.
class ResultsModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { FileColumn, WhatColumn, ColumnCount };

    explicit ResultsModel(std::shared_ptr<const JobReport> report, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void setFailuresOnly(bool only);
    // The row as the report holds it.
    ReportRow reportRow(int row) const { return report_->row(row); }
    // One line a row, file and what happened separated by a tab, as copied.
    QString rowText(int row) const;

private:
    std::shared_ptr<const JobReport> report_;
    bool failuresOnly_ = false;
};

// What happened to a file, in one line: the changes, the new name, or the reason it failed.
QString WhatHappened(const ReportRow& row);

} // namespace orvo
