// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controltable.h"
#include "presets/dropdowncombobox.h"
#include "presets/presetcombos.h"
#include "presets/presetediting.h"
#include "presets/presetlists.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace orvo;

namespace {

const QStringList kPresetCombos{"cmbPreset", "cmbNew",         "cmbOld",
                                "cmbOther",  "cmbOtherRename", "cmbOtherPl"};

// The preset controls of the main window, bare, under their names.
class Form : public QWidget {
public:
    // Builds the six preset combo boxes, then one "+" and one "-" button for each row of the add
    // and remove button tables, all named as the tables say. ConnectPresetEditing runs last,
    // because the preset code finds its controls by name and leaves out any it cannot find, so
    // buttons made after the call would stay unconnected.
    Form() {
        int y = 0;
        for (const QString& name : kPresetCombos) {
            auto* combo = new DropDownComboBox(this);
            combo->setObjectName(name);
            // y grows before each box is placed, so the boxes sit at 30, 60, … 180. The fixed
            // 150×22 size gives every box a known width for fitDropDownWidth to compare popup
            // widths against.
            combo->setGeometry(0, y += 30, 150, 22);
        }
        for (const auto& button : kAddPresetButtons)
            (new QPushButton("+", this))->setObjectName(button.buttonName);
        for (const auto& button : kRemovePresetButtons)
            (new QPushButton("-", this))->setObjectName(button.buttonName);
        ConnectPresetEditing(this);
    }
    // Both helpers look the control up by object name on every call. click needs a button of that
    // name to exist.
    QComboBox* combo(const QString& name) const { return findChild<QComboBox*>(name); }
    void click(const QString& name) const { findChild<QPushButton*>(name)->click(); }
    // Clearing first makes the entries replace the old ones rather than append to them. Setting
    // the index after addItems overrides the first entry that Qt selects on its own, so -1 really
    // leaves nothing selected.
    void fill(const QString& name, const QStringList& entries, int selected) const {
        combo(name)->clear();
        combo(name)->addItems(entries);
        combo(name)->setCurrentIndex(selected);
    }
};

// An unreadable or absent file gives "<missing>" rather than an empty array, so a file that must
// be written empty cannot pass by being absent.
QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// On failure, QVERIFY returns only from this helper, not from the calling test. The file is closed
// when it goes out of scope.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Entries, selected position and edit text of a combo box.
void CompareCombo(const QComboBox* combo, const QStringList& entries, int selected,
                  const QString& text) {
    // Entries are read through PresetEntries, the same reader the preset code offers, and are
    // compared in order.
    QCOMPARE(PresetEntries(combo), entries);
    QCOMPARE(combo->currentIndex(), selected);
    QCOMPARE(combo->currentText(), text);
}

} // namespace

// Each slot builds its own Form and temporary folders, so no state passes from one case to the
// next.
class TestPresetEditing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loadKeepsTextAndSelection();
    void listsSurviveARestart();
    void shippedListsFillOnlyWhatTheUserLacks();
    void saveAttemptsEveryFile();
    void add_data();
    void add();
    void removeSchemes_data();
    void removeSchemes();
    void removeRepeatedly_data();
    void removeRepeatedly();
    void typingLeavesNoSelection();
    void fitDropDownWidth_data();
    void fitDropDownWidth();
    void namesAreControlsOfTheWindow();
};

// Qt selects the first entry added to an empty combo box; a load must not.
void TestPresetEditing::loadKeepsTextAndSelection() {
    QTemporaryDir dir;
    const QString path = dir.filePath("Schemes.cfg");
    // The lines end in CR LF. The blank before "b" is expected to survive loading, so loading does
    // not trim entries.
    WriteBytes(path, "a\r\n b\r\n");
    Form form;
    QComboBox* empty = form.combo("cmbPreset");
    empty->setEditText("typed");
    QVERIFY(LoadPresetList(path, empty));
    // Entries arrive, but the index stays -1 and the typed edit text is untouched.
    CompareCombo(empty, {"a", " b"}, -1, "typed");

    QComboBox* filled = form.combo("cmbOld");
    // Loading into a box that already has entries appends after "z" and keeps "z" selected.
    form.fill("cmbOld", {"z"}, 0);
    QVERIFY(LoadPresetList(path, filled));
    // A missing file gives false and adds nothing, so the box still holds exactly three entries.
    QVERIFY(!LoadPresetList(dir.filePath("missing.cfg"), filled));
    CompareCombo(filled, {"z", "a", " b"}, 0, "z");
}

