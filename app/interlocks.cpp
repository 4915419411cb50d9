// The option interlocks of the main window and the tab switch. Each rule is the reaction of one
// control: a check box reacts to every change of its value and an option button to becoming
// selected, whether the user or the program made the change. A rule that changes a partner's
// value therefore runs the partner's rule too.

#include "app/mainwindow.h"

#include "app/tabcontrol.h"

#include <QCheckBox>
#include <QRadioButton>

namespace orvo {

bool MainWindow::isChecked(const char* name) const {
    return control<QCheckBox>(name)->checkState() == Qt::Checked;
}

bool MainWindow::isSelected(const char* name) const {
    return control<QRadioButton>(name)->isChecked();
}

void MainWindow::setChecked(const char* name, bool checked) {
    control<QCheckBox>(name)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void MainWindow::enableControls(std::initializer_list<const char*> names, bool enabled) {
    for (const char* name : names)
        control(name)->setEnabled(enabled);
}

void MainWindow::showControls(std::initializer_list<const char*> names, bool visible) {
    for (const char* name : names)
        control(name)->setVisible(visible);
}

void MainWindow::connectInterlocks() {
    using Rule = void (MainWindow::*)();
    const std::pair<const char*, Rule> checkBoxRules[] = {
        {"chkApe2", &MainWindow::chkApe2_Click},
        {"chkOldType", &MainWindow::chkOldType_Click},
        {"chkCaps", &MainWindow::chkCaps_Click},
        {"chkCapsFirst", &MainWindow::chkCapsFirst_Click},
        {"chkAuto", &MainWindow::chkAuto_Click},
        {"chkCustom", &MainWindow::chkCustom_Click},
        {"chkRemove", &MainWindow::chkRemove_Click},
        {"chkRmvID3v2", &MainWindow::chkRmvID3v2_Click},
        {"chkCapsRename", &MainWindow::chkCapsRename_Click},
        {"chkCapsRenameFirst", &MainWindow::chkCapsRenameFirst_Click},
        {"chkAutoRename", &MainWindow::chkAutoRename_Click},
        {"chkCustomRename", &MainWindow::chkCustomRename_Click},
        {"chkSecond", &MainWindow::chkSecond_Click},
    };
    for (const auto& [name, rule] : checkBoxRules)
        connect(control<QCheckBox>(name), &QCheckBox::stateChanged, this, rule);

    const std::pair<const char*, Rule> optionRules[] = {
        {"optTag", &MainWindow::optTag_Click},
        {"optName", &MainWindow::optName_Click},
        {"optPlaylist", &MainWindow::optPlaylist_Click},
        {"optOneplaylist", &MainWindow::optOneplaylist_Click},
        {"optPlaylists", &MainWindow::optPlaylists_Click},
        {"optNameTags", &MainWindow::optNameTags_Click},
        {"optNameDir", &MainWindow::optNameDir_Click},
        {"optNameCustom", &MainWindow::optNameCustom_Click},
    };
    for (const auto& [name, rule] : optionRules) {
        connect(control<QRadioButton>(name), &QRadioButton::toggled, this,
                [this, rule = rule](bool selected) {
                    if (selected)
                        (this->*rule)();
                });
    }
}

// "Tag" tab.

void MainWindow::chkApe2_Click() {
    if (isChecked("chkApe2"))
        setChecked("chkOldType", false);
}

void MainWindow::chkOldType_Click() {
    if (isChecked("chkOldType"))
        setChecked("chkApe2", false);
}

void MainWindow::chkCaps_Click() {
    if (isChecked("chkCaps"))
        setChecked("chkCapsFirst", false);
}

void MainWindow::chkCapsFirst_Click() {
    if (isChecked("chkCapsFirst"))
        setChecked("chkCaps", false);
}

// "Auto" and "Custom:" of the "Tag" tab exclude each other, but both may be unchecked.
void MainWindow::chkAuto_Click() {
    if (!isChecked("chkAuto"))
        return;
    setChecked("chkCustom", false);
    enableControls({"cmbPreset", "cmdAddPreset", "cmdRmvPreset"}, false);
}

void MainWindow::chkCustom_Click() {
    const bool custom = isChecked("chkCustom");
    if (custom)
        setChecked("chkAuto", false);
    enableControls({"cmbPreset", "cmdAddPreset", "cmdRmvPreset"}, custom);
}

// The controls that a removal check box makes meaningless, with the other removal check box.
// They change their enabled state only, never their values. The scheme box and its buttons come
// back only when "Custom:" asks for them.
void MainWindow::setRemovalSetEnabled(const char* otherRemoval, bool enabled) {
    enableControls({"cmbOther", "txtArtist", "txtAlbum", "txtTitle", "txtYear", "cmbGenre",
                    "txtComment", "txtUser1", "txtUser2"},
                   enabled);
    enableControls({"cmdAddPresetOther", "cmdRmvPresetOther", "chkAuto", "chkCustom", "chkCaps",
                    "chkOldType", "chkCapsFirst", "chkApe2"},
                   enabled);
    enableControls({"Label1", "Label2", "Label8", "Label9", "Label10", "Label11", "Label14",
                    "Label16", "Label17"},
                   enabled);
    control(otherRemoval)->setEnabled(enabled);
    if (!enabled || isChecked("chkCustom"))
        enableControls({"cmbPreset", "cmdAddPreset", "cmdRmvPreset"}, enabled);
}

void MainWindow::chkRemove_Click() {
    setRemovalSetEnabled("chkRmvID3v2", !isChecked("chkRemove"));
}

void MainWindow::chkRmvID3v2_Click() {
    setRemovalSetEnabled("chkRemove", !isChecked("chkRmvID3v2"));
}

// "Rename" tab.

void MainWindow::optTag_Click() {
    enableControls({"Label4", "chkAutoRename", "chkCustomRename", "cmbOld", "cmdAddPresetOld",
                    "cmdRmvPresetOld"},
                   false);
}

void MainWindow::optName_Click() {
    enableControls({"Label4", "chkAutoRename", "chkCustomRename"}, true);
    if (isChecked("chkCustomRename"))
        enableControls({"cmbOld", "cmdAddPresetOld", "cmdRmvPresetOld"}, true);
}

// "Auto" and "Custom:" of the "Rename" tab are a pair of which exactly one is checked.
void MainWindow::chkAutoRename_Click() {
    const bool autoScheme = isChecked("chkAutoRename");
    setChecked("chkCustomRename", !autoScheme);
    enableControls({"cmbOld", "cmdAddPresetOld", "cmdRmvPresetOld"}, !autoScheme);
}

void MainWindow::chkCustomRename_Click() {
    const bool custom = isChecked("chkCustomRename");
    setChecked("chkAutoRename", !custom);
    enableControls({"cmbOld", "cmdAddPresetOld", "cmdRmvPresetOld"}, custom);
}

void MainWindow::chkCapsRename_Click() {
    if (isChecked("chkCapsRename"))
        setChecked("chkCapsRenameFirst", false);
}

void MainWindow::chkCapsRenameFirst_Click() {
    if (isChecked("chkCapsRenameFirst"))
        setChecked("chkCapsRename", false);
}

// "Playlist" tab.

void MainWindow::optPlaylist_Click() {
    enableControls({"txtPath", "cmdBrowse", "Label3"}, false);
}

void MainWindow::optOneplaylist_Click() {
    enableControls({"txtPath", "cmdBrowse", "Label3"}, true);
}

void MainWindow::optPlaylists_Click() {
    enableControls({"txtPath", "cmdBrowse", "Label3"}, true);
}

void MainWindow::optNameTags_Click() {
    control("txtCustomName")->setEnabled(false);
}

void MainWindow::optNameDir_Click() {
    control("txtCustomName")->setEnabled(false);
}

void MainWindow::optNameCustom_Click() {
    control("txtCustomName")->setEnabled(true);
}

void MainWindow::chkSecond_Click() {
    control("cmbMethod2")->setEnabled(isChecked("chkSecond"));
}

// The tab switch shows the preset buttons and check boxes of the current tab and hides those of
// the others; enabled states and values stay as they are.
void MainWindow::SSTab1_Click(int /*previousTab*/) {
    const int tab = tabControl()->currentTab();
    showControls({"cmdAddPreset", "cmdRmvPreset", "cmdAddPresetOther", "cmdRmvPresetOther"},
                 tab == 0);
    showControls({"chkRemove", "chkRmvID3v2", "chkCaps", "chkCapsFirst", "chkOldType", "chkAuto",
                  "chkCustom", "chkApe2", "chkTest"},
                 tab == 0);
    showControls({"cmdAddPresetOld", "cmdRmvPresetOld", "cmdAddPresetNew", "cmdRmvPresetNew",
                  "cmdAddPresetOtherRename", "cmdRmvPresetOtherRename"},
                 tab == 1);
    showControls({"chkCapsRename", "chkCapsRenameFirst", "chkAutoRename", "chkCustomRename",
                  "chkTestRename"},
                 tab == 1);
    showControls({"cmdBrowse", "cmdAddPresetOtherPl", "cmdRmvPresetOtherPl"}, tab == 2);
}

} // namespace orvo
