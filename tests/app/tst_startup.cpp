// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and shutdown of the main window: what a start makes of the settings file and the
// preset list files (none, saved by a close, edited by hand), and what a close writes for the next
// start. Every test runs in its own folder, which stands in for the executable's.

#include "app/terminationsignals.h"
#include "filelist/filelistview.h"
#include "presets/presetlists.h"
#include "settings/settingslocation.h"
#include "standins.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWindow>

#include <csignal>

using namespace orvo;
using namespace orvo::test;

namespace {

// One run of the program: the window, its load handling and the messages it showed.
class Session {
public:
    // Message texts are collected rather than shown, so tests can check that a run showed none or
    // a given one; the kind is ignored here.
    Session() {
        window.setMessageFunction(
            [this](const QString& text, MainWindow::MessageKind) { messages.append(text); });
    }
    // Form_Load runs before show, so loaded settings and presets are in place when the window
    // first appears.
    void start() {
        window.Form_Load();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // Declared before window, because members are built in declaration order and window takes the
    // launcher.
    StandInLauncher launcher;
    MainWindow window{launcher};
    QStringList messages;
};

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    // An absent or unreadable file reads as "<missing>", so a comparison with an empty array
    // proves that the file exists and is empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // QVERIFY here returns from this helper only; the failure is recorded, but the calling test
    // carries on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void WriteLines(const QString& path, const QStringList& lines) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Each line ends with CRLF, the last one included, and the text is written as UTF-8.
    file.write((lines.join("\r\n") + "\r\n").toUtf8());
}

QStringList Entries(const QComboBox* combo) {
    // Item texts in list order, without the edit text.
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i)
        entries.append(combo->itemText(i));
    return entries;
}

// A value control's value as the settings file writes it: 0 or 1, True or False, the text.
QString ValueOf(const MainWindow& window, const QString& name) {
    QWidget* widget = window.control(name);
    // A partially checked box counts as 0, since only Qt::Checked gives 1.
    if (auto* check = qobject_cast<QCheckBox*>(widget))
        return check->checkState() == Qt::Checked ? "1" : "0";
    if (auto* option = qobject_cast<QRadioButton*>(widget))
        return option->isChecked() ? "True" : "False";
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->currentText();
    // The fallback text makes a wrong name show up in the failing comparison.
    return "<no value control " + name + ">";
}

// One expectation: "name=value", "name:enabled", "name:disabled", "name:shown", "name:hidden",
// or "window:maximized", "window:normal" and "window:onscreen" (wholly on the primary screen).
void Expect(const MainWindow& window, const QString& expectation) {
    // Only an '=' after at least one character makes a value expectation; anything else is read as
    // a name and a state around the first ':'.
    const qsizetype equals = expectation.indexOf('=');
    if (equals > 0) {
        const QString name = expectation.left(equals);
        // Comparing whole "name=value" strings puts both the expected and the actual value in a
        // failure message.
        QCOMPARE(name + "=" + ValueOf(window, name), expectation);
        return;
    }
    const QString name = expectation.section(':', 0, 0);
    const QString state = expectation.section(':', 1);
    if (name == "window" && state == "onscreen") {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // The frame geometry, title bar included, must fit inside the primary screen's available
        // area.
        QVERIFY2(screen.contains(window.frameGeometry()), qPrintable(expectation));
        return;
    }
    if (name == "window") {
        QCOMPARE(window.isMaximized() ? "window:maximized" : "window:normal", expectation);
        return;
    }
    QWidget* widget = window.control(name);
    QVERIFY2(widget, qPrintable(name));
    const bool on = state == "enabled" || state == "shown";
    // States ending in "abled" test isEnabled; shown and hidden test isHidden, the widget's own
    // hide flag, which does not depend on whether its tab page or the window is on screen.
    const bool actual = state.endsWith("abled") ? widget->isEnabled() : !widget->isHidden();
    QVERIFY2(actual == on, qPrintable(expectation));
}