// A user saves and removes presets, closes the program and starts it again.
void TestPresetEditing::listsSurviveARestart() {
    QTemporaryDir dir;
    WriteBytes(dir.filePath("Schemes.cfg"), "%a - %t\r\n%n %t\r\n");
    WriteBytes(dir.filePath("OldNameSchemes.cfg"), "%n\r\n");
    WriteBytes(dir.filePath("Genres.cfg"), "Blues\r\n");
    {
        Form form;
        // cmbPreset and cmbNew are both filled from the single Schemes.cfg.
        LoadPresetLists(dir.path(), &form);
        CompareCombo(form.combo("cmbPreset"), {"%a - %t", "%n %t"}, -1, "");
        CompareCombo(form.combo("cmbNew"), {"%a - %t", "%n %t"}, -1, "");
        form.combo("cmbNew")->setEditText("%y/%a");
        // "+" on cmbNew puts "%y/%a" into both scheme boxes, as the add cases show.
        form.click("cmdAddPresetNew");
        // This entry goes only into cmbNew. Schemes.cfg must not contain it, so the saved scheme
        // list follows cmbPreset.
        form.combo("cmbNew")->addItem("only in cmbNew");
        form.fill("cmbOld", {"%n"}, 0);
        // Removing the only entry empties cmbOld. OldNameSchemes.cfg must then be written as an
        // empty file, not left absent.
        form.click("cmdRmvPresetOld");
        form.combo("cmbOtherPl")->setEditText("--sort");
        form.click("cmdAddPresetOtherPl");
        // Saved while the form still exists; the scope end stands for the program's exit.
        QVERIFY(SavePresetLists(dir.path(), &form));
    }
    QCOMPARE(ReadBytes(dir.filePath("Schemes.cfg")), QByteArray("%a - %t\r\n%n %t\r\n%y/%a\r\n"));
    QCOMPARE(ReadBytes(dir.filePath("OldNameSchemes.cfg")), QByteArray(""));
    // Lists that were empty and untouched are still written, as zero-byte files.
    QCOMPARE(ReadBytes(dir.filePath("TagOtherOpts.cfg")), QByteArray(""));
    QCOMPARE(ReadBytes(dir.filePath("RenOtherOpts.cfg")), QByteArray(""));
    QCOMPARE(ReadBytes(dir.filePath("PlayOtherOpts.cfg")), QByteArray("--sort\r\n"));
    // Genres.cfg is no list of this form and keeps its bytes.
    QCOMPARE(ReadBytes(dir.filePath("Genres.cfg")), QByteArray("Blues\r\n"));

    Form next;
    LoadPresetLists(dir.path(), &next);
    const QStringList schemes{"%a - %t", "%n %t", "%y/%a"};
    QCOMPARE(PresetEntries(next.combo("cmbPreset")), schemes);
    QCOMPARE(PresetEntries(next.combo("cmbNew")), schemes);
    // A list emptied before the exit stays empty after the reload.
    QCOMPARE(next.combo("cmbOld")->count(), 0);
    QCOMPARE(PresetEntries(next.combo("cmbOtherPl")), QStringList{"--sort"});
}

