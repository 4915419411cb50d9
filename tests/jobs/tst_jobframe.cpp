// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controltable.h"
#include "jobs/jobframe.h"
#include "platform/launcher.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace orvo;

namespace {

// NT platform 2, version 5.1: scripts planned for it end with a pause line.
const OsVersionInfo kXP{true, 2, 5, 1, 2600};
// Platform 1: scripts planned for it have no pause line.
const OsVersionInfo k98{true, 1, 4, 10, 1998};
// Plans only name files under this folder; nothing is written there unless CarryOut runs.
const QString kTemp = "/tmp/job/";

// Records every launch instead of starting a terminal; with fail set it reports the error that
// CarryOut is expected to pass on.
class StandInLauncher : public Launcher {
public:
    bool Start(const LaunchRequest& request, QString* error) override {
        started.append(request.script);
        requests.append(request);
        if (!fail)
            return true;
        *error = "No terminal could be started.";
        return false;
    }
    QStringList started;
    QList<LaunchRequest> requests;
    bool fail = false;
};

// Gives the bytes a planned file would have on disk, so the expectations read as file contents;
// "<missing>" makes the comparison fail when the plan lacks the path.
QByteArray Bytes(const JobPlan& plan, const QString& path) {
    for (const JobFile& file : plan.files) {
        if (file.path == path)
            return file.text.toLocal8Bit() + "\r\n"; // as WriteTextFile writes it
    }
    return "<missing>";
}

// Keeps the plan's file order, so tests can check the order in which the files are listed.
QStringList Paths(const JobPlan& plan) {
    QStringList paths;
    for (const JobFile& file : plan.files)
        paths.append(file.path);
    return paths;
}

// Files mode with two rows, each a folder and a file name; optDir is set false explicitly.
JobInput TwoFiles() {
    JobInput input;
    input.controls = {{"optFiles", true}, {"optDir", false}};
    input.files = {{"/music/Example/", "01 Intro.mp3"}, {"/music/Example/", "02 Outro.mp3"}};
    return input;
}

} // namespace

class TestJobFrame : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void goWorkedExampleFilesMode();
    void goWorkedExampleDirectoryMode();
    void goPlaylistWorkedExample();
    void relativePlaylistFolder();
    void whereAndUnderWhichTitleJobsRun_data();
    void whereAndUnderWhichTitleJobsRun();
    void pathsEndingInBackslash();
    void inputChecks_data();
    void inputChecks();
    void cleaningOnlyTouchesTheCurrentTab();
    void schemeStopKeepsCleanedTexts();
    void emptyTagTab();
    void refusedPaths_data();
    void refusedPaths();
    void viewAndHelp();
    void tempFolderInTheScript();
    void undoJob();
    void carryOutWritesAndStarts();
    void carryOutStopsOnAFailedWrite();
    void carryOutReportsALaunchFailure();
    void carryOutRefusesAFolderOthersCanChange();
    void nextJobWaitsUntilTheToolHasReadItsFiles();
    void controlsReadAreTheWindows();
};

void TestJobFrame::goWorkedExampleFilesMode() {
    JobInput input = TwoFiles();
    input.controls.set("txtArtist", "  Example Artist ");
    input.controls.set("chkCaps", 1);
    input.controls.set("chkTest", 1);
    const JobPlan plan = PlanGo(input, kTemp, kXP);
    QVERIFY(plan.message.isEmpty());
    // The artist is trimmed before the options are composed, and the pair of name and cleaned text
    // is reported in cleanedTexts.
    QVERIFY(plan.cleanedTexts.contains({"txtArtist", "Example Artist"}));
    QCOMPARE(Paths(plan),
             (QStringList{kTemp + "Options.txt", kTemp + "Filelist.txt", kTemp + "Go.bat"}));
    QCOMPARE(Bytes(plan, kTemp + "Options.txt"),
             QByteArray(" --artist \"Example Artist\" --caps --test\r\n"));
    // Each row becomes a quoted full path on its own line; the list text ends with CRLF and the
    // write adds another, hence the empty last line.
    QCOMPARE(
        Bytes(plan, kTemp + "Filelist.txt"),
        QByteArray("\"/music/Example/01 Intro.mp3\"\r\n\"/music/Example/02 Outro.mp3\"\r\n\r\n"));
    // The script passes the list before the options, each as a quoted @-file; kXP adds the pause
    // line.
    QCOMPARE(
        Bytes(plan, kTemp + "Go.bat"),
        QByteArray(
            "@echo off\r\norvo @\"/tmp/job/Filelist.txt\" @\"/tmp/job/Options.txt\"\r\npause\r\n"));
    QCOMPARE(plan.script, kTemp + "Go.bat");
}