// The rename and playlist controls that a start hides; tabSwitch hides the same ones before
// switching tabs.
const QStringList kHiddenAtStart = {
    "cmdBrowse",           "cmdAddPresetOtherRename", "cmdRmvPresetOtherRename",
    "cmdAddPresetOtherPl", "cmdRmvPresetOtherPl",     "cmdAddPresetOld",
    "cmdRmvPresetOld",     "cmdAddPresetNew",         "cmdRmvPresetNew",
    "chkAutoRename",       "chkCustomRename"};

// The preset list files that a close writes, created empty when their lists are empty.
const QStringList kPresetFiles = {"Schemes.cfg", "OldNameSchemes.cfg", "TagOtherOpts.cfg",
                                  "RenOtherOpts.cfg", "PlayOtherOpts.cfg"};

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void firstStart();
    void firstCloseWritesEveryKeyInOrder();
    void restoredStart_data();
    void restoredStart();
    void onTopFromTheFirstAppearance();
    void closeAndStartAgain();
    void hiddenListKeepsItsColumnFitted();
    void genresNoticeComesFirst();
    void windows1252FilesSurviveAStartAndAClose();
    void terminationSignalUnloads(); // near the end: the application quits afterwards
    void quitUnloadsOnce();          // last: the application is quitting afterwards

private:
    QString file(const QString& name) const { return dir_->filePath(name); }
    QString settingsFile() const { return file("Orvo frontend.ini"); }

    std::unique_ptr<QTemporaryDir> dir_;
};

void TestStartup::init() {
    // A new temporary folder per test function and data row, removed when dir_ is reset.
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    // Points the settings location at the folder; the next check proves that the settings file
    // resolves to it under its fixed name.
    SetExecutableFolder(dir_->path());
    QCOMPARE(SettingsFilePath(), settingsFile());
}

void TestStartup::cleanup() {
    // The folder setting is cleared before the folder itself is removed.
    SetExecutableFolder(QString());
    dir_.reset();
}