// An installed copy ships lists for new users. A list the user has (an emptied one too) wins; a
// missing one comes from the shipped file, and the exit makes it the user's own.
void TestPresetEditing::shippedListsFillOnlyWhatTheUserLacks() {
    QTemporaryDir user;
    QTemporaryDir shipped;
    WriteBytes(user.filePath("Schemes.cfg"), "mine\r\n");
    // An empty user file counts as present. The shipped "A - T" must therefore not appear, which
    // cmbOld's count of 0 checks.
    WriteBytes(user.filePath("OldNameSchemes.cfg"), "");
    WriteBytes(shipped.filePath("Schemes.cfg"), "N - T\r\n");
    WriteBytes(shipped.filePath("OldNameSchemes.cfg"), "A - T\r\n");
    WriteBytes(shipped.filePath("TagOtherOpts.cfg"), "--caps\r\n--oldtype\r\n");
    {
        Form form;
        // The third argument names the folder of shipped lists, used only for files missing from
        // the user folder.
        LoadPresetLists(user.path(), &form, shipped.path());
        CompareCombo(form.combo("cmbPreset"), {"mine"}, -1, "");
        CompareCombo(form.combo("cmbNew"), {"mine"}, -1, "");
        QCOMPARE(form.combo("cmbOld")->count(), 0);
        CompareCombo(form.combo("cmbOther"), {"--caps", "--oldtype"}, -1, "");
        QCOMPARE(form.combo("cmbOtherRename")->count(), 0); // shipped by neither
        // Saving goes to the user folder only, so the shipped options become the user's own file.
        QVERIFY(SavePresetLists(user.path(), &form));
    }
    QCOMPARE(ReadBytes(user.filePath("TagOtherOpts.cfg")), QByteArray("--caps\r\n--oldtype\r\n"));
    QCOMPARE(ReadBytes(shipped.filePath("TagOtherOpts.cfg")),
             QByteArray("--caps\r\n--oldtype\r\n"));
    // The shipped folder still holds just the three files written above.
    QCOMPARE(QDir(shipped.path()).entryList(QDir::Files).size(), 3); // nothing written there

    // The user path is expected once the file exists in the user folder; the save wrote
    // PlayOtherOpts.cfg there as an empty file.
    QCOMPARE(PresetFileToLoad(user.path(), shipped.path(), "PlayOtherOpts.cfg"),
             user.filePath("PlayOtherOpts.cfg")); // all five are the user's after an exit
    // With no shipped folder, the user path comes back even for a file that does not exist.
    QCOMPARE(PresetFileToLoad(user.path(), QString(), "Missing.cfg"), user.filePath("Missing.cfg"));
}

void TestPresetEditing::saveAttemptsEveryFile() {
    QTemporaryDir dir;
    // A folder under a list's file name makes that one write fail.
    QVERIFY(QDir(dir.path()).mkdir("TagOtherOpts.cfg")); // cannot be replaced by a file
    Form form;
    form.combo("cmbOtherRename")->addItem("--move");
    QStringList errors;
    // The save reports failure, yet the loop goes on; errors gets one "path: message" line per
    // failed file.
    QVERIFY(!SavePresetLists(dir.path(), &form, &errors));
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors.first().startsWith(dir.filePath("TagOtherOpts.cfg") + ": "));
    // Files other than the failing one are still written, including the empty playlist options.
    QCOMPARE(ReadBytes(dir.filePath("RenOtherOpts.cfg")), QByteArray("--move\r\n"));
    QCOMPARE(ReadBytes(dir.filePath("PlayOtherOpts.cfg")), QByteArray(""));
}

void TestPresetEditing::add_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("targets");
    // "+" trims blanks from old-name schemes.
    QTest::newRow("blanks trimmed") << "cmdAddPresetOld"
                                    << "cmbOld"
                                    << "  abc  "
                                    << "abc" << QStringList{"cmbOld"};
    // Option lists keep tabs, blanks and CR exactly as typed.
    QTest::newRow("other ends kept") << "cmdAddPresetOther"
                                     << "cmbOther"
                                     << "\t--x \r"
                                     << "\t--x \r" << QStringList{"cmbOther"};
    // Empty text is still added as an entry, twice in add().
    QTest::newRow("empty text") << "cmdAddPresetOtherPl"
                                << "cmbOtherPl"
                                << ""
                                << "" << QStringList{"cmbOtherPl"};
    QTest::newRow("rename options") << "cmdAddPresetOtherRename"
                                    << "cmbOtherRename"
                                    << "--move"
                                    << "--move" << QStringList{"cmbOtherRename"};
    // Both scheme buttons add to cmbPreset and cmbNew alike.
    QTest::newRow("scheme of the tag tab") << "cmdAddPreset"
                                           << "cmbPreset"
                                           << " %a - %t"
                                           << "%a - %t" << QStringList{"cmbPreset", "cmbNew"};
    QTest::newRow("new name scheme") << "cmdAddPresetNew"
                                     << "cmbNew"
                                     << "%n %t "
                                     << "%n %t" << QStringList{"cmbPreset", "cmbNew"};
}

