// SPDX-License-Identifier: GPL-3.0-or-later
// The whole product end to end: the real window, loaded as at a first start, is set through its
// widgets as a user would; its Go, View or Help writes the job files, and the job script runs
// through the real orvo-batch and orvo. Then the audio files are read back with TagLib, and the
// names and playlists on disk are compared with what the window promised.

#include "app/controltable.h"
#include "app/jobresults.h"
#include "app/mainwindow.h"
#include "app/tabcontrol.h"
#include "filelist/filelistview.h"
#include "platform/launcher.h"
#include "results/resultsmodel.h"
#include "results/resultswindow.h"
#include "settings/settingslocation.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tpropertymap.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <csignal>
#include <unistd.h>

using namespace orvo;

namespace {

// The three input files, relative to the scratch folder; one lies in a subfolder, one has
// letters beyond ASCII in its name.
const QString kMp3 = QStringLiteral("music/01 - Band - First.mp3");
const QString kOgg = QStringLiteral("music/02 - Bänd - Sécond.ogg");
const QString kFlac = QStringLiteral("music/more/03 - Other - Third.flac");

// Starts a job script as the terminal would, but waits for it and keeps its output: orvo-batch
// SCRIPT in the request's folder, the program folder first in PATH, no terminal on any channel.
// With `slowStart` set, it starts each job as a slow terminal would and returns at once: the
// window goes on while the job starts (finishDetached() waits for them all).
class RunningLauncher : public Launcher {
public:
    bool Start(const LaunchRequest& request, QString* error) override {
        const QString& script = request.script;
        const QString bin = qEnvironmentVariable("ORVO_BIN_DIR");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PATH", bin + ':' + environment.value("PATH"));
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->setWorkingDirectory(request.workingFolder.isEmpty() ? QDir::currentPath()
                                                                     : request.workingFolder);
        process->setProcessChannelMode(QProcess::MergedChannels);
        if (slowStart) {
            const useconds_t delay = useconds_t(slowStart->count()) * 1000;
            process->setChildProcessModifier([delay] { ::usleep(delay); });
        }
        process->start(bin + "/orvo-batch", {script});
        if (!process->waitForStarted()) {
            *error = "orvo-batch could not be started: " + process->errorString();
            return false;
        }
        process->closeWriteChannel();
        ++runs;
        if (slowStart) {
            detached.push_back(std::move(process));
            return true;
        }
        output += finish(*process, status);
        return true;
    }
    // The output of each job started detached, in the order started.
    QStringList finishDetached() {
        QStringList outputs;
        for (const auto& process : detached) {
            int ignored = 0;
            outputs.append(finish(*process, ignored));
        }
        detached.clear();
        return outputs;
    }
    QString output;
    int status = -1;
    int runs = 0;
    std::optional<std::chrono::milliseconds> slowStart;

private:
    static QString finish(QProcess& process, int& status) {
        const bool finished = process.waitForFinished(120000);
        if (!finished)
            process.kill();
        status = finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return QString::fromLocal8Bit(process.readAll());
    }
    std::vector<std::unique_ptr<QProcess>> detached;
};

void SetTags(const QString& path, const char* artist, const char* title, unsigned track) {
    TagLib::FileRef file(QFile::encodeName(path).constData());
    QVERIFY2(!file.isNull(), qPrintable(path));
    file.tag()->setArtist(artist);
    file.tag()->setAlbum("live album");
    file.tag()->setTitle(title);
    file.tag()->setTrack(track);
    QVERIFY(file.save());
}

// A field as TagLib reads it ("ARTIST", "TITLE", a free field's name), the track as a number.
QString TagField(const QString& path, const QString& key) {
    TagLib::FileRef file(QFile::encodeName(path).constData());
    if (file.isNull())
        return "<unreadable>";
    if (key == "TRACKNUMBER")
        return file.tag()->track() ? QString::number(file.tag()->track()) : QString();
    const TagLib::PropertyMap properties = file.file()->properties();
    const auto found = properties.find(TagLib::String(key.toStdString()));
    return found == properties.end()
               ? QString()
               : QString::fromStdString(found->second.toString(", ").to8Bit(true));
}

} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void tagJobs_data();
    void tagJobs() { runTableRow("cmdGo"); }
    void renameJobs_data();
    void renameJobs() { runTableRow("cmdGo"); }
    void renameNeverOverwrites();
    void playlistJobs_data();
    void playlistJobs() { runTableRow("cmdGo"); }
    void viewAndHelp_data();
    void viewAndHelp();
    void temporaryFolderWithPercent();
    void presetEntryWithLineFeedStaysOneValue();
    void terminationDuringTheStartNotice();
    void pressesInOneTurnRunTheirOwnJobs_data();
    void pressesInOneTurnRunTheirOwnJobs();
    void previewThenApply();