void TestStartup::firstStart() {
    Session run;
    run.start();
    QVERIFY(run.messages.isEmpty());
    QCOMPARE(run.window.size(), QSize(401, 506)); // the design size, 6015 by 7590 twips
    QCOMPARE(run.window.tabControl()->currentTab(), 0);
    QVERIFY(!run.window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    const QStringList expected = {"optFiles=True",
                                  "optDir=False",
                                  "lvMp3:shown",
                                  "Frame2:hidden",
                                  "cmdAdd:enabled",
                                  "optTag=True",
                                  "optName=False",
                                  "optNameTags=True",
                                  "optPlaylist=True",
                                  "optOneplaylist=False",
                                  "optPlaylists=False",
                                  "chkAutoRename=1",
                                  "chkCustomRename=0",
                                  "cmbMethod=tracknumber",
                                  "cmbMethod2=",
                                  "cmbMethod2:disabled",
                                  "chkAuto=0",
                                  "chkCustom=0",
                                  "cmbPreset:disabled",
                                  "cmdAddPreset:disabled",
                                  "cmdRmvPreset:disabled",
                                  "Label4:disabled",
                                  "chkAutoRename:disabled",
                                  "chkCustomRename:disabled",
                                  "cmbOld:disabled",
                                  "cmdAddPresetOld:disabled",
                                  "cmdRmvPresetOld:disabled",
                                  "txtPath:disabled",
                                  "Label3:disabled",
                                  "txtCustomName:disabled",
                                  "txtArtist:enabled",
                                  "chkOntop=0",
                                  "cmbGenre=",
                                  "window:normal"};
    for (const QString& expectation : expected)
        Expect(run.window, expectation);
    for (const QString& name : kHiddenAtStart)
        Expect(run.window, name + ":hidden");
    // Every preset combo box is empty, since no preset file exists in the new folder.
    for (const char* name :
         {"cmbPreset", "cmbNew", "cmbOld", "cmbOther", "cmbOtherRename", "cmbOtherPl"})
        QCOMPARE(run.window.control<QComboBox>(name)->count(), 0);
    QVERIFY(!QFile::exists(settingsFile())); // a start writes nothing
}

// The six "Form Data" keys, the column width and the 48 values in their fixed order, with the
// values of a first start; every preset list file is created, empty.
void TestStartup::firstCloseWritesEveryKeyInOrder() {
    Session run;
    run.start();
    // Taken before the close, since the expected keys are built from them.
    const QRect frame = run.window.frameGeometry();
    const int column = run.window.fileList()->header()->sectionSize(0);
    run.window.close();

    const QStringList values = {"chkRecursive=0",
                                "txtPathInput=",
                                "optDir=False",
                                "optFiles=True",
                                "chkMove=0",
                                "cmbOtherPl=",
                                "txtPath=",
                                "optPlaylists=False",
                                "optOneplaylist=False",
                                "optPlaylist=True",
                                "txtUser2=",
                                "txtUser1=",
                                "chkSecond=0",
                                "cmbMethod2=",
                                "chkSortDesc=0",
                                "cmbMethod=tracknumber",
                                "txtCustomName=",
                                "optNameCustom=False",
                                "optNameDir=False",
                                "optNameTags=True",
                                "txtTitle=",
                                "chkRmvID3v2=0",
                                "chkTestRename=0",
                                "chkTest=0",
                                "chkCustomRename=0",
                                "chkAutoRename=1",
                                "chkCustom=0",
                                "chkAuto=0",
                                "chkApe2=0",
                                "optName=False",
                                "optTag=True",
                                "chkCapsRenameFirst=0",
                                "chkCapsFirst=0",
                                "txtComment=",
                                "chkRemove=0",
                                "cmbNew=",
                                "cmbOld=",
                                "cmbGenre=",
                                "cmbOtherRename=",
                                "chkCapsRename=0",
                                "cmbOther=",
                                "chkOldType=0",
                                "chkCaps=0",
                                "txtYear=",
                                "txtArtist=",
                                "txtAlbum=",
                                "cmbPreset=",
                                "chkOntop=0"};
    QStringList expected = {"[Form Data]",
                            "frmMain.Left=" + QString::number(frame.x() * 15),
                            "frmMain.Top=" + QString::number(frame.y() * 15),
                            "frmMain.Height=" + QString::number(frame.height() * 15),
                            "frmMain.Width=" + QString::number(frame.width() * 15),
                            "frmMain.Tag=",
                            "frmMain.WindowState=",
                            "[Control Data]",
                            "frmMain.lvMp3.ColumnHeader.Item(1).Width=" +
                                QString::number(column * 15)};
    // The count guards the list above against a lost or doubled line.
    QCOMPARE(values.size(), 48);
    for (const QString& value : values) {
        const qsizetype equals = value.indexOf('=');
        // Turns "chkRecursive=0" into "frmMain.chkRecursive.Value=0".
        expected.append("frmMain." + value.left(equals) + ".Value" + value.mid(equals));
    }
    // The file ends with CRLF, so splitting gives a last empty string, which the appended ""
    // matches; the order of every key is compared.
    QCOMPARE(QString::fromUtf8(ReadAll(settingsFile())).split("\r\n"), expected + QStringList{""});
    // An empty array rather than "<missing>" proves that each file was created.
    for (const QString& name : kPresetFiles)
        QCOMPARE(ReadAll(file(name)), QByteArray());
}

void TestStartup::restoredStart_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("expected");
    // A restored value runs its reaction too: optDir alone is enough to swap the list for Frame2
    // and disable the list buttons.
    QTest::newRow("directory") << QStringList{"[Control Data]", "frmMain.optDir.Value=True"}
                               << QStringList{"optDir=True",      "optFiles=False",
                                              "Frame2:shown",     "lvMp3:hidden",
                                              "cmdAdd:disabled",  "cmdRmv:disabled",
                                              "cmdClear:disabled"};
    // An option is selected only by the exact text True; true, 1 and TRUE leave each group at its
    // default.
    QTest::newRow("option not exactly True")
        << QStringList{"[Control Data]", "frmMain.optName.Value=true", "frmMain.optTag.Value=False",
                       "frmMain.optNameDir.Value=1", "frmMain.optOneplaylist.Value=TRUE"}
        << QStringList{"optName=False",        "optTag=True",      "Label4:disabled",
                       "optNameDir=False",     "optNameTags=True", "txtCustomName:disabled",
                       "optOneplaylist=False", "optPlaylist=True", "txtPath:disabled"};
    // A button that starts selected and is restored selected runs its reaction all the same.
    QTest::newRow("options selected at the start")
        << QStringList{"[Control Data]", "frmMain.optNameCustom.Value=False",
                       "frmMain.optNameDir.Value=False", "frmMain.optNameTags.Value=True"}
        << QStringList{"optNameTags=True", "txtCustomName:disabled"};
    // optNameCustom comes before optNameDir in the restore order.
    QTest::newRow("two options of a group True")
        << QStringList{"[Control Data]", "frmMain.optNameDir.Value=True",
                       "frmMain.optNameCustom.Value=True"}
        << QStringList{"optNameDir=True", "optNameCustom=False", "optNameTags=False",
                       "txtCustomName:disabled"};
    // Restored values drive the same interlocks as the interactive tests, here the Tag and Rename
    // scheme pairs, the rename source, the second sort method and both playlist groups.
    QTest::newRow("reactions of restored values")
        << QStringList{"[Control Data]",
                       "frmMain.chkCustom.Value=1",
                       "frmMain.chkCustomRename.Value=1",
                       "frmMain.optName.Value=True",
                       "frmMain.chkSecond.Value=1",
                       "frmMain.cmbMethod.Value=size",
                       "frmMain.cmbMethod2.Value=year",
                       "frmMain.optPlaylists.Value=True",
                       "frmMain.optNameCustom.Value=True"}
        << QStringList{"chkAuto=0",       "cmbPreset:enabled",    "cmdRmvPreset:enabled",
                       "chkAutoRename=0", "chkCustomRename=1",    "optTag=False",
                       "Label4:enabled",  "cmbOld:enabled",       "cmbMethod=size",
                       "cmbMethod2=year", "cmbMethod2:enabled",   "optPlaylist=False",
                       "txtPath:enabled", "txtCustomName:enabled"};
    // Removal wins over a restored Custom: the scheme box stays disabled although chkCustom is
    // restored checked.
    QTest::newRow("removal of all tags")
        << QStringList{"[Control Data]", "frmMain.chkRemove.Value=1", "frmMain.chkCustom.Value=1"}
        << QStringList{"chkRemove=1",        "txtArtist:disabled",         "chkRmvID3v2:disabled",
                       "cmbPreset:disabled", "cmdAddPresetOther:disabled", "chkTest:enabled",
                       "cmdClearAll:enabled"};
    // In a hand-edited file, comment lines and unknown controls are ignored, section and key names
    // match in any case, spaces around the key and the value are dropped, surrounding double or
    // single quotes are removed, and a check value of 5 reads as 0.
    QTest::newRow("edited by hand") << QStringList{"; kept for the user",
                                                   "[control data]",
                                                   "FRMMAIN.TXTARTIST.VALUE =  \"Some Artist\"  ",
                                                   "frmMain.txtAlbum.Value='Album'",
                                                   "frmMain.chkCaps.Value= 1 ",
                                                   "frmMain.chkOldType.Value=5",
                                                   "frmMain.cmbGenre.Value=Rock",
                                                   "frmMain.nothing.Value=x"}
                                    << QStringList{"txtArtist=Some Artist", "txtAlbum=Album",
                                                   "chkCaps=1", "chkOldType=0", "cmbGenre=Rock"};
    // A Left that is not a number does not stop the rest of the file from being restored.
    QTest::newRow("left edge no number")
        << QStringList{"[Form Data]", "frmMain.Left=abc", "frmMain.WindowState=2", "[Control Data]",
                       "frmMain.txtTitle.Value=Title"}
        << QStringList{"window:normal", "txtTitle=Title"};
    // 300000 and -150000 twips are 20000 and -10000 pixels, far off any screen; the window is
    // brought wholly onto the primary screen instead.
    QTest::newRow("off every screen")
        << QStringList{"[Form Data]", "frmMain.Left=300000", "frmMain.Top=-150000"}
        << QStringList{"window:onscreen", "window:normal"};
    QTest::newRow("maximized") << QStringList{"[Form Data]", "frmMain.WindowState=0"}
                               << QStringList{"window:maximized"};
}