// Pressed twice into empty lists: the entry twice, and every text and selection as it was.
void TestPresetEditing::add() {
    QFETCH(QString, button);
    QFETCH(QString, source);
    QFETCH(QString, typed);
    QFETCH(QString, entry);
    QFETCH(QStringList, targets);
    Form form;
    for (const QString& name : kPresetCombos)
        form.combo(name)->setEditText(name);
    form.combo(source)->setEditText(typed);
    form.click(button);
    // Pressed twice: a second identical entry is added, not merged.
    form.click(button);
    for (const QString& name : kPresetCombos) {
        const QStringList expected =
            targets.contains(name) ? QStringList{entry, entry} : QStringList();
        // Nothing is selected after adding, and the source keeps the text as typed, untrimmed.
        CompareCombo(form.combo(name), expected, -1, name == source ? typed : name);
    }
}

void TestPresetEditing::removeSchemes_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("preset");
    QTest::addColumn<int>("presetSelected");
    QTest::addColumn<QStringList>("schemesNew");
    QTest::addColumn<int>("newSelected");
    QTest::addColumn<QStringList>("expectedPreset");
    QTest::addColumn<int>("expectedPresetSelected");
    QTest::addColumn<QStringList>("expectedNew");
    QTest::addColumn<int>("expectedNewSelected");
    const QStringList abc{"a", "b", "c"};
    // Removing "c" at position 2 selects "b" at 1. cmbNew loses the same position and selects 1,
    // though it had selected 0.
    QTest::newRow("tag tab: mirrored whatever cmbNew selects")
        << "cmdRmvPreset" << abc << 2 << abc << 0 << QStringList{"a", "b"} << 1
        << QStringList{"a", "b"} << 1;
    // Removing from the tag tab mirrors only when cmbNew has a selection. Here cmbNew keeps all
    // three, and the two lists drift apart.
    QTest::newRow("tag tab: cmbNew without selection keeps it (drift)")
        << "cmdRmvPreset" << abc << 0 << abc << -1 << QStringList{"b", "c"} << -1 << abc << -1;
    // Removing on the rename tab mirrors even when cmbPreset has no selection: position 1 goes
    // from both, and both select 0.
    QTest::newRow("rename tab: mirrored into cmbPreset without selection")
        << "cmdRmvPresetNew" << abc << -1 << abc << 1 << QStringList{"a", "c"} << 0
        << QStringList{"a", "c"} << 0;
    // Mirroring is by position, not by text: cmbNew drops "b", while cmbPreset drops "c", which
    // stands at position 1 there.
    QTest::newRow("rename tab after drift: the other list loses another entry")
        << "cmdRmvPresetNew" << QStringList{"b", "c"} << -1 << abc << 1 << QStringList{"b"} << 0
        << QStringList{"a", "c"} << 0;
    // cmbPreset has no position 2, so it keeps its one entry and no selection.
    QTest::newRow("rename tab: cmbPreset without that position is left alone")
        << "cmdRmvPresetNew" << QStringList{"b"} << -1 << abc << 2 << QStringList{"b"} << -1
        << QStringList{"a", "b"} << 1;
    // cmbNew has only positions 0 and 1, so removing position 2 leaves it and its selection as
    // they were.
    QTest::newRow("tag tab: cmbNew without that position is left alone")
        << "cmdRmvPreset" << abc << 2 << QStringList{"a", "b"} << 0 << QStringList{"a", "b"} << 1
        << QStringList{"a", "b"} << 0;
    // Removing position 0 leaves no entry before it, so both boxes end with index -1 and empty
    // text.
    QTest::newRow("first entry: nothing selected, empty text")
        << "cmdRmvPreset" << QStringList{"a", "b"} << 0 << QStringList{"a", "b"} << 1
        << QStringList{"b"} << -1 << QStringList{"b"} << -1;
    // With nothing selected in the source, "-" changes neither list.
    QTest::newRow("source without selection: nothing")
        << "cmdRmvPreset" << abc << -1 << abc << 1 << abc << -1 << abc << 1;
}

