// SPDX-License-Identifier: GPL-3.0-or-later
// The option interlocks and the tab switch, driven by real clicks and by the program's own value
// changes, which must run the same rules.

#include "standins.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QTabBar>

using namespace orvo;
using namespace orvo::test;

namespace {

// Changes a check box or option button by a click or by the program.
void Change(MainWindow& window, const char* name, bool checked, bool byClick) {
    // With byClick false the state is set directly; setChecked emits toggled but not clicked, so
    // those rows show that the rules follow the state change itself.
    auto* button = window.control<QAbstractButton>(name);
    if (!byClick) {
        button->setChecked(checked);
        return;
    }
    // A click toggles a check box, so clicking only when the state differs is what makes a click
    // end on the wanted state; an option button that is already checked is left untouched.
    if (button->isChecked() != checked)
        Click(window, name);
}

bool On(MainWindow& window, const char* name) {
    return window.control<QAbstractButton>(name)->isChecked();
}

bool Enabled(MainWindow& window, const char* name) {
    // Takes any widget, so labels can be checked too; isEnabled is also false when a parent is
    // disabled.
    return window.control(name)->isEnabled();
}

// The three controls that follow the Tag tab's scheme choice; tagSchemeChoice expects them to be
// enabled or disabled together.
const char* const kSchemeControls[] = {"cmbPreset", "cmdAddPreset", "cmdRmvPreset"};
// The Rename tab's counterpart controls, which renameSchemePair and renameSource check.
const char* const kOldSchemeControls[] = {"cmbOld", "cmdAddPresetOld", "cmdRmvPresetOld"};

// What a removal check box disables, besides the other removal check box and the scheme box.
const char* const kRemovalSet[] = {
    "cmbOther",   "txtArtist", "txtAlbum",   "txtTitle",          "txtYear",           "cmbGenre",
    "txtComment", "txtUser1",  "txtUser2",   "cmdAddPresetOther", "cmdRmvPresetOther", "chkAuto",
    "chkCustom",  "chkCaps",   "chkOldType", "chkCapsFirst",      "chkApe2",           "Label1",
    "Label2",     "Label8",    "Label9",     "Label10",           "Label11",           "Label14",
    "Label16",    "Label17"};

// Every data function adds this column last, so the last value streamed into each row is the
// byClick flag the test fetches.
void AddByWhom() {
    QTest::addColumn<bool>("byClick");
}

} // namespace

// Qt Test calls init before, and cleanup after, each test function and each data row, so every row
// starts from a new window.
class TestInterlocks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void partnersClearEachOther_data();
    void partnersClearEachOther();
    void tagSchemeChoice_data();
    void tagSchemeChoice();
    void removalDisablesTheTagFields_data();
    void removalDisablesTheTagFields();
    void removalCheckBoxesExcludeEachOtherByDisabling();
    void renameSchemePair_data();
    void renameSchemePair();
    void renameSource_data();
    void renameSource();
    void playlistChoices_data();
    void playlistChoices();
    void tabSwitch();

private:
    // Declared before window_ and living as long as the test object, so it outlives each window
    // built on it.
    StandInLauncher launcher_;
    MainWindow* window_ = nullptr;
};

void TestInterlocks::init() {
    // The window is built and shown without Form_Load, unlike in the start-up tests.
    window_ = new MainWindow(launcher_);
    window_->show();
    // Waits until the window system exposes the window, so that clicks reach a mapped widget.
    QVERIFY(QTest::qWaitForWindowExposed(window_));
}

void TestInterlocks::cleanup() {
    delete window_;
    window_ = nullptr;
}

void TestInterlocks::partnersClearEachOther_data() {
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<QString>("partner");
    AddByWhom();
    // Each pair appears in both orders, and each order in both modes: six pairs give twelve rows.
    const char* pairs[][2] = {{"chkApe2", "chkOldType"},
                              {"chkOldType", "chkApe2"},
                              {"chkCaps", "chkCapsFirst"},
                              {"chkCapsFirst", "chkCaps"},
                              {"chkCapsRename", "chkCapsRenameFirst"},
                              {"chkCapsRenameFirst", "chkCapsRename"}};
    for (const auto& pair : pairs) {
        for (bool byClick : {true, false}) {
            QTest::addRow("%s %s", pair[0], byClick ? "clicked" : "set")
                << pair[0] << pair[1] << byClick;
        }
    }
}