void TestStartup::restoredStart() {
    QFETCH(QStringList, lines);
    QFETCH(QStringList, expected);
    WriteLines(settingsFile(), lines);
    Session run;
    run.start();
    for (const QString& expectation : expected)
        Expect(run.window, expectation);
    QCOMPARE(run.window.tabControl()->currentTab(), 0);
}

// The window is top-most before it first appears, and the restored place survives the change
// of its window flags.
void TestStartup::onTopFromTheFirstAppearance() {
    WriteLines(settingsFile(), {"[Form Data]", "frmMain.Left=1500", "frmMain.Top=750",
                                "[Control Data]", "frmMain.chkOntop.Value=1"});
    Session run;
    // Form_Load is called apart from start, so that the on-top flag can be checked before the
    // window is first shown.
    run.window.Form_Load();
    QVERIFY(run.window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    run.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&run.window));
    // After showing, the flag must also be on the native window, not only on the widget.
    QVERIFY(run.window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    Expect(run.window, "chkOntop=1");
    // 1500 and 750 twips are 100 and 50 pixels, so the restored place survived the flag change.
    QCOMPARE(run.window.frameGeometry().topLeft(), QPoint(100, 50));
}

// Values on every tab, the window's place and size, and the preset lists edited with "+" and
// "-" come back at the next start; the file list does not.
void TestStartup::closeAndStartAgain() {
    QRect frame;
    const QStringList values = {"txtArtist=Artist",  "cmbGenre=Rock",   "chkCustom=1",
                                "cmbPreset=A - T",   "cmbOther=--z",    "optName=True",
                                "chkCustomRename=1", "cmbOld=%a - %t",  "chkSecond=1",
                                "cmbMethod=size",    "cmbMethod2=year", "optPlaylists=True",
                                "txtPath=/out",      "optDir=True",     "txtPathInput=/music"};
    {
        Session run;
        run.start();
        run.window.move(130, 70);
        run.window.resize(520, 600);
        // One file list item, which must not come back after the restart.
        run.window.fileList()->appendItems({{"/music/", "a.mp3"}});
        MainWindow& w = run.window;
        Click(w, "chkCustom");
        // Added with spaces around it, yet Schemes.cfg holds "A - T", so the add trims the text.
        w.control<QComboBox>("cmbPreset")->setEditText("  A - T ");
        Click(w, "cmdAddPreset");
        // cmbNew adds to the same scheme list: both entries end up in Schemes.cfg, and both combo
        // boxes show them after the restart.
        w.control<QComboBox>("cmbNew")->setEditText("N - T");
        Click(w, "cmdAddPresetNew");
        auto* other = w.control<QComboBox>("cmbOther");
        // Two other-options are added, and the first one, --x, is removed by selecting it, leaving
        // --y.
        for (const char* option : {"--x", "--y"}) {
            other->setEditText(option);
            Click(w, "cmdAddPresetOther");
        }
        other->setCurrentIndex(0);
        Click(w, "cmdRmvPresetOther");
        QCOMPARE(Entries(other), QStringList{"--y"});
        // Typed but never added, --z is saved only as the box's value; after the restart it is the
        // edit text, with no entry selected.
        other->setEditText("--z");
        w.control<QComboBox>("cmbPreset")->setEditText("A - T");
        w.control<QLineEdit>("txtArtist")->setText("Artist");
        w.control<QComboBox>("cmbGenre")->setEditText("Rock");
        Click(w, "optName");
        Click(w, "chkCustomRename");
        w.control<QComboBox>("cmbOld")->setEditText("%a - %t");
        Click(w, "chkSecond");
        w.control<QComboBox>("cmbMethod")->setEditText("size");
        w.control<QComboBox>("cmbMethod2")->setEditText("year");
        Click(w, "optPlaylists");
        w.control<QLineEdit>("txtPath")->setText("/out");
        Click(w, "optDir");
        w.control<QLineEdit>("txtPathInput")->setText("/music");
        // The same expectations are checked before the close and after the restart, so a failed
        // restore cannot be mistaken for a failed setup.
        for (const QString& expectation : values)
            Expect(w, expectation);
        // Recorded after the move and the resize, to compare with the restored frame.
        frame = w.frameGeometry();
        w.close();
    }
    QCOMPARE(ReadAll(file("Schemes.cfg")), QByteArray("A - T\r\nN - T\r\n"));
    QCOMPARE(ReadAll(file("TagOtherOpts.cfg")), QByteArray("--y\r\n"));
    // No add was made on cmbOld, so its list file is empty, though cmbOld's edit text is saved.
    QCOMPARE(ReadAll(file("OldNameSchemes.cfg")), QByteArray());

    Session run;
    run.start();
    // Polled, since the window system may place the shown window only after the event loop runs.
    QTRY_COMPARE(run.window.frameGeometry(), frame);
    for (const QString& expectation : values)
        Expect(run.window, expectation);
    for (const char* state : {"cmbPreset:enabled", "cmbOld:enabled", "cmbMethod2:enabled",
                              "txtPath:enabled", "Frame2:shown", "lvMp3:hidden", "cmdAdd:disabled"})
        Expect(run.window, state);
    QCOMPARE(Entries(run.window.control<QComboBox>("cmbPreset")), QStringList({"A - T", "N - T"}));
    QCOMPARE(Entries(run.window.control<QComboBox>("cmbNew")), QStringList({"A - T", "N - T"}));
    QCOMPARE(Entries(run.window.control<QComboBox>("cmbOther")), QStringList{"--y"});
    QCOMPARE(run.window.control<QComboBox>("cmbOther")->currentIndex(), -1);
    QVERIFY(run.window.fileList()->items().isEmpty());
}