private:
    static void addColumns();
    QString path(const QString& relative) const { return root_->path() + '/' + relative; }
    void startWindow();
    void useInput(const QString& input);
    void showTabOf(const QString& name);
    void apply(const QString& setting);
    void press(const char* button);
    void runTableRow(const char* button);
    void check(const QString& expectation);
    void checkPlaylistsAre(const QStringList& expected);
    std::map<QString, QByteArray> snapshot() const;

    QTemporaryDir* root_ = nullptr;
    QString oldCurrent_;
    QByteArray oldTmpDir_;
    RunningLauncher* launcher_ = nullptr;
    MainWindow* window_ = nullptr;
    QStringList messages_;
    std::map<QString, QByteArray> before_;
};

// A scratch folder with the music, an empty playlist folder, the temporary folder, the program
// folder (settings and presets: none yet) and the current folder the jobs start in.
void TestEndToEnd::init() {
    root_ = new QTemporaryDir;
    QVERIFY(root_->isValid());
    for (const char* folder : {"music/more", "100% Lists", "tmp", "program", "current"})
        QVERIFY(QDir().mkpath(path(folder)));
    const struct {
        QString name, fixture;
        const char *artist, *title;
        unsigned track;
    } files[] = {{kMp3, "tone.mp3", "the band", "first song", 2},
                 {kOgg, "tone.ogg", "the band", "another song", 2},
                 {kFlac, "tone.flac", "other", "third song", 1}};
    for (const auto& file : files) {
        QVERIFY(QFile::copy(QStringLiteral(ORVO_FIXTURES "/") + file.fixture, path(file.name)));
        QFile::setPermissions(path(file.name), QFile::ReadOwner | QFile::WriteOwner);
        SetTags(path(file.name), file.artist, file.title, file.track);
    }
    before_ = snapshot();

    oldCurrent_ = QDir::currentPath();
    QDir::setCurrent(path("current"));
    oldTmpDir_ = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(path("tmp")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(path("config"))); // the results window's place
    qputenv("XDG_STATE_HOME", QFile::encodeName(path("state")));   // the journals of the runs
    SetExecutableFolder(path("program"));
    launcher_ = new RunningLauncher;
    startWindow();
}

// A new window, loaded from what the program folder holds now.
void TestEndToEnd::startWindow() {
    delete window_;
    window_ = new MainWindow(*launcher_);
    messages_.clear();
    window_->setMessageFunction(
        [this](const QString& text, MainWindow::MessageKind) { messages_.append(text); });
    window_->Form_Load();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
}

void TestEndToEnd::cleanup() {
    delete window_;
    window_ = nullptr;
    delete launcher_;
    SetExecutableFolder(QString());
    qputenv("TMPDIR", oldTmpDir_);
    QDir::setCurrent(oldCurrent_);
    delete root_;
}

// Every file below music/, hidden ones included, with its bytes.
std::map<QString, QByteArray> TestEndToEnd::snapshot() const {
    std::map<QString, QByteArray> files;
    QDirIterator it(path("music"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        file.open(QIODevice::ReadOnly);
        files[QDir(root_->path()).relativeFilePath(file.fileName())] = file.readAll();
    }
    return files;
}

// "files": the three files in the list; "mp3": the MP3 file alone; "folder", "folder+sub":
// directory mode on music/, without or with its subfolders; "none": nothing chosen.
void TestEndToEnd::useInput(const QString& input) {
    if (input == "files" || input == "mp3") {
        QList<FileListItem> items;
        for (const QString& file :
             input == "mp3" ? QStringList{kMp3} : QStringList{kMp3, kOgg, kFlac}) {
            const QFileInfo info(path(file));
            items.append({info.path() + '/', info.fileName()});
        }
        window_->fileList()->appendItems(items);
    } else if (input.startsWith("folder")) {
        apply("optDir");
        apply("txtPathInput=" + path("music"));
        if (input == "folder+sub")
            apply("chkRecursive");
    }
}

// Clicks the tab that holds the control, as a user would before touching it.
void TestEndToEnd::showTabOf(const QString& name) {
    const ControlRow* row = FindControlRow(name);
    QVERIFY2(row, qPrintable(name));
    if (row->tab < 0)
        return;
    QTabBar* bar = window_->tabControl()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(row->tab).center());
    QCOMPARE(window_->tabControl()->currentTab(), row->tab);
}

