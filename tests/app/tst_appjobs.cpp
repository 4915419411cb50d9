// Go, View and Help end to end through the window: the controls are set as a user would, the
// button is clicked, and the job files in a real temporary folder are compared byte for byte.

#include "filelist/filelistview.h"
#include "standins.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace orvo;
using namespace orvo::test;

// Each slot gets a fresh window, launcher and temporary folder from init and loses them in
// cleanup, so no job file, message or started path carries over from one test to the next.
class TestAppJobs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void goTagFilesMode();
    void goTagDirectoryMode();
    void goTagAutoScheme();
    void goPlaylist();
    void viewDirectoryMode();
    void viewFilesMode();
    void help();
    void keysPressTheFocusedButton_data();
    void keysPressTheFocusedButton();
    void inputMessagesStopTheJob_data();
    void inputMessagesStopTheJob();
    void schemeMessageKeepsTheCleanedTexts();
    void failuresAreShownAndTheWindowStaysUsable();

private:
    QByteArray read(const QString& fileName) const;
    QString temp(const QString& fileName) const { return dir_->path() + '/' + fileName; }
    void setText(const char* name, const QString& text);
    void clickAndExpectNoMessage(const char* button);
    void useTwoFiles();
    void useDirectory(const QString& folder, bool recursive);

    // Owned here: made in init and deleted in cleanup only after TMPDIR has been set back.
    QTemporaryDir* dir_ = nullptr;
    // TMPDIR's value before init pointed it at dir_, put back in cleanup.
    QByteArray oldTmpDir_;
    // Records every path the window asks it to start in started, and refuses to start anything
    // while fail is set.
    StandInLauncher* launcher_ = nullptr;
    MainWindow* window_ = nullptr;
    // Each text the window would have shown, collected by the function set in init in place of a
    // message box.
    QStringList messages_;
};

// The window writes its job files under TMPDIR, so pointing TMPDIR at the fresh folder lets read()
// find them and lets tests check that nothing else was written.
void TestAppJobs::init() {
    dir_ = new QTemporaryDir;
    QVERIFY(dir_->isValid());
    oldTmpDir_ = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(dir_->path()));
    launcher_ = new StandInLauncher;
    window_ = new MainWindow(*launcher_);
    messages_.clear();
    // With this function set, a message only lands in messages_, so no modal box waits for a click
    // and a test can compare the exact texts.
    window_->setMessageFunction(
        [this](const QString& text, MainWindow::MessageKind) { messages_.append(text); });
    window_->show();
    // Clicks and key presses are sent only once the window is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(window_));
}

// The window was built on a reference to the launcher, so it goes first; TMPDIR is restored before
// its folder is removed.
void TestAppJobs::cleanup() {
    delete window_;
    delete launcher_;
    qputenv("TMPDIR", oldTmpDir_);
    delete dir_;
}

// An unreadable or absent file reads as the marker "<missing>", so a failed comparison shows that
// the file was never written, not just empty content.
QByteArray TestAppJobs::read(const QString& fileName) const {
    QFile file(temp(fileName));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A line edit gets its text directly; any other control of that name must be an editable combo
// box, whose edit text is set, for example cmbMethod to "tracknumber".
void TestAppJobs::setText(const char* name, const QString& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(window_->control(name)))
        edit->setText(text);
    else
        window_->control<QComboBox>(name)->setEditText(text);
}

// On failure the message joins every collected text, one per line.
void TestAppJobs::clickAndExpectNoMessage(const char* button) {
    QTest::mouseClick(window_->control<QPushButton>(button), Qt::LeftButton);
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
}

// Each row keeps folder and name apart; the job file joins them, so "/music/Example/" and "01
// Intro.mp3" become "/music/Example/01 Intro.mp3".
void TestAppJobs::useTwoFiles() {
    window_->fileList()->appendItems(
        {{"/music/Example/", "01 Intro.mp3"}, {"/music/Example/", "02 Outro.mp3"}});
}