// The column is fitted to the list also while directory mode hides it: the list shows a fitted
// column when files mode is chosen, and a close in directory mode keeps the list's real width.
void TestStartup::hiddenListKeepsItsColumnFitted() {
    // 9000 twips make the window 600 pixels wide, and optDir keeps the list hidden for the whole
    // first run.
    WriteLines(settingsFile(), {"[Form Data]", "frmMain.Width=9000", "[Control Data]",
                                "frmMain.optDir.Value=True"});
    {
        Session run;
        run.start();
        run.window.close();
    }
    // Read before the second run, which works in the same folder.
    const QByteArray saved = ReadAll(settingsFile());
    Session run;
    run.start();
    FileListView* list = run.window.fileList();
    // Selecting files mode shows the list; its viewport width, at 15 twips a pixel, must match
    // what the close with the hidden list saved.
    Click(run.window, "optFiles");
    QCOMPARE(list->columnWidth(0), list->viewport()->width());
    const QByteArray key = "frmMain.lvMp3.ColumnHeader.Item(1).Width=" +
                           QByteArray::number(list->viewport()->width() * 15) + "\r\n";
    QVERIFY2(saved.contains(key), saved.constData());

    // A hundred items make a vertical scroll bar appear, which narrows the viewport.
    list->appendItems(QList<FileListItem>(100, {"/music/", "a.mp3"})); // with a scroll bar
    QTRY_VERIFY(list->verticalScrollBar()->isVisible());
    // With the list hidden again, the window is widened by 40 pixels and the list is then shown:
    // the column must follow the new viewport.
    Click(run.window, "optDir");
    run.window.resize(run.window.width() + 40, run.window.height());
    Click(run.window, "optFiles");
    QCOMPARE(list->columnWidth(0), list->viewport()->width());
}