void TestJobFrame::goWorkedExampleDirectoryMode() {
    JobInput input;
    input.controls = {{"optDir", true},    {"txtPathInput", "/music"},
                      {"chkRecursive", 1}, {"txtArtist", "Example Artist"},
                      {"chkCaps", 1},      {"chkTest", 1}};
    input.files = TwoFiles().files; // rows stay in the list but play no part
    const JobPlan plan = PlanGo(input, kTemp, k98);
    // Directory mode writes no file list; the rows in input.files are ignored.
    QCOMPARE(Paths(plan), (QStringList{kTemp + "Options.txt", kTemp + "Go.bat"}));
    // The input folder comes last and quoted, after --recursive when chkRecursive is checked.
    QCOMPARE(Bytes(plan, kTemp + "Options.txt"),
             QByteArray(" --artist \"Example Artist\" --caps --test --recursive \"/music\"\r\n"));
    QCOMPARE(Bytes(plan, kTemp + "Go.bat"),
             QByteArray("@echo off\r\norvo @\"/tmp/job/Options.txt\"\r\n"));

    input.controls.set("chkRecursive", 0);
    // The input folder is not trimmed: the two blanks are passed on quoted, and with recursion off
    // no --recursive is written.
    input.controls.set("txtPathInput", "  ");
    QCOMPARE(Bytes(PlanGo(input, kTemp, k98), kTemp + "Options.txt"),
             QByteArray(" --artist \"Example Artist\" --caps --test \"  \"\r\n"));
}

void TestJobFrame::goPlaylistWorkedExample() {
    JobInput input = TwoFiles();
    input.currentTab = 2;
    for (const auto& [name, value] :
         std::initializer_list<std::pair<QString, QVariant>>{{"optOneplaylist", true},
                                                             {"txtPath", "/media/d/Lists "},
                                                             {"cmbMethod", "tracknumber"},
                                                             {"chkSecond", 1},
                                                             {"cmbMethod2", "title"},
                                                             {"optNameCustom", true},
                                                             {"txtCustomName", "Best of"}})
        input.controls.set(name, value);
    const JobPlan plan = PlanGo(input, kTemp, kXP);
    // The trailing blank of txtPath is cleaned away before the folder reaches the script.
    QCOMPARE(Bytes(plan, kTemp + "Options.txt"),
             QByteArray("--oneplaylist --sort track --sort+ title --plname \"Best of\"\r\n"));
    // The folder lines sit between "@echo off" and the tool call: "/m" is the folder's first two
    // characters, followed by a cd into it.
    QCOMPARE(Bytes(plan, kTemp + "Go.bat"),
             QByteArray("@echo off\r\n/m\r\ncd \"/media/d/Lists\"\r\n"
                        "orvo @\"/tmp/job/Filelist.txt\" @\"/tmp/job/Options.txt\"\r\npause\r\n"));
}

void TestJobFrame::relativePlaylistFolder() {
    QTemporaryDir dir;
    const QString old = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    JobInput input = TwoFiles();
    input.currentTab = 2;
    input.controls.set("optPlaylists", true);
    // A relative playlist folder is made absolute against the current folder at planning time.
    input.controls.set("txtPath", "ls-lists");
    const QByteArray script = Bytes(PlanGo(input, kTemp, k98), kTemp + "Go.bat");
    // The current folder is restored before the comparison, so a failing compare does not leave it
    // changed.
    QDir::setCurrent(old);
    const QByteArray folder = QDir(dir.path()).absoluteFilePath("ls-lists").toLocal8Bit();
    // folder.left(2) gives the first line, as it does for absolute folders.
    QCOMPARE(script, "@echo off\r\n" + folder.left(2) + "\r\ncd \"" + folder +
                         "\"\r\norvo @\"/tmp/job/Filelist.txt\" @\"/tmp/job/Options.txt\"\r\n");
}