// "NAME" clicks a check box or option button on its indicator; "NAME=TEXT" types the text over
// the old one in a text box or combo box. "$ROOT" stands for the scratch folder.
void TestEndToEnd::apply(const QString& setting) {
    const qsizetype equals = setting.indexOf('=');
    const QString name = setting.left(equals);
    showTabOf(name);
    QWidget* widget = window_->control(name);
    QVERIFY2(widget && widget->isVisible() && widget->isEnabled(),
             qPrintable(name + " cannot be used"));
    if (equals < 0) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(6, widget->height() / 2));
        QVERIFY2(qobject_cast<QAbstractButton*>(widget)->isChecked(), qPrintable(name));
        return;
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        widget = combo->lineEdit();
    auto* edit = qobject_cast<QLineEdit*>(widget);
    QVERIFY2(edit, qPrintable(name));
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, setting.mid(equals + 1).replace("$ROOT", root_->path()));
}

// Presses the button; the stand-in launcher runs the job before the click returns.
void TestEndToEnd::press(const char* button) {
    QTest::mouseClick(window_->control<QPushButton>(button), Qt::LeftButton);
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
    QCOMPARE(launcher_->runs, 1);
}

void TestEndToEnd::addColumns() {
    QTest::addColumn<QString>("input");        // see useInput()
    QTest::addColumn<QStringList>("settings"); // see apply(), in the order a user would go
    QTest::addColumn<QStringList>("output");   // texts the job's output holds
    QTest::addColumn<QStringList>("expected"); // see check()
}

void TestEndToEnd::runTableRow(const char* button) {
    QFETCH(QString, input);
    QFETCH(QStringList, settings);
    QFETCH(QStringList, output);
    QFETCH(QStringList, expected);
    useInput(input);
    for (const QString& setting : settings) {
        apply(setting);
        if (QTest::currentTestFailed())
            return;
    }
    press(button);
    if (QTest::currentTestFailed())
        return;
    const QString& out = launcher_->output;
    QVERIFY2(launcher_->status == 0, qPrintable(out));
    for (const QString& text : output)
        QVERIFY2(out.contains(text), qPrintable("missing: " + text + "\n" + out));
    for (const QString& expectation : expected)
        check(expectation);
    QStringList playlists;
    for (const QString& expectation : expected) {
        if (expectation.contains(" => "))
            playlists.append(expectation.section(" => ", 0, 0));
    }
    checkPlaylistsAre(playlists);
}

// "unchanged": every byte below music/ as before the job; "PATH" exists; "!PATH" does not;
// "PATH: FIELD=VALUE" a tag field (empty: not there); "PATH => A | B" a playlist whose entries,
// followed from its folder, are the files A and B in that order. Paths are relative to the
// scratch folder.
void TestEndToEnd::check(const QString& expectation) {
    if (expectation == "unchanged") {
        QVERIFY(snapshot() == before_);
    } else if (expectation.startsWith('!')) {
        QVERIFY2(!QFileInfo::exists(path(expectation.mid(1))), qPrintable(expectation));
    } else if (expectation.contains(" => ")) {
        const QString list = path(expectation.section(" => ", 0, 0));
        QFile file(list);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(expectation));
        const QDir folder = QFileInfo(list).dir();
        QStringList entries;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QString entry = QString::fromUtf8(line.trimmed());
            if (!entry.isEmpty() && !entry.startsWith('#'))
                entries.append(
                    QDir(root_->path()).relativeFilePath(QDir::cleanPath(folder.filePath(entry))));
        }
        QCOMPARE(entries.join(" | "), expectation.section(" => ", 1));
    } else if (expectation.contains(": ")) {
        const QString field = expectation.section(": ", 1).replace("$ROOT", root_->path());
        QCOMPARE(TagField(path(expectation.section(": ", 0, 0)), field.section('=', 0, 0)),
                 field.section('=', 1));
    } else {
        QVERIFY2(QFileInfo::exists(path(expectation)), qPrintable(expectation));
    }
}