void TestPresetEditing::removeSchemes() {
    QFETCH(QString, button);
    QFETCH(QStringList, preset);
    QFETCH(int, presetSelected);
    QFETCH(QStringList, schemesNew);
    QFETCH(int, newSelected);
    QFETCH(QStringList, expectedPreset);
    QFETCH(int, expectedPresetSelected);
    QFETCH(QStringList, expectedNew);
    QFETCH(int, expectedNewSelected);
    Form form;
    form.fill("cmbPreset", preset, presetSelected);
    form.fill("cmbNew", schemesNew, newSelected);
    form.click(button);
    // The expected edit text is the selected entry, or empty when nothing is selected.
    const auto textAt = [](const QStringList& list, int i) { return i < 0 ? QString() : list[i]; };
    CompareCombo(form.combo("cmbPreset"), expectedPreset, expectedPresetSelected,
                 textAt(expectedPreset, expectedPresetSelected));
    CompareCombo(form.combo("cmbNew"), expectedNew, expectedNewSelected,
                 textAt(expectedNew, expectedNewSelected));
}

void TestPresetEditing::removeRepeatedly_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("source");
    QTest::newRow("old name schemes") << "cmdRmvPresetOld"
                                      << "cmbOld";
    QTest::newRow("tag options") << "cmdRmvPresetOther"
                                 << "cmbOther";
    QTest::newRow("rename options") << "cmdRmvPresetOtherRename"
                                    << "cmbOtherRename";
    QTest::newRow("playlist options") << "cmdRmvPresetOtherPl"
                                      << "cmbOtherPl";
}

// Each press removes the selected entry and selects the one before it, down to the first.
void TestPresetEditing::removeRepeatedly() {
    QFETCH(QString, button);
    QFETCH(QString, source);
    Form form;
    for (const QString& name : kPresetCombos)
        form.fill(name, {"a", "b", "c"}, 2);
    form.click(button);
    CompareCombo(form.combo(source), {"a", "b"}, 1, "b");
    form.click(button);
    CompareCombo(form.combo(source), {"a"}, 0, "a");
    form.click(button);
    // Removing the first entry leaves index -1 and empty text.
    CompareCombo(form.combo(source), {}, -1, "");
    form.combo(source)->setEditText("x"); // saved with "+", nothing selected: "-" does nothing
    // The matching add button's name comes from the remove button's, for example cmdRmvPresetOld
    // becomes cmdAddPresetOld.
    form.click(QString(button).replace("Rmv", "Add"));
    form.click(button);
    // "x" stays, because adding selects nothing and "-" needs a selection.
    CompareCombo(form.combo(source), {"x"}, -1, "x");
    for (const QString& name : kPresetCombos) {
        if (name != source)
            CompareCombo(form.combo(name), {"a", "b", "c"}, 2, "c");
    }
}

void TestPresetEditing::typingLeavesNoSelection() {
    Form form;
    // Key clicks and focus changes need a shown window.
    form.show();
    form.fill("cmbOld", {"a", "b"}, 1);
    QLineEdit* edit = form.combo("cmbOld")->lineEdit();
    // The cursor stands after "b", so typing "x" gives "bx".
    edit->setCursorPosition(1);
    QTest::keyClicks(edit, "x");
    QTest::keyClick(edit, Qt::Key_Return);
    // Enter neither adds "bx" nor selects anything.
    CompareCombo(form.combo("cmbOld"), {"a", "b"}, -1, "bx");
    form.click("cmdRmvPresetOld");
    CompareCombo(form.combo("cmbOld"), {"a", "b"}, -1, "bx");
    QTest::keyClicks(edit, "a"); // no completion from the entries
    QCOMPARE(edit->text(), QString("bxa"));

    // Typing an entry's exact text and ending the edit selects nothing either, by Enter or by
    // leaving the box, so "-" still does nothing.
    edit->clear();
    QTest::keyClicks(edit, "a");
    QTest::keyClick(edit, Qt::Key_Return);
    CompareCombo(form.combo("cmbOld"), {"a", "b"}, -1, "a");
    // Focus moves only in an active window, so the test waits until the window is active before
    // moving focus.
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.combo("cmbOld")->setFocus();
    form.combo("cmbOld")->setEditText("b");
    form.combo("cmbOther")->setFocus(); // the edit ends as the box loses the focus
    CompareCombo(form.combo("cmbOld"), {"a", "b"}, -1, "b");
    form.click("cmdRmvPresetOld");
    CompareCombo(form.combo("cmbOld"), {"a", "b"}, -1, "b");
    // A pick from the list still selects.
    form.combo("cmbOld")->setCurrentIndex(0);
    CompareCombo(form.combo("cmbOld"), {"a", "b"}, 0, "a");
}

