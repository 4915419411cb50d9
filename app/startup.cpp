// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's load and unload handling: the preset lists and the settings come in while the
// window is still hidden, then the defaults that the settings left open and the enabled and
// visible states follow; closing the window by any means saves the settings and the preset lists
// once.

#include "app/mainwindow.h"

#include "app/formsettings.h"
#include "app/tabcontrol.h"
#include "app/windowplacement.h"
#include "presets/presetcombos.h"
#include "presets/presetlists.h"
#include "settings/formstate.h"
#include "settings/settingslocation.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QRadioButton>

namespace orvo {

namespace {

// Set as the program's own change, so that the control's reaction runs as for a click.
void Select(const MainWindow& window, const char* name) {
    window.control<QRadioButton>(name)->setChecked(true);
}

void Disable(const MainWindow& window, std::initializer_list<const char*> names) {
    for (const char* name : names)
        window.control(name)->setEnabled(false);
}

// A default for every choice that the settings left open (a missing option key clears its
// button, so a first start lands here for every group).
void ApplyDefaults(const MainWindow& window) {
    if (!window.isSelected("optName"))
        Select(window, "optTag");
    if (!window.isSelected("optDir"))
        Select(window, "optFiles");
    auto* method = window.control<QComboBox>("cmbMethod");
    if (method->currentText().isEmpty())
        method->setEditText(QStringLiteral("tracknumber"));
    if (!window.isChecked("chkCustomRename"))
        window.control<QCheckBox>("chkAutoRename")->setCheckState(Qt::Checked);
    if (!window.isSelected("optNameTags") && !window.isSelected("optNameDir") &&
        !window.isSelected("optNameCustom"))
        Select(window, "optNameTags");
    if (!window.isSelected("optOneplaylist") && !window.isSelected("optPlaylists"))
        Select(window, "optPlaylist");
}

// Only disables where the restored values ask for it: what the reactions during the restore
// have disabled stays so. The secondary sort box alone is set both ways.
void ApplyEnabledStates(const MainWindow& window) {
    if (!window.isChecked("chkCustom"))
        Disable(window, {"cmbPreset", "cmdAddPreset", "cmdRmvPreset"});
    window.control("cmbMethod2")->setEnabled(window.isChecked("chkSecond"));
    if (window.isSelected("optTag"))
        Disable(window, {"Label4", "chkAutoRename", "chkCustomRename", "cmbOld", "cmdAddPresetOld",
                         "cmdRmvPresetOld"});
}

// Controls of the "Rename" and "Playlist" tabs that the tab switch shows with their tab.
void HideOtherTabsControls(const MainWindow& window) {
    for (const char* name :
         {"cmdBrowse", "cmdAddPresetOtherRename", "cmdRmvPresetOtherRename", "cmdAddPresetOtherPl",
          "cmdRmvPresetOtherPl", "cmdAddPresetOld", "cmdRmvPresetOld", "cmdAddPresetNew",
          "cmdRmvPresetNew", "chkAutoRename", "chkCustomRename"})
        window.control(name)->hide();
}

} // namespace

void MainWindow::Form_Load() {
    const QString folder = SettingsFolder();
    LoadPresetLists(folder, this, ShippedPresetFolder());
    if (ObsoleteGenresFilePresent(folder))
        showMessage_(QString::fromLatin1(kObsoleteGenresNotice), MessageKind::Notice);
    WidgetForm form = MainWindowForm(*this);
    LoadFormState(form, QString(), false);
    SetAlwaysOnTop(this, isChecked("chkOntop") ? 1 : 0);
    ApplyDefaults(*this);
    ApplyInputMode();
    ApplyEnabledStates(*this);
    HideOtherTabsControls(*this);
    tabControl()->setCurrentTab(0);

    // A quit of the application that bypasses the close, and the end of the session, unload
    // the window as its close does.
    loaded_ = true;
    connect(qApp, &QCoreApplication::aboutToQuit, this, &MainWindow::Form_Unload);
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this] { close(); });
}

void MainWindow::closeEvent(QCloseEvent* event) {
    Form_Unload();
    event->accept(); // the close is never refused
}

// Each file is replaced whole or not at all, so a save that fails keeps the last good files.
// Nothing is shown to the user: the window is going away.
void MainWindow::Form_Unload() {
    if (!loaded_ || unloaded_)
        return;
    unloaded_ = true;
    WidgetForm form = MainWindowForm(*this);
    SaveFormState(form, QString(), true);
    QStringList errors;
    if (!SavePresetLists(SettingsFolder(), this, &errors))
        qWarning("Preset lists not saved:\n%s", qPrintable(errors.join(u'\n')));
}

} // namespace orvo