// A playlist lands exactly where it was promised, and nowhere else.
void TestEndToEnd::checkPlaylistsAre(const QStringList& expected) {
    QStringList found;
    QDirIterator it(root_->path(), {"*.m3u", "*.m3u8"}, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(QDir(root_->path()).relativeFilePath(it.next()));
    found.sort();
    QStringList sorted = expected;
    sorted.sort();
    QCOMPARE(found, sorted);
}

void TestEndToEnd::tagJobs_data() {
    addColumns();
    // The worked example of the job frame, with a lower-case artist so that --caps shows.
    const QStringList example = {"txtArtist=  example artist ", "chkCaps"};
    QTest::newRow("artist, capitalized, test mode")
        << "files" << example + QStringList{"chkTest"}
        << QStringList{"artist: \"the band\" -> \"Example Artist\"", "test mode"}
        << QStringList{"unchanged"};
    QTest::newRow("artist, capitalized")
        << "files" << example << QStringList{"3 files: 3 changed"}
        << QStringList{kMp3 + ": ARTIST=Example Artist", kOgg + ": ARTIST=Example Artist",
                       kFlac + ": ARTIST=Example Artist", kMp3 + ": TITLE=first song"};
    QTest::newRow("custom filename scheme")
        << "files" << QStringList{"chkCustom", "cmbPreset=N - A - T"}
        << QStringList{"3 files: 3 changed"}
        << QStringList{kMp3 + ": TRACKNUMBER=1", kMp3 + ": ARTIST=Band",   kMp3 + ": TITLE=First",
                       kOgg + ": TITLE=Sécond",  kFlac + ": ARTIST=Other", kFlac + ": TITLE=Third"};
    QTest::newRow("remove all tags")
        << "files" << QStringList{"chkRemove"} << QStringList{"3 files: 3 changed"}
        << QStringList{
               kMp3 + ": ARTIST=", kMp3 + ": TITLE=", kOgg + ": ARTIST=", kFlac + ": TITLE="};
    QTest::newRow("user-defined tags")
        << "files" << QStringList{"txtUser1=Mood=calm", "txtUser2=Occasion=party"}
        << QStringList{"3 files: 3 changed"}
        << QStringList{kOgg + ": MOOD=calm", kOgg + ": OCCASION=party", kFlac + ": MOOD=calm",
                       kMp3 + ": OCCASION=party", kOgg + ": ARTIST=the band"};
    // Values reach the tool exactly as typed, quotes and all: a common title, and a comment
    // crafted to add options and another folder, which tags only the chosen file.
    QTest::newRow("title with a double quote")
        << "files" << QStringList{"txtTitle=12\" Mix"} << QStringList{"3 files: 3 changed"}
        << QStringList{kMp3 + ": TITLE=12\" Mix", kOgg + ": TITLE=12\" Mix",
                       kFlac + ": TITLE=12\" Mix", kMp3 + ": ARTIST=the band"};
    const QString crafted = "x\" --recursive --artist \"Evil\" \"$ROOT/music";
    QTest::newRow("crafted comment")
        << "mp3" << QStringList{"txtComment=" + crafted} << QStringList{"1 file: 1 changed"}
        << QStringList{kMp3 + ": COMMENT=" + crafted, kMp3 + ": ARTIST=the band",
                       kOgg + ": ARTIST=the band", kOgg + ": COMMENT=", kFlac + ": ARTIST=other"};
    QTest::newRow("folder with subfolders")
        << "folder+sub" << QStringList{"txtAlbum=Collected"} << QStringList{"3 files: 3 changed"}
        << QStringList{kMp3 + ": ALBUM=Collected", kOgg + ": ALBUM=Collected",
                       kFlac + ": ALBUM=Collected"};
}

void TestEndToEnd::renameJobs_data() {
    addColumns();
    QTest::newRow("from tag") << "files" << QStringList{"cmbNew=N - T"}
                              << QStringList{"3 files: 3 changed"}
                              << QStringList{"music/02 - first song.mp3",
                                             "music/02 - another song.ogg",
                                             "music/more/01 - third song.flac",
                                             "!" + kMp3,
                                             "!" + kOgg,
                                             "!" + kFlac};
    QTest::newRow("from filename, custom old scheme")
        << "files" << QStringList{"optName", "chkCustomRename", "cmbOld=N - A - T", "cmbNew=T (A)"}
        << QStringList{"3 files: 3 changed"}
        << QStringList{"music/First (Band).mp3", "music/Sécond (Bänd).ogg",
                       "music/more/Third (Other).flac", "!" + kMp3};
}

// The new name of the MP3 file is taken already: the run clashes, so no file is renamed, and
// the other file keeps its bytes.
void TestEndToEnd::renameNeverOverwrites() {
    const QString taken = "music/02 - first song.mp3";
    QFile file(path(taken));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("keep me") == 7);
    file.close();
    useInput("files");
    apply("cmbNew=N - T");
    press("cmdGo");
    QVERIFY2(launcher_->output.contains(kMp3.section('/', 1)), qPrintable(launcher_->output));
    QCOMPARE(launcher_->status, 1);
    for (const QString& expectation :
         QStringList{kMp3 + ": TITLE=first song", kOgg, kFlac, "!music/02 - another song.ogg",
                     "!music/more/01 - third song.flac"})
        check(expectation);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("keep me"));
}