// Switches to directory mode first, then fills the folder box and sets the recursive box as given.
void TestAppJobs::useDirectory(const QString& folder, bool recursive) {
    Click(*window_, "optDir");
    setText("txtPathInput", folder);
    window_->control<QCheckBox>("chkRecursive")->setChecked(recursive);
}

// Go writes Options.txt and Filelist.txt, then Go.bat, which hands both to the program as @-files,
// and starts Go.bat alone.
void TestAppJobs::goTagFilesMode() {
    useTwoFiles();
    setText("txtArtist", "  Example Artist ");
    Click(*window_, "chkCaps");
    Click(*window_, "chkTest");
    clickAndExpectNoMessage("cmdGo");

    // Go trims the typed artist in the box itself, dropping both the leading and the trailing
    // spaces.
    QCOMPARE(window_->control<QLineEdit>("txtArtist")->text(), QString("Example Artist"));
    QCOMPARE(read("Options.txt"), QByteArray(" --artist \"Example Artist\" --caps --test\r\n"));
    // Each path is quoted on its own CRLF line, and one empty line closes the list.
    QCOMPARE(read("Filelist.txt"), QByteArray("\"/music/Example/01 Intro.mp3\"\r\n"
                                              "\"/music/Example/02 Outro.mp3\"\r\n\r\n"));
    // The file list is passed before the options, each as @ followed by its quoted path.
    const QByteArray call = "orvo @\"" + QFile::encodeName(temp("Filelist.txt")) + "\" @\"" +
                            QFile::encodeName(temp("Options.txt")) + "\"\r\n";
    QCOMPARE(read("Go.bat"), "@echo off\r\n" + call);
    QCOMPARE(launcher_->started, QStringList{temp("Go.bat")});
}

// In directory mode no Filelist.txt is written: the folder goes at the end of Options.txt after
// --recursive, and Go.bat passes only the options.
void TestAppJobs::goTagDirectoryMode() {
    useDirectory("/music", true);
    setText("txtArtist", "  Example Artist ");
    Click(*window_, "chkCaps");
    Click(*window_, "chkTest");
    clickAndExpectNoMessage("cmdGo");

    QCOMPARE(read("Options.txt"),
             QByteArray(" --artist \"Example Artist\" --caps --test --recursive \"/music\"\r\n"));
    QVERIFY(!QFile::exists(temp("Filelist.txt")));
    QCOMPARE(read("Go.bat"),
             "@echo off\r\norvo @\"" + QFile::encodeName(temp("Options.txt")) + "\"\r\n");
    QCOMPARE(launcher_->started, QStringList{temp("Go.bat")});
}

// With the automatic scheme, Options.txt starts with --auto and no leading space; album, year and
// genre follow in that order, and chkCapsFirst gives --Caps, unlike the --caps of chkCaps.
void TestAppJobs::goTagAutoScheme() {
    useTwoFiles();
    Click(*window_, "chkAuto");
    setText("txtAlbum", "Live");
    setText("txtYear", "1999");
    auto* genre = window_->control<QComboBox>("cmbGenre");
    genre->setCurrentIndex(genre->findText("Rock"));
    Click(*window_, "chkCapsFirst");
    Click(*window_, "chkTest");
    clickAndExpectNoMessage("cmdGo");
    QCOMPARE(
        read("Options.txt"),
        QByteArray("--auto --album \"Live\" --year \"1999\" --genre \"Rock\" --Caps --test\r\n"));
}