// The notice comes after the preset lists are read and before anything is restored or shown;
// the file itself is left alone.
void TestStartup::genresNoticeComesFirst() {
    WriteLines(file("Schemes.cfg"), {"A - T"});
    WriteLines(file("Genres.cfg"), {"Rock"});
    WriteLines(settingsFile(), {"[Control Data]", "frmMain.txtArtist.Value=Restored"});
    Session run;
    QStringList seen;
    // Replaces the collecting function to record, at the moment of the notice, its kind, whether
    // the window is visible, the artist value and the number of schemes.
    run.window.setMessageFunction([&](const QString& text, MainWindow::MessageKind kind) {
        QCOMPARE(kind, MainWindow::MessageKind::Notice);
        seen << text << (run.window.isVisible() ? "visible" : "hidden")
             << "artist:" + ValueOf(run.window, "txtArtist")
             << "schemes:" + QString::number(run.window.control<QComboBox>("cmbPreset")->count());
    });
    run.start();
    // Hidden, artist not yet restored, and one scheme from Schemes.cfg already loaded: the notice
    // falls between reading the lists and restoring the values.
    QCOMPARE(seen, QStringList({kObsoleteGenresNotice, "hidden", "artist:", "schemes:1"}));
    Expect(run.window, "txtArtist=Restored");
    QCOMPARE(ReadAll(file("Genres.cfg")), QByteArray("Rock\r\n"));
}