void TestEndToEnd::playlistJobs_data() {
    addColumns();
    // The worked example's shape, saved into a folder whose name the interpreter would expand.
    QTest::newRow("one from all files, custom name, folder with %")
        << "files" << QStringList{"optOneplaylist",        "txtPath=$ROOT/100% Lists",
                                  "cmbMethod=tracknumber", "chkSecond",
                                  "cmbMethod2=title",      "optNameCustom",
                                  "txtCustomName=Best of"}
        << QStringList{}
        << QStringList{"100% Lists/Best of.m3u => " + kFlac + " | " + kOgg + " | " + kMp3};
    // Without a folder a playlist lands beside the music, not in the folder the program started
    // in: the folder of the list's first file, or the input folder.
    const QStringList allByTrack = {"optOneplaylist", "chkSecond", "cmbMethod2=title",
                                    "optNameCustom", "txtCustomName=All"};
    QTest::newRow("one from all files, no folder")
        << "files" << allByTrack << QStringList{}
        << QStringList{"music/All.m3u => " + kFlac + " | " + kOgg + " | " + kMp3};
    QTest::newRow("one from the input folder, no folder")
        << "folder+sub" << allByTrack << QStringList{}
        << QStringList{"music/All.m3u => " + kFlac + " | " + kOgg + " | " + kMp3};
    QTest::newRow("one per directory, directory name")
        << "files" << QStringList{"optPlaylist", "optNameDir"} << QStringList{}
        << QStringList{"music/music.m3u => " + kMp3 + " | " + kOgg,
                       "music/more/more.m3u => " + kFlac};
}

void TestEndToEnd::viewAndHelp_data() {
    QTest::addColumn<QString>("button");
    addColumns();
    // The tabs play no part in View.
    QTest::newRow("view files") << "cmdView"
                                << "files" << QStringList{"chkRemove"}
                                << QStringList{"ARTIST: the band", "TITLE: first song",
                                               "TITLE: another song"}
                                << QStringList{"unchanged"};
    QTest::newRow("view folder with subfolders")
        << "cmdView"
        << "folder+sub" << QStringList{} << QStringList{"TITLE: third song", "ARTIST: other"}
        << QStringList{"unchanged"};
    QTest::newRow("help") << "cmdHelp"
                          << "none" << QStringList{}
                          << QStringList{"Usage: orvo", "--rentag", "--oneplaylist", "--sortdesc"}
                          << QStringList{"unchanged"};
}

void TestEndToEnd::viewAndHelp() {
    QFETCH(QString, button);
    runTableRow(qPrintable(button));
}

// The job script names the job files by their full paths; a temporary folder whose name the
// interpreter would expand must still lead the tool to exactly these files.
void TestEndToEnd::temporaryFolderWithPercent() {
    QVERIFY(QDir().mkpath(path("tmp 100% %HOME%")));
    qputenv("TMPDIR", QFile::encodeName(path("tmp 100% %HOME%")));
    useInput("files");
    apply("txtArtist=Example Artist");
    press("cmdGo");
    QVERIFY2(launcher_->status == 0, qPrintable(launcher_->output));
    check(kFlac + ": ARTIST=Example Artist");
}