void TestJobFrame::whereAndUnderWhichTitleJobsRun_data() {
    QTest::addColumn<QString>("job"); // "go", "view" or "help"
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("input"); // "files" (TwoFiles), else the input folder
    QTest::addColumn<QString>("playlistFolder");
    // The folder the job is started in; empty means none is set.
    QTest::addColumn<QString>("workingFolder");
    QTest::addColumn<QString>("title");
    QTest::newRow("tag") << "go" << 0 << "files"
                         << ""
                         << ""
                         << "Orvo frontend: Tag job";
    QTest::newRow("rename") << "go" << 1 << "/m"
                            << ""
                            << ""
                            << "Orvo frontend: Rename job";
    // With rows and no playlist folder, the job starts in the rows' folder without its closing
    // '/'.
    QTest::newRow("playlist, files, no folder") << "go" << 2 << "files"
                                                << ""
                                                << "/music/Example"
                                                << "Orvo frontend: Playlist job";
    // A folder of blanks and line breaks cleans to nothing and counts as none.
    QTest::newRow("playlist, files, folder cleaned to nothing") << "go" << 2 << "files"
                                                                << " \r\n "
                                                                << "/music/Example"
                                                                << "Orvo frontend: Playlist job";
    // The input folder's closing '/' is dropped as well.
    QTest::newRow("playlist, input folder, no folder") << "go" << 2 << "/media/d/Music/"
                                                       << ""
                                                       << "/media/d/Music"
                                                       << "Orvo frontend: Playlist job";
    // The script changes into the folder itself; a relative input folder is read from here.
    QTest::newRow("playlist, files, folder given") << "go" << 2 << "files"
                                                   << "/media/d/Lists"
                                                   << ""
                                                   << "Orvo frontend: Playlist job";
    QTest::newRow("playlist, relative input folder") << "go" << 2 << "Music"
                                                     << ""
                                                     << ""
                                                     << "Orvo frontend: Playlist job";
    // View and Help set no working folder, even on the playlist tab.
    QTest::newRow("view") << "view" << 2 << "files"
                          << ""
                          << ""
                          << "Orvo frontend: View";
    QTest::newRow("help") << "help" << 2 << "files"
                          << ""
                          << ""
                          << "Orvo frontend: Help";
}

// The folder a job starts in and its terminal's title; the job script keeps its bytes.
void TestJobFrame::whereAndUnderWhichTitleJobsRun() {
    QFETCH(QString, job);
    QFETCH(int, tab);
    QFETCH(QString, input);
    QFETCH(QString, playlistFolder);
    QFETCH(QString, workingFolder);
    QFETCH(QString, title);
    JobInput jobInput = TwoFiles();
    // Any input other than "files" switches to directory mode with that folder; the rows stay in
    // the input.
    if (input != "files")
        jobInput.controls = {{"optFiles", false}, {"optDir", true}, {"txtPathInput", input}};
    jobInput.currentTab = tab;
    jobInput.controls.set("txtPath", playlistFolder);
    // Help takes no input; it is planned from the temp folder and the version alone.
    const JobPlan plan = job == "go"     ? PlanGo(jobInput, kTemp, kXP)
                         : job == "view" ? PlanView(jobInput, kTemp, kXP)
                                         : PlanHelp(kTemp, kXP);
    QVERIFY2(plan.message.isEmpty(), qPrintable(plan.message));
    QCOMPARE(plan.workingFolder, workingFolder);
    QCOMPARE(plan.title, title);
    // Without a playlist folder the script has no drive or cd lines, and directory mode also has
    // no list file.
    if (job == "go" && tab == 2 && playlistFolder.trimmed().isEmpty()) {
        const QByteArray list = input == "files" ? "@\"/tmp/job/Filelist.txt\" " : "";
        QCOMPARE(Bytes(plan, kTemp + "Go.bat"),
                 "@echo off\r\norvo " + list + "@\"/tmp/job/Options.txt\"\r\npause\r\n");
    }
}