void TestPresetEditing::fitDropDownWidth_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("widened");
    // 68 characters, which the doubled font makes far wider than the 150-pixel box.
    const QString longEntry = QString("%a - %l - %n - %t").repeated(4);
    QTest::newRow("long entry") << "cmbPreset" << QStringList{"a", longEntry} << true;
    QTest::newRow("short entries keep the box width") << "cmbOld" << QStringList{"a", "b"} << false;
    // Even a long entry keeps this popup at the box's width.
    QTest::newRow("cmbOtherPl is never widened") << "cmbOtherPl" << QStringList{longEntry} << false;
}

// The popup opens at the widest entry in the box's own font plus 30 pixels, never narrower than
// the box, measured anew at every drop-down.
void TestPresetEditing::fitDropDownWidth() {
    QFETCH(QString, name);
    QFETCH(QStringList, entries);
    QFETCH(bool, widened);
    Form form;
    form.show();
    QComboBox* combo = form.combo(name);
    QFont big = combo->font();
    // A doubled font size shows whether the measuring uses the box's own font rather than a
    // default one.
    big.setPointSize(big.pointSize() * 2);
    combo->setFont(big);
    combo->addItems(entries);
    const QFontMetrics metrics(big);
    int widest = 0;
    for (const QString& entry : entries)
        widest = std::max(widest, metrics.horizontalAdvance(entry));
    combo->showPopup();
    // The popup's width is read from the window that holds the list view.
    const int popupWidth = combo->view()->window()->width();
    combo->hidePopup();
    if (widened)
        QVERIFY(popupWidth >= widest + 30);
    else
        QCOMPARE(popupWidth, combo->width());

    // With the long entry replaced by "z", a fresh drop-down must shrink back to the box width; a
    // width kept from the last opening would fail here.
    combo->setItemText(combo->count() - 1, "z");
    combo->showPopup();
    QCOMPARE(combo->view()->window()->width(), combo->width());
    combo->hidePopup();
}

// The preset code finds its controls by name and leaves out one it cannot find, and the form above
// is made from the same names; so each is held against the window's control table here.
void TestPresetEditing::namesAreControlsOfTheWindow() {
    QStringList wrong;
    // A name is recorded when the control table has no row for it or the row is of another kind.
    const auto expect = [&wrong](const char* name, ControlKind kind) {
        const ControlRow* row = FindControlRow(QString::fromLatin1(name));
        if (!row || row->kind != kind)
            wrong.append(QString::fromLatin1(name));
    };
    for (const PresetList& list : kPresetLists)
        expect(list.comboName, ControlKind::ComboBox);
    for (const AddPresetButton& button : kAddPresetButtons) {
        expect(button.buttonName, ControlKind::CommandButton);
        expect(button.sourceName, ControlKind::ComboBox);
        // Unused target slots hold null and are skipped.
        for (const char* target : button.targetNames) {
            if (target)
                expect(target, ControlKind::ComboBox);
        }
    }
    for (const RemovePresetButton& button : kRemovePresetButtons) {
        expect(button.buttonName, ControlKind::CommandButton);
        expect(button.sourceName, ControlKind::ComboBox);
        for (const RemoveTarget& target : button.targets) {
            if (target.comboName)
                expect(target.comboName, ControlKind::ComboBox);
        }
    }
    for (const char* name : kFittedDropDowns)
        expect(name, ControlKind::ComboBox);
    // Every wrong name appears in the one failure message.
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(", ")));
}

// QTEST_MAIN sets up a full application, which the widgets and popups need.
QTEST_MAIN(TestPresetEditing)
#include "tst_presetediting.moc"