// A scheme saved by hand with a bare line feed inside (preset lines end only at CR LF) is one
// value: the line feed must not end it in the option file and make the rest an input.
void TestEndToEnd::presetEntryWithLineFeedStaysOneValue() {
    QFile presets(path("program/Schemes.cfg"));
    QVERIFY(presets.open(QIODevice::WriteOnly));
    presets.write("T\n(A)\r\n");
    presets.close();
    startWindow();
    useInput("files");
    showTabOf("cmbNew");
    auto* combo = window_->control<QComboBox>("cmbNew");
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down); // the first saved entry
    QCOMPARE(combo->currentText(), QString("T\n(A)"));
    press("cmdGo");
    QVERIFY2(launcher_->status == 0, qPrintable(launcher_->output));
    for (const QString& expectation :
         QStringList{"music/first song (the band).mp3", "music/another song (the band).ogg",
                     "music/more/third song (other).flac", "!" + kMp3})
        check(expectation);
}

// The real program with "Genres.cfg" beside it stops at the start-up notice; a SIGTERM then closes
// the notice and ends the program as it does otherwise, with the settings and presets saved.
void TestEndToEnd::terminationDuringTheStartNotice() {
    const QString folder = path("installed");
    QVERIFY(QDir().mkpath(folder));
    // The settings live beside the executable, so the test runs a copy in a folder of its own.
    const QString program = folder + "/orvo-frontend";
    QVERIFY(QFile::copy(qEnvironmentVariable("ORVO_BIN_DIR") + "/orvo-frontend", program));
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(folder + '/' + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write("Genres.cfg", "Rock\r\n");
    write("Orvo frontend.ini", "[Control Data]\r\nfrmMain.txtArtist.Value=Kept\r\n");
    write("Schemes.cfg", "N - T\r\n");

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.start(program, {});
    QVERIFY(process.waitForStarted());
    // The signal is caught from the start of the event handling; whenever it comes after that,
    // the first event loop to see it is the notice's.
    QFile status(QString("/proc/%1/status").arg(process.processId()));
    bool caught = false;
    for (int tries = 0; !caught && tries < 300; ++tries) {
        QVERIFY(status.open(QIODevice::ReadOnly));
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("SigCgt:"))
                caught = line.mid(7).trimmed().toULongLong(nullptr, 16) & (1ULL << (SIGTERM - 1));
        }
        status.close();
        if (!caught)
            QTest::qWait(50);
    }
    QVERIFY(caught);
    ::kill(process.processId(), SIGTERM);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        QFAIL("the program went on running after SIGTERM");
    }
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QFile settings(folder + "/Orvo frontend.ini");
    QVERIFY(settings.open(QIODevice::ReadOnly));
    const QByteArray saved = settings.readAll();
    QVERIFY2(saved.contains("frmMain.txtArtist.Value=Kept\r\n") &&
                 saved.contains("[Form Data]\r\n") && saved.contains("frmMain.optFiles.Value=True"),
             saved.constData());
    QFile schemes(folder + "/Schemes.cfg");
    QVERIFY(schemes.open(QIODevice::ReadOnly));
    QCOMPARE(schemes.readAll(), QByteArray("N - T\r\n"));
    QVERIFY(QFileInfo::exists(folder + "/PlayOtherOpts.cfg")); // the presets were saved too
}

// Two Go presses in one turn of the event loop, the second with other values: the second job must
// not write over the job files before the first job's tool has read them, however slowly the
// terminal starts, so that each job runs as it was pressed.
void TestEndToEnd::pressesInOneTurnRunTheirOwnJobs_data() {
    QTest::addColumn<int>("startMs");
    QTest::newRow("terminal starts at once") << 0;
    QTest::newRow("slow terminal") << 1500;
}