// A backslash is an ordinary character of a POSIX name; at the end of a quoted path it is doubled,
// so that the tool does not read it as escaping the closing quote.
void TestJobFrame::pathsEndingInBackslash() {
    JobInput input;
    // The folder's inner backslash stays single; only the file name's closing backslash, before
    // the quote, is doubled.
    input.files = {{"/music/a\\b/", "odd\\"}};
    input.controls = {{"optFiles", true}, {"txtTitle", "t"}};
    QCOMPARE(Bytes(PlanGo(input, kTemp, k98), kTemp + "Filelist.txt"),
             QByteArray("\"/music/a\\b/odd\\\\\"\r\n\r\n"));
    // The input folder follows the same rule.
    input.controls = {{"optDir", true}, {"txtPathInput", "/music/dir\\"}, {"txtTitle", "t"}};
    QCOMPARE(Bytes(PlanGo(input, kTemp, k98), kTemp + "Options.txt"),
             QByteArray(" --title \"t\" \"/music/dir\\\\\"\r\n"));
}

void TestJobFrame::inputChecks_data() {
    QTest::addColumn<bool>("filesMode");
    QTest::addColumn<bool>("withRows");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("message");
    // Files mode needs rows even when an input folder is filled in; directory mode needs a
    // non-empty folder, though blanks pass.
    QTest::newRow("files mode, empty list") << true << false << "/music" << kNoFilesMessage;
    QTest::newRow("files mode, rows, no folder") << true << true << ""
                                                 << "";
    QTest::newRow("directory mode, empty folder") << false << true << "" << kNoFolderMessage;
    QTest::newRow("directory mode, blanks pass") << false << false << " "
                                                 << "";
}

void TestJobFrame::inputChecks() {
    QFETCH(bool, filesMode);
    QFETCH(bool, withRows);
    QFETCH(QString, folder);
    QFETCH(QString, message);
    JobInput input;
    input.controls = {{"optFiles", filesMode},
                      {"optDir", !filesMode},
                      {"txtPathInput", folder},
                      {"txtArtist", " a "}};
    if (withRows)
        input.files = TwoFiles().files;
    // Go and View run the same checks, and a message always comes with no files at all.
    for (const JobPlan& plan : {PlanGo(input, kTemp, kXP), PlanView(input, kTemp, kXP)}) {
        QCOMPARE(plan.message, message);
        QCOMPARE(plan.files.isEmpty(), !message.isEmpty());
        if (!message.isEmpty())
            QVERIFY(plan.cleanedTexts.isEmpty()); // the checks come before the cleaning
    }
}

void TestJobFrame::cleaningOnlyTouchesTheCurrentTab() {
    JobInput input = TwoFiles();
    // On tab 1 only the rename tab's texts are cleaned, in the order shown. Names that were never
    // set are reported with empty text, and txtArtist keeps its blanks.
    input.currentTab = 1;
    input.controls.set("optTag", true);
    input.controls.set("cmbNew", " N - T\r\n");
    input.controls.set("txtArtist", " kept ");
    const JobPlan plan = PlanGo(input, kTemp, kXP);
    QCOMPARE(plan.cleanedTexts, (QList<QPair<QString, QString>>{
                                    {"cmbNew", "N - T"}, {"cmbOld", ""}, {"cmbOtherRename", ""}}));
    QCOMPARE(Bytes(plan, kTemp + "Options.txt"), QByteArray("--rentag --scheme \"N - T\"\r\n"));
}

void TestJobFrame::schemeStopKeepsCleanedTexts() {
    JobInput input = TwoFiles();
    input.controls.set("chkCustom", 1);
    input.controls.set("cmbPreset", "  \r\n");
    input.controls.set("txtTitle", " t ");
    const JobPlan plan = PlanGo(input, kTemp, kXP);
    QCOMPARE(plan.message, QString("Please enter the filename scheme"));
    QVERIFY(plan.files.isEmpty());
    QVERIFY(plan.script.isEmpty());
    // The ten cleaned texts of the tag tab are still reported although the missing scheme stops
    // the job, because cleaning comes before the composer's check.
    QCOMPARE(plan.cleanedTexts.size(), 10);
    QVERIFY(plan.cleanedTexts.contains({"txtTitle", "t"}));
    QVERIFY(plan.cleanedTexts.contains({"cmbPreset", ""}));
}

void TestJobFrame::emptyTagTab() {
    JobInput input = TwoFiles();
    // An empty tag tab gives an options file of one empty line; in directory mode the folder still
    // gets its leading blank.
    QCOMPARE(Bytes(PlanGo(input, kTemp, kXP), kTemp + "Options.txt"), QByteArray("\r\n"));
    input.controls = {{"optDir", true}, {"txtPathInput", "/m"}};
    QCOMPARE(Bytes(PlanGo(input, kTemp, kXP), kTemp + "Options.txt"), QByteArray(" \"/m\"\r\n"));
}

