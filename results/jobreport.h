// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCache>
#include <QFile>
#include <QString>
#include <QStringList>

#include <vector>

namespace orvo {

// The report a job's tool writes for the window: JSON Lines, one object a line, UTF-8.
// Each object begins with its kind's key, as the tool writes it:
//   {"file": PATH, "status": STATUS, "changes": [TEXT...], "to": NEW NAME, "error": REASON}
//     STATUS: "changed", "would change", "unchanged", "renamed", "would rename", "written",
//     "would write" or "failed"
//   {"usage": MESSAGE, "option": "--year", "value": "abc", "problem": "is not a year"}
//   {"summary": LINE, "job": "tag"|"rename"|"playlist"|"undo", "test": BOOL, "failed": N,
//    "seconds": S, "run": N}   ("run": the number of the tool's journal that undoes the job)
// The report is read lazily: one pass finds where each row's line begins (and which rows are
// failures, to show them first); a row is parsed when it is shown, so that a job of 100,000
// files costs its offsets, not its rows.
struct ReportRow {
    QString file;
    QString status;
    QString to;
    QStringList changes;
    QString error;
    bool failed() const { return status == QLatin1String("failed"); }
};

struct ReportSummary {
    QString line;
    QString job;
    bool test = false;
    int failed = 0;
    double seconds = 0;
    qulonglong run = 0; // 0: the job kept no journal, so there is nothing to undo
};

struct UsageError {
    QString message;
    QString option;
    QString value;
    QString problem;
};

class JobReport {
public:
    // What became of the report as a whole.
    enum class State { Missing, Unfinished, Whole };

    explicit JobReport(const QString& path);

    State state() const { return state_; }
    const ReportSummary& summary() const { return summary_; }
    const std::vector<UsageError>& usageErrors() const { return usage_; }
    int damagedLines() const { return damaged_; }

    // Rows in the order shown: failures first, each group in the order the tool wrote them.
    int rowCount() const { return int(order_.size()); }
    int failureCount() const { return failures_; }
    // Row `i` of that order; a row whose line cannot be read again comes back with its error.
    ReportRow row(int i) const;

private:
    void index();
    void take(const QByteArray& line, qint64 offset);

    mutable QFile file_;
    State state_ = State::Missing;
    ReportSummary summary_;
    std::vector<UsageError> usage_;
    std::vector<qint64> order_; // line offsets, failures first
    int failures_ = 0;
    int damaged_ = 0;
    mutable QCache<int, ReportRow> cache_{2048};
};

} // namespace orvo