void TestInterlocks::partnersClearEachOther() {
    QFETCH(QString, clicked);
    QFETCH(QString, partner);
    QFETCH(bool, byClick);
    MainWindow& w = *window_;
    // The names are kept as byte arrays, which pass as const char* to the helpers for the whole
    // test.
    const QByteArray a = clicked.toLatin1(), b = partner.toLatin1();

    // The partner is checked first; without that, the check that it is off after the click would
    // prove nothing.
    Change(w, b, true, byClick);
    Change(w, a, true, byClick);
    QVERIFY(On(w, a));
    QVERIFY(!On(w, b));
    Change(w, a, false, byClick); // unchecking does not bring the partner back
    QVERIFY(!On(w, a));
    QVERIFY(!On(w, b));
}

void TestInterlocks::tagSchemeChoice_data() {
    AddByWhom();
    QTest::newRow("clicked") << true;
    QTest::newRow("set") << false;
}

// "Auto" and "Custom:" of the "Tag" tab exclude each other, but both may be unchecked.
void TestInterlocks::tagSchemeChoice() {
    QFETCH(bool, byClick);
    MainWindow& w = *window_;
    // Returns 1 when all three scheme controls are enabled, 0 when all are disabled and -1 when
    // they disagree, so a split state fails both comparisons.
    auto schemeEnabled = [&] {
        for (const char* name : kSchemeControls) {
            if (Enabled(w, name) != Enabled(w, "cmbPreset"))
                return -1; // the three must move together
        }
        return Enabled(w, "cmbPreset") ? 1 : 0;
    };

    Change(w, "chkCustom", true, byClick);
    QCOMPARE(schemeEnabled(), 1);
    Change(w, "chkAuto", true, byClick);
    QVERIFY(!On(w, "chkCustom"));
    QCOMPARE(schemeEnabled(), 0);
    Change(w, "chkCustom", true, byClick);
    QVERIFY(!On(w, "chkAuto"));
    QCOMPARE(schemeEnabled(), 1);
    // Unchecking Custom leaves neither box checked, which the Rename tab's pair does not allow.
    Change(w, "chkCustom", false, byClick);
    QVERIFY(!On(w, "chkAuto"));
    QCOMPARE(schemeEnabled(), 0);

    // Unchecking "Auto" leaves "Custom:" unchecked and the scheme box as it was.
    Change(w, "chkAuto", true, byClick);
    // Enabled by hand after Auto has disabled it, so the next check shows that unchecking Auto
    // does not touch the scheme box.
    w.control("cmbPreset")->setEnabled(true);
    Change(w, "chkAuto", false, byClick);
    QVERIFY(!On(w, "chkCustom"));
    QVERIFY(Enabled(w, "cmbPreset"));
}

void TestInterlocks::removalDisablesTheTagFields_data() {
    QTest::addColumn<QString>("removal");
    QTest::addColumn<QString>("other");
    QTest::addColumn<bool>("custom");
    AddByWhom();
    // Two removal boxes, each with Custom off and on, in both modes: eight rows.
    for (const char* removal : {"chkRemove", "chkRmvID3v2"}) {
        // The other removal box, which the chosen one must disable.
        const char* other = QByteArray(removal) == "chkRemove" ? "chkRmvID3v2" : "chkRemove";
        for (bool custom : {false, true}) {
            for (bool byClick : {true, false}) {
                QTest::addRow("%s, custom %d, %s", removal, custom, byClick ? "clicked" : "set")
                    << removal << other << custom << byClick;
            }
        }
    }
}

void TestInterlocks::removalDisablesTheTagFields() {
    QFETCH(QString, removal);
    QFETCH(QString, other);
    QFETCH(bool, custom);
    QFETCH(bool, byClick);
    MainWindow& w = *window_;
    const QByteArray r = removal.toLatin1(), o = other.toLatin1();
    // Done by click in every row, whatever byClick is, so only the removal step varies; chkCaps is
    // checked so that its value can be seen to survive the disabling.
    Change(w, "chkCustom", custom, true);
    Change(w, "chkCaps", true, true);

    Change(w, r, true, byClick);
    for (const char* name : kRemovalSet)
        QVERIFY2(!Enabled(w, name), name);
    for (const char* name : kSchemeControls)
        QVERIFY2(!Enabled(w, name), name);
    // The other removal box is disabled rather than unchecked;
    // removalCheckBoxesExcludeEachOtherByDisabling relies on this.
    QVERIFY(!Enabled(w, o));
    // chkTest, cmdClearAll and the chosen box itself stay enabled, the last so that the removal
    // can be undone.
    QVERIFY(Enabled(w, "chkTest"));
    QVERIFY(Enabled(w, "cmdClearAll"));
    QVERIFY(Enabled(w, r));
    QVERIFY(On(w, "chkCaps")); // values stay
    QCOMPARE(On(w, "chkCustom"), custom);

    Change(w, r, false, byClick);
    for (const char* name : kRemovalSet)
        QVERIFY2(Enabled(w, name), name);
    QVERIFY(Enabled(w, o));
    for (const char* name : kSchemeControls) // back only when "Custom:" asks for them
        QCOMPARE(Enabled(w, name), custom);
}