void TestJobFrame::refusedPaths_data() {
    QTest::addColumn<int>("tab");
    // The row is a file name in /music/, with none when empty; an empty input folder means files
    // mode.
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("inputFolder");
    QTest::addColumn<QString>("playlistFolder");
    QTest::addColumn<bool>("refused");
    QTest::newRow("quote in a row") << 0 << "a\"b.mp3"
                                    << ""
                                    << "" << true;
    QTest::newRow("line break in a row") << 0 << "a\nb.mp3"
                                         << ""
                                         << "" << true;
    QTest::newRow("quote in the input folder") << 0 << ""
                                               << "/x\" --remove \""
                                               << "" << true;
    // The playlist folder is checked only on the playlist tab, where it reaches the script; on tab
    // 0 it is unused and passes.
    QTest::newRow("quote in the playlist folder") << 2 << "a.mp3"
                                                  << ""
                                                  << "/l\"" << true;
    QTest::newRow("playlist folder unused") << 0 << "a.mp3"
                                            << ""
                                            << "/l\"" << false;
    // A percent sign is not refused; it is doubled in the script instead.
    QTest::newRow("percent is fine") << 2 << "100% a.mp3"
                                     << ""
                                     << "/100%" << false;
}

void TestJobFrame::refusedPaths() {
    QFETCH(int, tab);
    QFETCH(QString, row);
    QFETCH(QString, inputFolder);
    QFETCH(QString, playlistFolder);
    QFETCH(bool, refused);
    JobInput input;
    input.currentTab = tab;
    const bool filesMode = inputFolder.isEmpty();
    input.controls = {{"optFiles", filesMode},
                      {"optDir", !filesMode},
                      {"txtPathInput", inputFolder},
                      {"txtPath", playlistFolder},
                      {"optOneplaylist", true}};
    if (!row.isEmpty())
        input.files = {{"/music/", row}};
    const JobPlan plan = PlanGo(input, kTemp, kXP);
    QCOMPARE(plan.files.isEmpty(), refused);
    QCOMPARE(plan.message.contains("double quote"), refused);
    // View is checked only in files mode on tab 0, where its file list holds the same rows.
    if (filesMode && tab == 0)
        QCOMPARE(PlanView(input, kTemp, kXP).files.isEmpty(), refused);
}

void TestJobFrame::viewAndHelp() {
    JobInput input;
    input.currentTab = 0;
    input.controls = {{"optDir", true},
                      {"txtPathInput", "/music"},
                      {"chkRecursive", 1},
                      {"chkRemove", 1},
                      {"txtArtist", " x "}};
    // View reads only the input: no tag options, no cleaning, and no leading blank before the
    // folder, unlike Go.
    JobPlan plan = PlanView(input, kTemp, kXP);
    QVERIFY(plan.cleanedTexts.isEmpty());
    QCOMPARE(Paths(plan), (QStringList{kTemp + "Options.txt", kTemp + "Go.bat"}));
    QCOMPARE(Bytes(plan, kTemp + "Options.txt"), QByteArray("--recursive \"/music\"\r\n"));
    QCOMPARE(Bytes(plan, kTemp + "Go.bat"),
             QByteArray("@echo off\r\norvo @\"/tmp/job/Options.txt\"\r\npause\r\n"));
    input.controls.set("chkRecursive", 0);
    QCOMPARE(Bytes(PlanView(input, kTemp, kXP), kTemp + "Options.txt"),
             QByteArray("\"/music\"\r\n"));

    // In files mode the options file is one empty line and the list is written as for Go; k98
    // drops the pause.
    plan = PlanView(TwoFiles(), kTemp, k98);
    QCOMPARE(Bytes(plan, kTemp + "Options.txt"), QByteArray("\r\n"));
    QCOMPARE(
        Bytes(plan, kTemp + "Filelist.txt"),
        QByteArray("\"/music/Example/01 Intro.mp3\"\r\n\"/music/Example/02 Outro.mp3\"\r\n\r\n"));
    QCOMPARE(Bytes(plan, kTemp + "Go.bat"),
             QByteArray("@echo off\r\norvo @\"/tmp/job/Filelist.txt\"\r\n"));

    plan = PlanHelp(kTemp, kXP);
    // Help writes only its own script, which pipes the tool's help through more.
    QCOMPARE(Paths(plan), QStringList{kTemp + "Help.bat"});
    QCOMPARE(Bytes(plan, kTemp + "Help.bat"),
             QByteArray("@echo off\r\nOrvo.exe --help | more\r\npause\r\n"));
    QCOMPARE(plan.script, kTemp + "Help.bat");
    QCOMPARE(Bytes(PlanHelp(kTemp, k98), kTemp + "Help.bat"),
             QByteArray("@echo off\r\nOrvo.exe --help | more\r\n"));
}

