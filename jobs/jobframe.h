// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/filelistitem.h"
#include "base/jobclaim.h"
#include "jobs/controlvalues.h"
#include "jobs/osversion.h"

#include <QList>
#include <QPair>
#include <QString>

namespace orvo {

class Launcher;

inline constexpr char kNoFilesMessage[] = "Nothing to do! Please select some files.";
inline constexpr char kNoFolderMessage[] = "Nothing to do! Please select a directory.";

// What a job reads of the window: the control values by name, the rows of the file list in list
// order, and the current tab (0 "Tag", 1 "Rename", 2 "Playlist").
struct JobInput {
    ControlValues controls;
    QList<FileListItem> files;
    int currentTab = 0;
};

struct JobFile {
    QString path;
    QString text; // written with one CR LF added at its end
};

// What the window must do for a Go, View or Help: write the cleaned texts back into their
// controls, then either show the message (and stop) or write the files in order and start the
// script.
struct JobPlan {
    QList<QPair<QString, QString>> cleanedTexts; // control name, cleaned text
    QString message;                             // not empty: show it; nothing is written
    QList<JobFile> files;
    QString script; // the script to start once every file is written
    QString title;  // the terminal's title for the script
    // The folder the script starts in; empty for this program's current folder. The script's own
    // bytes never depend on it.
    QString workingFolder;
    QString claim; // the claim on the files the tool reads later (see base/jobclaim.h), if any
    QByteArray claimToken; // the token of that claim, which also names the job's report
};

// The controls of each tab whose texts a Go cleans, in order.
QStringList CleanedControls(int tab);

JobPlan PlanGo(const JobInput& input, const QString& tempFolder,
               const OsVersionInfo& os = CurrentOsVersion());
JobPlan PlanView(const JobInput& input, const QString& tempFolder,
                 const OsVersionInfo& os = CurrentOsVersion());
JobPlan PlanHelp(const QString& tempFolder, const OsVersionInfo& os = CurrentOsVersion());
// The tool's undo of its run `run` (0: the last job not yet undone), as a job of its own.
JobPlan PlanUndo(qulonglong run, const QString& tempFolder,
                 const OsVersionInfo& os = CurrentOsVersion());

inline constexpr char kPreviousJobMessage[] = "The previous job has not started yet.";

// Writes the plan's files in order and starts its script. A file that cannot be written ends the
// job before anything is started. Where the last job's tool has not read its files yet, waits up
// to `claimWait` for it, and gives up with kPreviousJobMessage. Returns the message to show on
// failure, else the empty text.
QString CarryOut(const JobPlan& plan, Launcher& launcher,
                 std::chrono::milliseconds claimWait = kJobClaimWait);

} // namespace orvo
