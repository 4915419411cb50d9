// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "jobs/jobframe.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <optional>

class QWidget;

namespace orvo {

class ResultsWindow;

// The results of the jobs that Go starts: each job is watched until it ends, then its "Job
// results" window opens beside the main window. A test run's window offers to apply the very job
// that ran (the window's values when Go was pressed, not its values now) without test mode.
class JobResults final : public QObject {
    Q_OBJECT
public:
    explicit JobResults(QWidget* mainWindow);

    // Watches the job that `plan` started; `input` is what the window held when Go was pressed.
    void watch(const JobPlan& plan, const JobInput& input);
    // Watches the undo job that `plan` started.
    void watchUndo(const JobPlan& plan);

signals:
    void shown(QWidget* window); // a ResultsWindow
    // Go again for `input`, as it was, but without test mode.
    void applyRequested(const JobInput& input);
    // Undo the tool's run `run`, which a job's results window named.
    void undoRequested(qulonglong run);

private:
    // A job being watched: its kind and, for a Go, what the window held.
    struct Watched {
        QString job;
        std::optional<JobInput> input;
    };
    void startWatching(const JobPlan& plan, Watched watched);
    void show(const QString& reportPath);

    QWidget* mainWindow_;
    QHash<QString, Watched> watched_; // by report
};

// The job a Go of the window's tab runs: "tag", "rename" or "playlist".
QString JobKindOf(const JobInput& input);

// `input` with test mode off, for Apply.
JobInput WithoutTestMode(JobInput input);

} // namespace orvo