// The sort method "tracknumber" is written as --sort track and the second one as --sort+ title;
// Go.bat first changes drive and folder to the playlist folder and only then calls the program.
void TestAppJobs::goPlaylist() {
    useTwoFiles();
    Click(*window_, "optOneplaylist");
    setText("txtPath", "/lists");
    setText("cmbMethod", "tracknumber");
    Click(*window_, "chkSecond");
    setText("cmbMethod2", "title");
    Click(*window_, "optNameCustom");
    setText("txtCustomName", "Best of");
    clickAndExpectNoMessage("cmdGo");

    QCOMPARE(read("Options.txt"),
             QByteArray("--oneplaylist --sort track --sort+ title --plname \"Best of\"\r\n"));
    // The drive line is the folder's first two characters, which change nothing on this system.
    QCOMPARE(read("Go.bat"), "@echo off\r\n/l\r\ncd \"/lists\"\r\norvo @\"" +
                                 QFile::encodeName(temp("Filelist.txt")) + "\" @\"" +
                                 QFile::encodeName(temp("Options.txt")) + "\"\r\n");
}

// View keeps only the input part: the recursive flag and the folder, nothing from the tag options.
void TestAppJobs::viewDirectoryMode() {
    useDirectory("/music", true);
    Click(*window_, "chkRemove"); // the tabs play no part in View
    clickAndExpectNoMessage("cmdView");
    QCOMPARE(read("Options.txt"), QByteArray("--recursive \"/music\"\r\n"));
    QCOMPARE(read("Go.bat"),
             "@echo off\r\norvo @\"" + QFile::encodeName(temp("Options.txt")) + "\"\r\n");
    QCOMPARE(launcher_->started, QStringList{temp("Go.bat")});
}

// In files mode View writes Options.txt as a bare line end and passes only the file list; unlike
// Go it leaves the artist box untrimmed.
void TestAppJobs::viewFilesMode() {
    useTwoFiles();
    setText("txtArtist", "  kept as typed ");
    clickAndExpectNoMessage("cmdView");
    QCOMPARE(read("Options.txt"), QByteArray("\r\n"));
    QCOMPARE(read("Filelist.txt"), QByteArray("\"/music/Example/01 Intro.mp3\"\r\n"
                                              "\"/music/Example/02 Outro.mp3\"\r\n\r\n"));
    QCOMPARE(read("Go.bat"),
             "@echo off\r\norvo @\"" + QFile::encodeName(temp("Filelist.txt")) + "\"\r\n");
    QCOMPARE(window_->control<QLineEdit>("txtArtist")->text(), QString("  kept as typed "));
}

// Help writes a single batch file that pages the program's own help.
void TestAppJobs::help() {
    clickAndExpectNoMessage("cmdHelp"); // no checks: an empty list is fine
    QCOMPARE(read("Help.bat"), QByteArray("@echo off\r\nOrvo.exe --help | more\r\n"));
    // Listing the folder proves that Help writes no Options.txt or Filelist.txt.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{"Help.bat"});
    QCOMPARE(launcher_->started, QStringList{temp("Help.bat")});
}

// Space and Enter press the button that has the focus; Enter elsewhere presses nothing.
void TestAppJobs::keysPressTheFocusedButton_data() {
    // key is stored as an int and turned back into Qt::Key when sent; started is the number of
    // paths the launcher should have recorded.
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("started");
    QTest::newRow("Space") << int(Qt::Key_Space) << "cmdHelp" << 1;
    QTest::newRow("Enter") << int(Qt::Key_Return) << "cmdHelp" << 1;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << "cmdHelp" << 1;
    QTest::newRow("Enter in a text box") << int(Qt::Key_Return) << "txtArtist" << 0;
}

void TestAppJobs::keysPressTheFocusedButton() {
    QFETCH(int, key);
    QFETCH(QString, focus);
    QFETCH(int, started);
    // The window is activated so that setFocus below really moves the keyboard focus.
    window_->activateWindow();
    QWidget* target = window_->control(focus);
    target->setFocus();
    // keyClick sends both the press and the release to the focused control.
    QTest::keyClick(target, Qt::Key(key));
    if (key == Qt::Key_Space) // a button is pressed on Space's release, as the keyClick ends
        QCoreApplication::processEvents();
    QCOMPARE(launcher_->started.size(), started);
}

