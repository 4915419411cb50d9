// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/jobresults.h"

#include "app/usagecaptions.h"
#include "base/jobclaim.h"
#include "jobs/jobwatcher.h"
#include "results/resultswindow.h"

#include <QFile>
#include <QFileInfo>

namespace orvo {

// Tab 1 gives rename and tab 2 playlist; tab 0 and any other value fall to tag.
QString JobKindOf(const JobInput& input) {
    switch (input.currentTab) {
    case 1:
        return QStringLiteral("rename");
    case 2:
        return QStringLiteral("playlist");
    default:
        return QStringLiteral("tag");
    }
}

JobInput WithoutTestMode(JobInput input) {
    // Both test boxes are cleared, whichever tab the job came from.
    input.controls.set(QStringLiteral("chkTest"), false);
    input.controls.set(QStringLiteral("chkTestRename"), false);
    return input;
}

JobResults::JobResults(QWidget* mainWindow) : QObject(mainWindow), mainWindow_(mainWindow) {}

void JobResults::watch(const JobPlan& plan, const JobInput& input) {
    startWatching(plan, {JobKindOf(input), input});
}

void JobResults::watchUndo(const JobPlan& plan) {
    startWatching(plan, {QStringLiteral("undo"), std::nullopt});
}

void JobResults::startWatching(const JobPlan& plan, Watched watched) {
    // Without a claim token there is no report path to watch, so the job gets no results window.
    if (plan.claimToken.isEmpty())
        return;
    const QString report = JobReportPath(QFileInfo(plan.claim).path(), plan.claimToken);
    // The entry is keyed by report path, which the watcher's signals hand back to find it.
    watched_.insert(report, std::move(watched));
    auto* watcher = new JobWatcher(report, this);
    // Either signal retires its watcher with deleteLater, since it is still the sender; finished
    // leaves the entry for show, abandoned drops it and deletes the report.
    connect(watcher, &JobWatcher::finished, this, [this, watcher](const QString& path) {
        watcher->deleteLater();
        show(path);
    });
    connect(watcher, &JobWatcher::abandoned, this, [this, watcher](const QString& path) {
        watcher->deleteLater();
        watched_.remove(path);
        QFile::remove(path);
    });
}

void JobResults::show(const QString& reportPath) {
    // take removes the entry, so a report opens at most one window; an unknown path yields an
    // empty job and no input.
    const Watched watched = watched_.take(reportPath);
    auto* window =
        new ResultsWindow({watched.job, reportPath, DescribeUsageError, true}, mainWindow_);
    // The report is read as its rows are shown; it goes with the window.
    connect(window, &QObject::destroyed, this, [reportPath] { QFile::remove(reportPath); });
    // Only a Go carries input, so an undo's window gets no Apply connection.
    if (watched.input)
        connect(window, &ResultsWindow::applyRequested, this,
                [this, input = *watched.input](const FinishedJob&) {
                    emit applyRequested(WithoutTestMode(input));
                });
    connect(window, &ResultsWindow::undoRequested, this,
            [this, window](const FinishedJob&) { emit undoRequested(window->run()); });
    window->show();
    emit shown(window);
}

} // namespace orvo