// An undo is a job like the others: the same job files and script, the tool's undo in the options,
// a claim on the files, and a title of its own.
void TestJobFrame::undoJob() {
    for (const auto& [run, options] :
         {std::pair{0ull, QByteArray("--undo\r\n")}, {12ull, QByteArray("--undo 12\r\n")}}) {
        const JobPlan plan = PlanUndo(run, kTemp, kXP);
        QCOMPARE(Paths(plan), (QStringList{kTemp + "Options.txt", kTemp + "Go.bat"}));
        QCOMPARE(Bytes(plan, kTemp + "Options.txt"), options);
        QCOMPARE(Bytes(plan, kTemp + "Go.bat"),
                 QByteArray("@echo off\r\norvo @\"/tmp/job/Options.txt\"\r\npause\r\n"));
        // A non-empty token shows that the undo takes a claim on the job files as Go does.
        QVERIFY(!plan.claimToken.isEmpty());
        QCOMPARE(plan.title, QString("Orvo frontend: Undo job"));
    }
}

// The interpreter expands % inside quotes too, so the script names the job files with %% while
// they are written under their real names; a folder with a quote cannot be named at all.
void TestJobFrame::tempFolderInTheScript() {
    // The percent sign shows that the script doubles it while the file paths keep it single.
    const QString temp = "/tmp/100% job/";
    JobPlan plan = PlanGo(TwoFiles(), temp, k98);
    QCOMPARE(Paths(plan),
             (QStringList{temp + "Options.txt", temp + "Filelist.txt", temp + "Go.bat"}));
    QCOMPARE(Bytes(plan, temp + "Go.bat"),
             QByteArray("@echo off\r\norvo @\"/tmp/100%% job/Filelist.txt\" "
                        "@\"/tmp/100%% job/Options.txt\"\r\n"));
    JobInput dirJob;
    dirJob.controls = {{"optDir", true}, {"txtPathInput", "/m"}};
    QCOMPARE(Bytes(PlanView(dirJob, temp, k98), temp + "Go.bat"),
             QByteArray("@echo off\r\norvo @\"/tmp/100%% job/Options.txt\"\r\n"));

    const QString quoted = "/tmp/a\" b/";
    // Go and View both refuse the folder and name it in their message.
    for (const JobPlan& refused :
         {PlanGo(TwoFiles(), quoted, k98), PlanView(dirJob, quoted, k98)}) {
        QVERIFY(refused.files.isEmpty());
        QVERIFY(refused.message.contains(quoted));
    }
}

void TestJobFrame::carryOutWritesAndStarts() {
    QTemporaryDir dir;
    const QString temp = dir.path() + '/';
    StandInLauncher launcher;
    // An empty message means the files were written and the script started under the job's title.
    QCOMPARE(CarryOut(PlanGo(TwoFiles(), temp, kXP), launcher), QString());
    QCOMPARE(launcher.started, QStringList{temp + "Go.bat"});
    QCOMPARE(launcher.requests.first().title, QString("Orvo frontend: Tag job"));
    QFile list(temp + "Filelist.txt");
    QVERIFY(list.open(QIODevice::ReadOnly));
    QVERIFY(list.readAll().endsWith("\r\n\r\n"));

    // A second job replaces the files of the first, once its tool has read them.
    ReleaseJobClaim(temp + kJobClaimName, JobClaimToken(temp + kJobClaimName));
    JobInput dirJob;
    dirJob.controls = {{"optDir", true}, {"txtPathInput", "/m"}};
    QCOMPARE(CarryOut(PlanGo(dirJob, temp, kXP), launcher), QString());
    QFile options(temp + "Options.txt");
    QVERIFY(options.open(QIODevice::ReadOnly));
    // The options file now holds only the second job's text.
    QCOMPARE(options.readAll(), QByteArray(" \"/m\"\r\n"));
}

