// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/jobframe.h"

#include "base/apptitle.h"
#include "base/paths.h"
#include "base/tempfolder.h"
#include "base/text.h"
#include "jobs/composers.h"
#include "jobs/jobtext.h"
#include "platform/launcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace orvo {

namespace {

constexpr char kCrLf[] = "\r\n";
constexpr char kScriptStart[] = "@echo off\r\n";

QString RefusedPathMessage(const QString& path) {
    return QStringLiteral("This path contains a double quote or a line break, which the job "
                          "files cannot carry. Please rename it or choose another:\n\n") +
           path;
}

// The two input checks, shared by Go and View. Returns the message, or the empty text.
QString CheckInput(const JobInput& input) {
    const ControlValues& c = input.controls;
    if (c.chosen("optFiles") && input.files.isEmpty())
        return kNoFilesMessage;
    if (c.chosen("optDir") && c.text("txtPathInput").isEmpty())
        return kNoFolderMessage;
    return {};
}

// Refuses the input paths, and the temporary folder that the job script names, when the job
// files cannot carry them.
QString CheckInputPaths(const JobInput& input, const QString& tempFolder) {
    const ControlValues& c = input.controls;
    if (!JobFilesCanCarry(tempFolder))
        return RefusedPathMessage(tempFolder);
    if (c.chosen("optFiles")) {
        for (const FileListItem& item : input.files) {
            if (!JobFilesCanCarry(item.path()))
                return RefusedPathMessage(item.path());
        }
    } else if (c.chosen("optDir") && !JobFilesCanCarry(c.text("txtPathInput"))) {
        return RefusedPathMessage(c.text("txtPathInput"));
    }
    return {};
}

QString FileListText(const QList<FileListItem>& files) {
    QString text;
    for (const FileListItem& item : files)
        text += QuotedArgument(item.path()) + kCrLf;
    return text;
}

QString ToolCall(const QStringList& atFiles) {
    QString line = "orvo";
    for (const QString& file : atFiles)
        line += " @" + Quoted(ScriptPath(file));
    return line;
}

// The option file, in files mode the file list file, and the job script "Go.bat", which ends in
// the tool call and the pause rule. Go passes the option file beside the file list; View, which
// shows tags, passes the file list alone.
void AddJobFiles(JobPlan& plan, const QString& tempFolder, const QString& options, QString script,
                 const QList<FileListItem>* files, bool optionsWithList, const OsVersionInfo& os) {
    const QString optionFile = tempFolder + "Options.txt";
    const QString listFile = tempFolder + "Filelist.txt";
    plan.files.append({optionFile, options});
    if (files) {
        plan.files.append({listFile, FileListText(*files)});
        script += optionsWithList ? ToolCall({listFile, optionFile}) : ToolCall({listFile});
    } else {
        script += ToolCall({optionFile});
    }
    script += PauseLine(os);
    plan.script = tempFolder + "Go.bat";
    plan.files.append({plan.script, script});
    plan.claim = tempFolder + kJobClaimName;
    plan.claimToken = NewJobClaimToken();
}

// The drive line is the first two characters of the playlist folder: of a relative folder such as
// "ls-lists" they would run as a command of their own. The script starts in this program's current
// folder, so the same folder written in full changes into the same place.
ControlValues WithAbsolutePlaylistFolder(ControlValues controls) {
    const QString folder = controls.text("txtPath");
    if (!folder.isEmpty() && QDir::isRelativePath(folder))
        controls.set("txtPath", QDir::toNativeSeparators(QDir::current().absoluteFilePath(folder)));
    return controls;
}

QString TerminalTitle(const char* job) {
    return QString::fromUtf8(kAppTitle) + QStringLiteral(": ") + QString::fromLatin1(job);
}

QString GoTitle(int tab) {
    switch (tab) {
    case 0:
        return TerminalTitle("Tag job");
    case 1:
        return TerminalTitle("Rename job");
    default:
        return TerminalTitle("Playlist job");
    }
}

// A playlist that the window gives no folder lands in the folder the job starts in: beside the
// music, in the folder of the list's first file or the input folder. A relative input folder
// names a place from this program's current folder, so the job stays there.
QString PlaylistWorkingFolder(const JobInput& input, const ControlValues& controls) {
    if (!controls.text("txtPath").isEmpty())
        return {};
    if (controls.chosen("optFiles") && !input.files.isEmpty())
        return QFileInfo(input.files.first().path()).absolutePath();
    const QString folder = controls.text("txtPathInput");
    if (controls.chosen("optDir") && !folder.isEmpty() && QDir::isAbsolutePath(folder))
        return QDir::cleanPath(folder);
    return {};
}

} // namespace

QStringList CleanedControls(int tab) {
    switch (tab) {
    case 0:
        return {"cmbPreset", "cmbOther",   "txtArtist", "txtAlbum", "txtTitle",
                "txtYear",   "txtComment", "cmbGenre",  "txtUser1", "txtUser2"};
    case 1:
        return {"cmbNew", "cmbOld", "cmbOtherRename"};
    case 2:
        return {"txtPath", "cmbMethod", "cmbMethod2", "txtCustomName", "cmbOtherPl"};
    default:
        return {};
    }
}