// Settings and preset files from Windows hold Windows-1252 text, which is not valid UTF-8: the
// window shows the accented values, and the close writes them back without replacement
// characters (the settings line in its own bytes, the preset list in the locale's encoding).
void TestStartup::windows1252FilesSurviveAStartAndAClose() {
    // Written as raw bytes rather than through WriteLines, so the file holds single-byte
    // Windows-1252 text and not UTF-8.
    WriteAll(settingsFile(), "[Control Data]\r\nfrmMain.txtArtist.Value=Beyonc\xe9\r\n"
                             "frmMain.cmbOld.Value=A - T\xedtulo\r\n; Caf\xe9 notes\r\n");
    WriteAll(file("OldNameSchemes.cfg"), "A - T\xedtulo\r\nN. \x93T\x94\r\n");
    Session run;
    run.start();
    Expect(run.window, "txtArtist=Beyonc\u00e9");
    Expect(run.window, "cmbOld=A - T\u00edtulo");
    QCOMPARE(Entries(run.window.control<QComboBox>("cmbOld")),
             QStringList({"A - T\u00edtulo", "N. \u201cT\u201d"}));
    run.window.close();
    const QByteArray settings = ReadAll(settingsFile());
    // The settings lines come back in their original single bytes, and the comment line is kept
    // after the value it followed.
    QVERIFY2(settings.contains("\r\nfrmMain.txtArtist.Value=Beyonc\xe9\r\n"), settings.constData());
    QVERIFY2(settings.contains("\r\nfrmMain.cmbOld.Value=A - T\xedtulo\r\n; Caf\xe9 notes\r\n"),
             settings.constData());
    // These three bytes are the UTF-8 form of the replacement character U+FFFD.
    QVERIFY(!settings.contains("\xef\xbf\xbd"));
    // The preset list is written back as UTF-8 bytes, the form these checks expect for the
    // locale's encoding.
    QCOMPARE(ReadAll(file("OldNameSchemes.cfg")),
             QByteArray("A - T\xc3\xadtulo\r\nN. \xe2\x80\x9cT\xe2\x80\x9d\r\n"));
}

// Quitting the application closes the window, which saves; a second close saves nothing more.
void TestStartup::terminationSignalUnloads() {
    Session run;
    run.start();
    run.window.control<QLineEdit>("txtArtist")->setText("Logged off");
    // Installs the termination handlers before the signal is raised.
    QuitOnTerminationSignals();
    QVERIFY(::raise(SIGTERM) == 0); // would end the test program if it were not caught
    // Polled while events are processed, until the quit has closed the window.
    QTRY_VERIFY(!run.window.isVisible());
    QVERIFY(ReadAll(settingsFile()).contains("frmMain.txtArtist.Value=Logged off\r\n"));
    // Removing the file also checks that the close wrote it.
    QVERIFY(QFile::remove(settingsFile()));
}

void TestStartup::quitUnloadsOnce() {
    Session run;
    run.start();
    run.window.control<QLineEdit>("txtArtist")->setText("Quit");
    QEvent quit(QEvent::Quit);
    // sendEvent delivers the quit at once, so the window is already hidden on the next line
    // without polling.
    QCoreApplication::sendEvent(qApp, &quit);
    QVERIFY(!run.window.isVisible());
    QVERIFY(ReadAll(settingsFile()).contains("frmMain.txtArtist.Value=Quit\r\n"));
    // With the file gone, its absence after the next show and close proves that the second close
    // wrote nothing.
    QVERIFY(QFile::remove(settingsFile()));
    run.window.show();
    run.window.close();
    QVERIFY(!QFile::exists(settingsFile()));
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