void TestEndToEnd::pressesInOneTurnRunTheirOwnJobs() {
    QFETCH(int, startMs);
    launcher_->slowStart = std::chrono::milliseconds(startMs);
    useInput("files");
    apply("chkTest");
    apply("txtArtist=Race Artist");
    QTest::mouseClick(window_->control<QPushButton>("cmdGo"), Qt::LeftButton);
    apply("txtArtist=Second Artist");
    QTest::mouseClick(window_->control<QPushButton>("cmdGo"), Qt::LeftButton);
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
    const QStringList outputs = launcher_->finishDetached();
    QCOMPARE(outputs.size(), 2);
    QVERIFY2(outputs[0].contains("-> \"Race Artist\"") && !outputs[0].contains("Second Artist"),
             qPrintable(outputs[0]));
    QVERIFY2(outputs[1].contains("-> \"Second Artist\"") && !outputs[1].contains("Race Artist"),
             qPrintable(outputs[1]));
    QVERIFY(!QFile::exists(path("tmp/Job.claim")));
}

// Go in test mode shows the tool's own preview in the "Job results" window; Apply runs that very
// job without test mode, even after the window's values changed, and its results show the files
// changed.
namespace {

QPushButton* ButtonOf(QWidget* window, const QString& text) {
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

} // namespace

void TestEndToEnd::previewThenApply() {
    QSignalSpy shown(window_->jobResults(), &JobResults::shown);
    useInput("files");
    apply("chkTest");
    apply("txtArtist=Previewed Artist");
    press("cmdGo");
    QVERIFY(shown.wait(10000));
    auto* preview = qobject_cast<ResultsWindow*>(shown.takeFirst().at(0).value<QWidget*>());
    QVERIFY(preview->isVisible());
    QVERIFY2(preview->statusText().startsWith("3 files: 3 would change"),
             qPrintable(preview->statusText()));
    QCOMPARE(preview->model()->rowCount(), 3);
    QVERIFY(preview->model()->reportRow(0).changes.join(' ').contains("Previewed Artist"));
    QCOMPARE(snapshot(), before_);
    QVERIFY(!preview->frameGeometry().intersects(window_->frameGeometry()));

    apply("txtArtist=Changed Meanwhile"); // Apply runs the job previewed, not the window's values
    QPushButton* applyButton = nullptr;
    for (QPushButton* button : preview->findChildren<QPushButton*>())
        if (button->text() == "Apply")
            applyButton = button;
    QVERIFY(applyButton && applyButton->isVisible());
    applyButton->click();
    QVERIFY(shown.wait(10000));
    auto* applied = qobject_cast<ResultsWindow*>(shown.takeFirst().at(0).value<QWidget*>());
    QVERIFY2(applied->statusText().startsWith("3 files: 3 changed"),
             qPrintable(applied->statusText()));
    for (const QString& file : {kMp3, kOgg, kFlac})
        QCOMPARE(TagField(path(file), "ARTIST"), QString("Previewed Artist"));

    // Undo this job: the tool's undo runs as a job, and its window shows what was restored.
    QPushButton* undoButton = ButtonOf(applied, "Undo this job");
    QVERIFY(undoButton && undoButton->isVisible());
    undoButton->click();
    QVERIFY(shown.wait(10000));
    auto* undone = qobject_cast<ResultsWindow*>(shown.takeFirst().at(0).value<QWidget*>());
    QVERIFY2(undone->statusText().startsWith("3 files: 3 restored"),
             qPrintable(undone->statusText()));
    QCOMPARE(undone->model()->reportRow(0).status, QString("restored"));
    QCOMPARE(snapshot(), before_);

    // Applied again, then Ctrl+Z: asked once, and a "no" does nothing.
    applyButton->click();
    QVERIFY(shown.wait(10000));
    auto* again = qobject_cast<ResultsWindow*>(shown.takeFirst().at(0).value<QWidget*>());
    QVERIFY(snapshot() != before_);
    QStringList asked;
    bool answer = false;
    window_->setConfirmFunction([&](const QString& question) {
        asked << question;
        return answer;
    });
    window_->activateWindow(); // the shortcut is the main window's, as the user presses it there
    QVERIFY(QTest::qWaitForWindowActive(window_));
    QTest::keyClick(window_, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(asked.size(), 1);
    QVERIFY(!shown.wait(1500));
    answer = true;
    QTest::keyClick(window_, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(asked.size(), 2);
    QVERIFY(shown.wait(10000));
    auto* lastUndone = qobject_cast<ResultsWindow*>(shown.takeFirst().at(0).value<QWidget*>());
    QCOMPARE(snapshot(), before_);
    for (ResultsWindow* w : {preview, applied, undone, again, lastUndone})
        w->close();
}

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
