// SPDX-License-Identifier: GPL-3.0-or-later
// The option interlocks of the main window and the tab switch. Each rule is the reaction of one
// control: a check box reacts to every change of its value and an option button to becoming
// selected, whether the user or the program made the change. A rule that changes a partner's
// value therefore runs the partner's rule too.

#include "app/interlocks.h"

#include "app/mainwindow.h"
#include "app/tabcontrol.h"

#include <QCheckBox>
#include <QRadioButton>

#include <initializer_list>
#include <utility>

namespace orvo {

namespace {

using Names = std::initializer_list<const char*>;

void SetChecked(MainWindow& window, const char* name, bool checked) {
    window.control<QCheckBox>(name)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void EnableControls(MainWindow& window, Names names, bool enabled) {
    for (const char* name : names)
        window.control(name)->setEnabled(enabled);
}

void ShowControls(MainWindow& window, Names names, bool visible) {
    for (const char* name : names)
        window.control(name)->setVisible(visible);
}

// "Tag" tab.

void chkApe2_Click(MainWindow& window) {
    if (window.isChecked("chkApe2"))
        SetChecked(window, "chkOldType", false);
}

void chkOldType_Click(MainWindow& window) {
    if (window.isChecked("chkOldType"))
        SetChecked(window, "chkApe2", false);
}

void chkCaps_Click(MainWindow& window) {
    if (window.isChecked("chkCaps"))
        SetChecked(window, "chkCapsFirst", false);
}

void chkCapsFirst_Click(MainWindow& window) {
    if (window.isChecked("chkCapsFirst"))
        SetChecked(window, "chkCaps", false);
}

// "Auto" and "Custom:" of the "Tag" tab exclude each other, but both may be unchecked.
void chkAuto_Click(MainWindow& window) {
    if (!window.isChecked("chkAuto"))
        return;
    SetChecked(window, "chkCustom", false);
    EnableControls(window, {"cmbPreset", "cmdAddPreset", "cmdRmvPreset"}, false);
}

void chkCustom_Click(MainWindow& window) {
    const bool custom = window.isChecked("chkCustom");
    if (custom)
        SetChecked(window, "chkAuto", false);
    EnableControls(window, {"cmbPreset", "cmdAddPreset", "cmdRmvPreset"}, custom);
}

// The controls that a removal check box makes meaningless, with the other removal check box.
// They change their enabled state only, never their values. The scheme box and its buttons come
// back only when "Custom:" asks for them.
void SetRemovalSetEnabled(MainWindow& window, const char* otherRemoval, bool enabled) {
    EnableControls(window,
                   {"cmbOther", "txtArtist", "txtAlbum", "txtTitle", "txtYear", "cmbGenre",
                    "txtComment", "txtUser1", "txtUser2"},
                   enabled);
    EnableControls(window,
                   {"cmdAddPresetOther", "cmdRmvPresetOther", "chkAuto", "chkCustom", "chkCaps",
                    "chkOldType", "chkCapsFirst", "chkApe2"},
                   enabled);
    EnableControls(window,
                   {"Label1", "Label2", "Label8", "Label9", "Label10", "Label11", "Label14",
                    "Label16", "Label17"},
                   enabled);
    window.control(otherRemoval)->setEnabled(enabled);
    if (!enabled || window.isChecked("chkCustom"))
        EnableControls(window, {"cmbPreset", "cmdAddPreset", "cmdRmvPreset"}, enabled);
}

void chkRemove_Click(MainWindow& window) {
    SetRemovalSetEnabled(window, "chkRmvID3v2", !window.isChecked("chkRemove"));
}

void chkRmvID3v2_Click(MainWindow& window) {
    SetRemovalSetEnabled(window, "chkRemove", !window.isChecked("chkRmvID3v2"));
}

// "Rename" tab.

void optTag_Click(MainWindow& window) {
    EnableControls(window,
                   {"Label4", "chkAutoRename", "chkCustomRename", "cmbOld", "cmdAddPresetOld",
                    "cmdRmvPresetOld"},
                   false);
}

void optName_Click(MainWindow& window) {
    EnableControls(window, {"Label4", "chkAutoRename", "chkCustomRename"}, true);
    if (window.isChecked("chkCustomRename"))
        EnableControls(window, {"cmbOld", "cmdAddPresetOld", "cmdRmvPresetOld"}, true);
}

// "Auto" and "Custom:" of the "Rename" tab are a pair of which exactly one is checked.
void chkAutoRename_Click(MainWindow& window) {
    const bool autoScheme = window.isChecked("chkAutoRename");
    SetChecked(window, "chkCustomRename", !autoScheme);
    EnableControls(window, {"cmbOld", "cmdAddPresetOld", "cmdRmvPresetOld"}, !autoScheme);
}

void chkCustomRename_Click(MainWindow& window) {
    const bool custom = window.isChecked("chkCustomRename");
    SetChecked(window, "chkAutoRename", !custom);
    EnableControls(window, {"cmbOld", "cmdAddPresetOld", "cmdRmvPresetOld"}, custom);
}

void chkCapsRename_Click(MainWindow& window) {
    if (window.isChecked("chkCapsRename"))
        SetChecked(window, "chkCapsRenameFirst", false);
}

void chkCapsRenameFirst_Click(MainWindow& window) {
    if (window.isChecked("chkCapsRenameFirst"))
        SetChecked(window, "chkCapsRename", false);
}

// "Playlist" tab.

void optPlaylist_Click(MainWindow& window) {
    EnableControls(window, {"txtPath", "cmdBrowse", "Label3"}, false);
}

void optOneplaylist_Click(MainWindow& window) {
    EnableControls(window, {"txtPath", "cmdBrowse", "Label3"}, true);
}

void optPlaylists_Click(MainWindow& window) {
    EnableControls(window, {"txtPath", "cmdBrowse", "Label3"}, true);
}

void optNameTags_Click(MainWindow& window) {
    window.control("txtCustomName")->setEnabled(false);
}

void optNameDir_Click(MainWindow& window) {
    window.control("txtCustomName")->setEnabled(false);
}

void optNameCustom_Click(MainWindow& window) {
    window.control("txtCustomName")->setEnabled(true);
}

void chkSecond_Click(MainWindow& window) {
    window.control("cmbMethod2")->setEnabled(window.isChecked("chkSecond"));
}

// The tab switch shows the preset buttons and check boxes of the current tab and hides those of
// the others; enabled states and values stay as they are.
void SSTab1_Click(MainWindow& window) {
    const int tab = window.tabControl()->currentTab();
    ShowControls(window, {"cmdAddPreset", "cmdRmvPreset", "cmdAddPresetOther", "cmdRmvPresetOther"},
                 tab == 0);
    ShowControls(window,
                 {"chkRemove", "chkRmvID3v2", "chkCaps", "chkCapsFirst", "chkOldType", "chkAuto",
                  "chkCustom", "chkApe2", "chkTest"},
                 tab == 0);
    ShowControls(window,
                 {"cmdAddPresetOld", "cmdRmvPresetOld", "cmdAddPresetNew", "cmdRmvPresetNew",
                  "cmdAddPresetOtherRename", "cmdRmvPresetOtherRename"},
                 tab == 1);
    ShowControls(window,
                 {"chkCapsRename", "chkCapsRenameFirst", "chkAutoRename", "chkCustomRename",
                  "chkTestRename"},
                 tab == 1);
    ShowControls(window, {"cmdBrowse", "cmdAddPresetOtherPl", "cmdRmvPresetOtherPl"}, tab == 2);
}

} // namespace

void ConnectInterlocks(MainWindow& window) {
    using Reaction = void (*)(MainWindow&);
    const std::pair<const char*, Reaction> checkBoxReactions[] = {
        {"chkApe2", chkApe2_Click},
        {"chkOldType", chkOldType_Click},
        {"chkCaps", chkCaps_Click},
        {"chkCapsFirst", chkCapsFirst_Click},
        {"chkAuto", chkAuto_Click},
        {"chkCustom", chkCustom_Click},
        {"chkRemove", chkRemove_Click},
        {"chkRmvID3v2", chkRmvID3v2_Click},
        {"chkCapsRename", chkCapsRename_Click},
        {"chkCapsRenameFirst", chkCapsRenameFirst_Click},
        {"chkAutoRename", chkAutoRename_Click},
        {"chkCustomRename", chkCustomRename_Click},
        {"chkSecond", chkSecond_Click},
    };
    for (const auto& [name, react] : checkBoxReactions) {
        QObject::connect(window.control<QCheckBox>(name), &QCheckBox::stateChanged, &window,
                         [&window, react = react] { react(window); });
    }

    const std::pair<const char*, Reaction> optionReactions[] = {
        {"optTag", optTag_Click},
        {"optName", optName_Click},
        {"optPlaylist", optPlaylist_Click},
        {"optOneplaylist", optOneplaylist_Click},
        {"optPlaylists", optPlaylists_Click},
        {"optNameTags", optNameTags_Click},
        {"optNameDir", optNameDir_Click},
        {"optNameCustom", optNameCustom_Click},
    };
    for (const auto& [name, react] : optionReactions) {
        QObject::connect(window.control<QRadioButton>(name), &QRadioButton::toggled, &window,
                         [&window, react = react](bool selected) {
                             if (selected)
                                 react(window);
                         });
    }

    QObject::connect(window.tabControl(), &TabControl::tabChanged, &window,
                     [&window] { SSTab1_Click(window); });
}

} // namespace orvo