void TestJobFrame::carryOutStopsOnAFailedWrite() {
    QTemporaryDir dir;
    const QString temp = dir.path() + '/';
    QVERIFY(QDir(temp).mkdir("Filelist.txt")); // a folder in the way of the file list file
    StandInLauncher launcher;
    const QString message = CarryOut(PlanGo(TwoFiles(), temp, kXP), launcher);
    // The message names the file that could not be written, and nothing after it is written or
    // started.
    QVERIFY(message.contains(temp + "Filelist.txt"));
    QVERIFY(launcher.started.isEmpty());
    QVERIFY(!QFile::exists(temp + "Go.bat"));
}

void TestJobFrame::carryOutReportsALaunchFailure() {
    QTemporaryDir dir;
    StandInLauncher launcher;
    launcher.fail = true;
    // The launcher's error text is returned unchanged.
    QCOMPARE(CarryOut(PlanHelp(dir.path() + '/', kXP), launcher),
             QString("No terminal could be started."));
}

// Another user who may write to the folder of the job files could put their own script in the
// place of ours before it starts: nothing is written there and nothing started.
void TestJobFrame::carryOutRefusesAFolderOthersCanChange() {
    QTemporaryDir dir;
    // 0777 lets any user write into the folder.
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0);
    StandInLauncher launcher;
    const QString message = CarryOut(PlanGo(TwoFiles(), dir.path() + '/', kXP), launcher);
    QVERIFY2(message.contains("could be changed by other users"), qPrintable(message));
    QVERIFY(launcher.started.isEmpty());
    // The folder stays empty: not even the claim file is made before the refusal.
    QVERIFY(QDir(dir.path()).isEmpty());
}

// A second Go right after the first must not write over the files that the first job's tool has
// not read yet: it waits for the tool to release the claim, then goes on; a claim left by a job
// that never ran does not stop the jobs after it for long.
void TestJobFrame::nextJobWaitsUntilTheToolHasReadItsFiles() {
    using namespace std::chrono_literals;
    QTemporaryDir dir;
    const QString temp = dir.path() + '/', claim = temp + kJobClaimName;
    StandInLauncher launcher;
    QCOMPARE(CarryOut(PlanGo(TwoFiles(), temp, kXP), launcher), QString());
    const QByteArray token = JobClaimToken(claim);
    QVERIFY(!token.isEmpty());
    QFile options(temp + "Options.txt");
    QVERIFY(options.open(QIODevice::ReadOnly));
    const QByteArray first = options.readAll();

    JobInput dirJob;
    dirJob.controls = {{"optDir", true}, {"txtPathInput", "/m"}};
    // The third argument bounds the wait for the claim, and 100ms keeps the test short. On timeout
    // the previous job's message comes back, with nothing written or started.
    QCOMPARE(CarryOut(PlanGo(dirJob, temp, kXP), launcher, 100ms), QString(kPreviousJobMessage));
    QCOMPARE(launcher.started.size(), 1);
    QVERIFY(options.seek(0));
    QCOMPARE(options.readAll(), first);

    // A wrong token leaves the claim file in place.
    ReleaseJobClaim(claim, "another job's token"); // only the holder of the token releases it
    QVERIFY(QFile::exists(claim));
    ReleaseJobClaim(claim, token);
    QCOMPARE(CarryOut(PlanGo(dirJob, temp, kXP), launcher, 100ms), QString());
    QCOMPARE(launcher.started.size(), 2);
    // Each job that starts gets a fresh token.
    QVERIFY(JobClaimToken(claim) != token);

    // A claim older than a minute is the leftover of a job whose tool never ran.
    QFile stale(claim);
    QVERIFY(stale.open(QIODevice::ReadWrite));
    // Setting the modification time five seconds past kJobClaimStale makes the claim count as
    // stale, so the next job goes on without a release.
    QVERIFY(stale.setFileTime(QDateTime::currentDateTime().addSecs(-kJobClaimStale.count() - 5),
                              QFileDevice::FileModificationTime));
    stale.close();
    QCOMPARE(CarryOut(PlanGo(dirJob, temp, kXP), launcher, 100ms), QString());

    // A job that does not start leaves no claim behind.
    QVERIFY(QFile::remove(claim));
    launcher.fail = true;
    // A failed launch returns its error and removes the claim it took.
    QVERIFY(!CarryOut(PlanGo(dirJob, temp, kXP), launcher, 100ms).isEmpty());
    QVERIFY(!QFile::exists(claim));
}