// Gives two rows per button, such as "cmdGo, empty list" and "cmdView, no folder".
void TestAppJobs::inputMessagesStopTheJob_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("directoryMode");
    QTest::addColumn<QString>("message");
    for (const char* button : {"cmdGo", "cmdView"}) {
        QTest::addRow("%s, empty list", button)
            << button << false << "Nothing to do! Please select some files.";
        QTest::addRow("%s, no folder", button)
            << button << true << "Nothing to do! Please select a directory.";
    }
}

// In directory mode the folder box is left empty while the list holds two rows, proving those rows
// do not count; either way exactly one message appears, no file is written and nothing starts.
void TestAppJobs::inputMessagesStopTheJob() {
    QFETCH(QString, button);
    QFETCH(bool, directoryMode);
    QFETCH(QString, message);
    if (directoryMode) {
        useDirectory("", true);
        useTwoFiles(); // the list plays no part in directory mode
    }
    QTest::mouseClick(window_->control<QPushButton>(button), Qt::LeftButton);
    QCOMPARE(messages_, QStringList{message});
    QVERIFY(QDir(dir_->path()).isEmpty());
    QVERIFY(launcher_->started.isEmpty());
}

// chkCustom asks for a filename scheme, and a preset of only spaces and line breaks counts as
// none; the job stops, yet the texts on the tag tab are already trimmed and the preset box
// emptied, while the other tab's box keeps its spaces.
void TestAppJobs::schemeMessageKeepsTheCleanedTexts() {
    useTwoFiles();
    Click(*window_, "chkCustom");
    setText("cmbPreset", " \r\n ");
    setText("txtArtist", " Example Artist\n");
    setText("cmbOtherRename", "  other tab  ");
    QTest::mouseClick(window_->control<QPushButton>("cmdGo"), Qt::LeftButton);
    QCOMPARE(messages_, QStringList{"Please enter the filename scheme"});
    QCOMPARE(window_->control<QLineEdit>("txtArtist")->text(), QString("Example Artist"));
    QCOMPARE(window_->control<QComboBox>("cmbPreset")->currentText(), QString());
    QCOMPARE(window_->control<QComboBox>("cmbOtherRename")->currentText(),
             QString("  other tab  "));
    QVERIFY(QDir(dir_->path()).isEmpty());
    QVERIFY(launcher_->started.isEmpty());
}

// A launcher that fails still leaves Go.bat written and shows one message; the window then gets a
// second, different failure, and finally has to run a normal Go.
void TestAppJobs::failuresAreShownAndTheWindowStaysUsable() {
    useTwoFiles();
    launcher_->fail = true;
    QTest::mouseClick(window_->control<QPushButton>("cmdGo"), Qt::LeftButton);
    QCOMPARE(messages_, QStringList{"No terminal could be started."});
    QVERIFY(QFile::exists(temp("Go.bat")));

    // A temporary folder that cannot be written: nothing is started.
    messages_.clear();
    launcher_->fail = false;
    launcher_->started.clear();
    // The subfolder "missing" is never made, so writing any job file under it fails.
    qputenv("TMPDIR", QFile::encodeName(temp("missing")));
    QTest::mouseClick(window_->control<QPushButton>("cmdGo"), Qt::LeftButton);
    QCOMPARE(messages_.size(), 1);
    // Only part of the text is checked, since the rest of the message is not fixed here.
    QVERIFY2(messages_.first().contains("could not be written"), qPrintable(messages_.first()));
    QVERIFY(launcher_->started.isEmpty());

    // The window goes on working.
    messages_.clear();
    // With TMPDIR back on dir_, the same Go runs through, and started holds just this one path
    // because it was cleared above.
    qputenv("TMPDIR", QFile::encodeName(dir_->path()));
    QVERIFY(window_->isVisible() && window_->isEnabled());
    clickAndExpectNoMessage("cmdGo");
    QCOMPARE(launcher_->started, QStringList{temp("Go.bat")});
}

QTEST_MAIN(TestAppJobs)
#include "tst_appjobs.moc"