JobPlan PlanGo(const JobInput& input, const QString& tempFolder, const OsVersionInfo& os) {
    JobPlan plan;
    plan.message = CheckInput(input);
    if (!plan.message.isEmpty())
        return plan;

    ControlValues controls = input.controls;
    for (const QString& name : CleanedControls(input.currentTab)) {
        const QString cleaned = TrimControlChars(controls.text(name));
        controls.set(name, cleaned);
        plan.cleanedTexts.append({name, cleaned});
    }

    QString script = kScriptStart;
    QString options;
    switch (input.currentTab) {
    case 0: {
        const std::optional<QString> tagOptions = ComposeTagOptions(controls);
        if (!tagOptions) {
            plan.message = kSchemeMissingMessage;
            return plan;
        }
        options = *tagOptions;
        break;
    }
    case 1:
        options = ComposeRenameOptions(controls);
        break;
    default: {
        const ControlValues tab = WithAbsolutePlaylistFolder(controls);
        const PlaylistOptions playlist = ComposePlaylistOptions(tab);
        if (!playlist.folderChangeLines.isEmpty() && !JobFilesCanCarry(tab.text("txtPath"))) {
            plan.message = RefusedPathMessage(tab.text("txtPath"));
            return plan;
        }
        for (const QString& line : playlist.folderChangeLines)
            script += line + kCrLf;
        options = playlist.options;
        plan.workingFolder = PlaylistWorkingFolder(input, controls);
        break;
    }
    }

    plan.message = CheckInputPaths(input, tempFolder);
    if (!plan.message.isEmpty())
        return plan;

    const bool filesMode = controls.chosen("optFiles");
    if (controls.chosen("optDir")) {
        options += controls.checked("chkRecursive") ? " --recursive " : " ";
        options += QuotedArgument(controls.text("txtPathInput"));
    }
    AddJobFiles(plan, tempFolder, options, script, filesMode ? &input.files : nullptr, true, os);
    plan.title = GoTitle(input.currentTab);
    return plan;
}

JobPlan PlanView(const JobInput& input, const QString& tempFolder, const OsVersionInfo& os) {
    JobPlan plan;
    plan.message = CheckInput(input);
    if (plan.message.isEmpty())
        plan.message = CheckInputPaths(input, tempFolder);
    if (!plan.message.isEmpty())
        return plan;

    const ControlValues& c = input.controls;
    QString options;
    if (c.chosen("optDir")) {
        options = (c.checked("chkRecursive") ? "--recursive " : "") +
                  QuotedArgument(c.text("txtPathInput"));
    }
    const QList<FileListItem>* files = c.chosen("optFiles") ? &input.files : nullptr;
    AddJobFiles(plan, tempFolder, options, kScriptStart, files, false, os);
    plan.title = TerminalTitle("View");
    return plan;
}

JobPlan PlanHelp(const QString& tempFolder, const OsVersionInfo& os) {
    JobPlan plan;
    plan.script = tempFolder + "Help.bat";
    plan.title = TerminalTitle("Help");
    plan.files.append(
        {plan.script, QString(kScriptStart) + "Orvo.exe --help | more" + PauseLine(os)});
    return plan;
}

JobPlan PlanUndo(qulonglong run, const QString& tempFolder, const OsVersionInfo& os) {
    JobPlan plan;
    const QString options =
        run == 0 ? QStringLiteral("--undo") : QStringLiteral("--undo %1").arg(run);
    AddJobFiles(plan, tempFolder, options, kScriptStart, nullptr, true, os);
    plan.title = TerminalTitle("Undo job");
    return plan;
}

QString CarryOut(const JobPlan& plan, Launcher& launcher, std::chrono::milliseconds claimWait) {
    // Checked before the files are written and again before the script starts, which runs what
    // the folder then holds.
    const QString folder = plan.script.isEmpty() ? QString() : QFileInfo(plan.script).path();
    const QString unsafe =
        QStringLiteral("The folder of the job files, %1, could be changed by other users, so the "
                       "job was not started. Please check the TMPDIR setting.")
            .arg(folder);
    if (!folder.isEmpty() && !IsJobFolderStillOurs(folder))
        return unsafe;
    if (!plan.claim.isEmpty()) {
        if (!WaitForJobClaim(plan.claim, claimWait))
            return QString::fromLatin1(kPreviousJobMessage);
        if (QString error; !MakeJobClaim(plan.claim, plan.claimToken, &error))
            return QStringLiteral("The job file %1 could not be written: %2")
                .arg(plan.claim, error);
    }
    // A job that does not start leaves no claim for the next one to wait for.
    const auto dropClaim = [&plan] {
        if (!plan.claim.isEmpty())
            QFile::remove(plan.claim);
    };
    for (const JobFile& file : plan.files) {
        QString error;
        if (!WriteTextFile(file.text, file.path, false, &error)) {
            dropClaim();
            return QStringLiteral("The job file %1 could not be written: %2").arg(file.path, error);
        }
    }
    if (plan.script.isEmpty())
        return {};
    QString error;
    if (!IsJobFolderStillOurs(folder)) {
        dropClaim();
        return unsafe;
    }
    if (!launcher.Start({plan.script, plan.title, plan.workingFolder}, &error)) {
        dropClaim();
        return error.isEmpty()
                   ? QStringLiteral("The job script %1 could not be started.").arg(plan.script)
                   : error;
    }
    return {};
}

} // namespace orvo