// A name that a snapshot lacks reads as empty, so a mistyped name in the job code would pass every
// test that builds its snapshot by hand. Every name that Go and View read on any tab, with at
// most two value controls set (which reaches every branch), must be a control of the window of
// the kind the read takes it for; and every value control but the four that no job looks at
// must be read.
void TestJobFrame::controlsReadAreTheWindows() {
    using Read = ControlValues::Read;
    // Only controls that hold a value are collected, since only those can be read by a job.
    QList<const ControlRow*> valueRows;
    for (const ControlRow& row : FormControls()) {
        if (HoldsValue(row.kind))
            valueRows.append(&row);
    }
    // Sets a control so that a job sees it as chosen: 1 for either check box kind, true for an
    // option button and "x" for the others.
    const auto setOn = [](ControlValues& values, const ControlRow* row) {
        const QString name = QString::fromLatin1(row->name);
        if (row->kind == ControlKind::CheckBox || row->kind == ControlKind::ToggleCheckBox)
            values.set(name, 1);
        else if (row->kind == ControlKind::OptionButton)
            values.set(name, true);
        else
            values.set(name, "x");
    };
    // One set of read names per kind of read, indexed by int(Read).
    QSet<QString> reads[3]; // by Read
    const qsizetype count = valueRows.size();
    // first starts at -1 so that runs with no control set and with one control set are included.
    // (-1,-1) sets none, (-1,k) one, (k,k) sets the same one twice and (j,k) a pair; with three
    // value controls that makes 10 runs.
    for (qsizetype first = -1; first < count; ++first) {
        // second starts at first, so each pair is tried once and not again in reverse order.
        for (qsizetype second = first; second < count; ++second) {
            JobInput input;
            input.files = TwoFiles().files;
            // The watcher is installed on a fresh input before any set, so it records only the
            // names read by the planning calls.
            input.controls.watchReads(
                [&reads](const QString& name, Read read) { reads[int(read)].insert(name); });
            if (first >= 0)
                setOn(input.controls, valueRows.at(first));
            if (second >= 0)
                setOn(input.controls, valueRows.at(second));
            // Go runs on every tab; View then runs with the tab left at 2.
            for (int tab = 0; tab < 3; ++tab) {
                input.currentTab = tab;
                PlanGo(input, kTemp, kXP);
            }
            PlanView(input, kTemp, kXP);
        }
    }

    // Each entry lists the control kinds that fit the read with the same index in reads.
    const QList<ControlKind> fits[3] = {
        {ControlKind::TextBox, ControlKind::ComboBox},
        {ControlKind::CheckBox, ControlKind::ToggleCheckBox},
        {ControlKind::OptionButton},
    };
    QStringList wrong;
    QSet<QString> read;
    for (int kind = 0; kind < 3; ++kind) {
        for (const QString& name : reads[kind]) {
            const ControlRow* row = FindControlRow(name);
            if (!row || !fits[kind].contains(row->kind))
                wrong.append(name);
            read.insert(name);
        }
    }
    // The names cleaned on each tab are treated as text reads, so they must be text or combo boxes
    // too.
    for (int tab = 0; tab < 3; ++tab) {
        for (const QString& name : CleanedControls(tab)) {
            const ControlRow* row = FindControlRow(name);
            if (!row || !fits[int(Read::Text)].contains(row->kind))
                wrong.append(name);
        }
    }
    // Unknown names, or names of the wrong kind, are listed in the failure message.
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(", ")));

    QStringList unread;
    for (const ControlRow* row : valueRows) {
        if (!read.contains(QString::fromLatin1(row->name)))
            unread.append(QString::fromLatin1(row->name));
    }
    // Sorting makes the comparison independent of the order of FormControls.
    unread.sort();
    QCOMPARE(unread, (QStringList{"chkCustomRename", "chkOntop", "optName", "optNameTags"}));
}

QTEST_GUILESS_MAIN(TestJobFrame)
#include "tst_jobframe.moc"