void TestInterlocks::removalCheckBoxesExcludeEachOtherByDisabling() {
    MainWindow& w = *window_;
    // The second click lands on a box that the first click has disabled, and the test expects it
    // to change nothing.
    Click(w, "chkRemove");
    Click(w, "chkRmvID3v2");
    QVERIFY(On(w, "chkRemove"));
    QVERIFY(!On(w, "chkRmvID3v2"));
}

void TestInterlocks::renameSchemePair_data() {
    AddByWhom();
    QTest::newRow("clicked") << true;
    QTest::newRow("set") << false;
}

// The "Rename" tab's "Auto" and "Custom:" are a pair of which exactly one is checked.
void TestInterlocks::renameSchemePair() {
    QFETCH(bool, byClick);
    MainWindow& w = *window_;
    // optName is selected by click in every row, because with optTag all the Rename scheme
    // controls are disabled, as renameSource shows.
    Change(w, "optName", true, true);
    Change(w, "chkAutoRename", true, byClick);
    QVERIFY(!On(w, "chkCustomRename"));
    for (const char* name : kOldSchemeControls)
        QVERIFY2(!Enabled(w, name), name);

    // Neither box can be left unchecked: unchecking one checks the other, unlike the Tag tab's
    // pair.
    Change(w, "chkAutoRename", false, byClick);
    QVERIFY(On(w, "chkCustomRename"));
    for (const char* name : kOldSchemeControls)
        QVERIFY2(Enabled(w, name), name);

    Change(w, "chkCustomRename", false, byClick);
    QVERIFY(On(w, "chkAutoRename"));
    for (const char* name : kOldSchemeControls)
        QVERIFY2(!Enabled(w, name), name);
}

void TestInterlocks::renameSource_data() {
    QTest::addColumn<bool>("custom");
    AddByWhom();
    // Custom or Auto for the scheme, in both modes: four rows.
    for (bool custom : {false, true}) {
        for (bool byClick : {true, false})
            QTest::addRow("custom %d, %s", custom, byClick ? "clicked" : "set")
                << custom << byClick;
    }
}

void TestInterlocks::renameSource() {
    QFETCH(bool, custom);
    QFETCH(bool, byClick);
    MainWindow& w = *window_;
    // The scheme box is chosen before the source changes, so the test sees how switching the
    // source treats each choice.
    SetChecked(w, custom ? "chkCustomRename" : "chkAutoRename", true);
    // optName comes first, so that selecting optTag is a real change and optName is unchecked
    // again for the later step.
    Change(w, "optName", true, byClick);
    Change(w, "optTag", true, byClick);
    // With optTag every Rename scheme control is disabled, both boxes included, whichever of them
    // was checked.
    for (const char* name : {"Label4", "chkAutoRename", "chkCustomRename", "cmbOld",
                             "cmdAddPresetOld", "cmdRmvPresetOld"})
        QVERIFY2(!Enabled(w, name), name);

    Change(w, "optName", true, byClick);
    for (const char* name : {"Label4", "chkAutoRename", "chkCustomRename"})
        QVERIFY2(Enabled(w, name), name);
    for (const char* name : kOldSchemeControls) // with "Auto", left as they were: disabled
        QCOMPARE(Enabled(w, name), custom);
}

void TestInterlocks::playlistChoices_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("enabled");
    AddByWhom();
    // One row per option and the control it governs, with that control's expected enabled state
    // once the option is selected.
    const struct {
        const char* option;
        const char* control;
        bool enabled;
    } rows[] = {{"optPlaylist", "txtPath", false},      {"optPlaylist", "cmdBrowse", false},
                {"optPlaylist", "Label3", false},       {"optOneplaylist", "txtPath", true},
                {"optOneplaylist", "cmdBrowse", true},  {"optPlaylists", "Label3", true},
                {"optPlaylists", "cmdBrowse", true},    {"optNameTags", "txtCustomName", false},
                {"optNameDir", "txtCustomName", false}, {"optNameCustom", "txtCustomName", true},
                {"chkSecond", "cmbMethod2", true}};
    // Eleven rows in both modes: twenty-two data rows.
    for (const auto& row : rows) {
        for (bool byClick : {true, false}) {
            QTest::addRow("%s %s %s", row.option, row.control, byClick ? "clicked" : "set")
                << row.option << row.control << row.enabled << byClick;
        }
    }
}

void TestInterlocks::playlistChoices() {
    QFETCH(QString, option);
    QFETCH(QString, control);
    QFETCH(bool, enabled);
    QFETCH(bool, byClick);
    MainWindow& w = *window_;
    const QByteArray opt = option.toLatin1(), name = control.toLatin1();
    // Start from another option of the group and the opposite state, so that the rule is what
    // sets it.
    auto* button = w.control<QAbstractButton>(opt);
    // Option buttons that share a parent are auto-exclusive by default, so these direct children
    // are the option's group.
    const auto siblings =
        button->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
    // Only when the option is already checked: checking whichever of the first and last siblings
    // is not the option clears it, so the step that follows is a real change; a lone option is
    // left as it is.
    if (button->isChecked() && siblings.size() > 1)
        (siblings.first() == button ? siblings.last() : siblings.first())->setChecked(true);
    w.control(name)->setEnabled(!enabled);
    Change(w, opt, true, byClick);
    QCOMPARE(Enabled(w, name), enabled);
    if (option == "chkSecond") { // every change, both ways
        Change(w, opt, false, byClick);
        QVERIFY(!Enabled(w, name));
    }
}

void TestInterlocks::tabSwitch() {
    MainWindow& w = *window_;
    // These three lists are the controls that the tab switch itself shows and hides, for tabs 0, 1
    // and 2 as byTab indexes them.
    const QStringList tagOnly = {
        "cmdAddPreset", "cmdRmvPreset", "cmdAddPresetOther", "cmdRmvPresetOther",
        "chkRemove",    "chkRmvID3v2",  "chkCaps",           "chkCapsFirst",
        "chkOldType",   "chkAuto",      "chkCustom",         "chkApe2",
        "chkTest"};
    const QStringList renameOnly = {"cmdAddPresetOld",
                                    "cmdRmvPresetOld",
                                    "cmdAddPresetNew",
                                    "cmdRmvPresetNew",
                                    "cmdAddPresetOtherRename",
                                    "cmdRmvPresetOtherRename",
                                    "chkCapsRename",
                                    "chkCapsRenameFirst",
                                    "chkAutoRename",
                                    "chkCustomRename",
                                    "chkTestRename"};
    const QStringList playlistOnly = {"cmdBrowse", "cmdAddPresetOtherPl", "cmdRmvPresetOtherPl"};
    const QList<QStringList> byTab = {tagOnly, renameOnly, playlistOnly};

    // Hidden as the start-up hides them; the tab switch shows them with their tab.
    for (const QString& name : renameOnly + playlistOnly)
        w.control(name)->hide();
    // chkAuto is on the Tag tab, so showing that tab again must not enable it.
    w.control("chkAuto")->setEnabled(false);

    // Consecutive tabs differ, so every click is a switch, and each tab is left for another one at
    // least once.
    for (int tab : {2, 1, 0, 2}) {
        QTest::mouseClick(w.tabControl()->tabBar(), Qt::LeftButton, {},
                          w.tabControl()->tabBar()->tabRect(tab).center());
        QCOMPARE(w.tabControl()->currentTab(), tab);
        for (int other = 0; other < 3; ++other) {
            for (const QString& name : byTab[other]) {
                // isHidden reads the switch's own hide or show; isVisible also needs every parent
                // to be shown, so together they check both the control and its tab page.
                QVERIFY2(w.control(name)->isHidden() == (other != tab), qPrintable(name));
                QVERIFY2(w.control(name)->isVisible() == (other == tab), qPrintable(name));
            }
        }
        // Every other control of a tab is shown only while its tab is selected.
        QCOMPARE(w.control("txtArtist")->isVisible(), tab == 0);
        QCOMPARE(w.control("cmbNew")->isVisible(), tab == 1);
        QCOMPARE(w.control("txtPath")->isVisible(), tab == 2);
        QVERIFY(w.control("cmdGo")->isVisible());
    }
    QVERIFY(!w.control("chkAuto")->isEnabled()); // the switch changes visibility only
}

QTEST_MAIN(TestInterlocks)
#include "tst_interlocks.moc"
