// SPDX-License-Identifier: GPL-3.0-or-later
// The input area of the main window: the file list with its "Add Files", "Remove" and "Clear"
// buttons and their hints, the switch between files mode and directory mode, and the two folder
// browsers. The list itself (rows, the Delete key, drops) lives in the file list view; the
// handlers here only hand the window's choices to it.

#include "app/mainwindow.h"

#include "filelist/filedialogs.h"
#include "filelist/filelistview.h"
#include "filelist/paths.h"

#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>

namespace orvo {

namespace {

constexpr const char* kFileButtons[] = {"cmdAdd", "cmdRmv", "cmdClear"};

// Reports every mouse movement over the widgets it watches, also over disabled ones, so that a
// hint can be set anew before the tooltip is asked for.
class MouseMoveWatcher final : public QObject {
public:
    MouseMoveWatcher(std::function<void(QWidget*)> onMove, QObject* parent)
        : QObject(parent), onMove_(std::move(onMove)) {}

    void watch(QWidget* widget) {
        widget->setMouseTracking(true); // movements without a pressed button arrive too
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseMove && watched->isWidgetType())
            onMove_(static_cast<QWidget*>(watched));
        return false;
    }

private:
    std::function<void(QWidget*)> onMove_;
};

// The directory frame (with the About button) takes the list's place in directory mode, and the
// list's buttons are usable only in files mode. The rows stay as they are.
void ShowInputArea(MainWindow& window, bool directoryMode) {
    window.control("Frame2")->setVisible(directoryMode);
    window.control("lvMp3")->setVisible(!directoryMode);
    for (const char* name : kFileButtons)
        window.control(QString::fromLatin1(name))->setEnabled(!directoryMode);
}

} // namespace

void MainWindow::ConnectInputArea() {
    connect(control<QPushButton>("cmdAdd"), &QPushButton::clicked, this, &MainWindow::cmdAdd_Click);
    connect(control<QPushButton>("cmdRmv"), &QPushButton::clicked, this, &MainWindow::cmdRmv_Click);
    connect(control<QPushButton>("cmdClear"), &QPushButton::clicked, this,
            &MainWindow::cmdClear_Click);
    auto* watcher =
        new MouseMoveWatcher([this](QWidget* button) { FileButton_MouseMove(button); }, this);
    for (const char* name : kFileButtons)
        watcher->watch(control(QString::fromLatin1(name)));
    connect(fileList(), &FileListView::pathsRefused, this, &MainWindow::lvMp3_PathsRefused);

    // The list's Remove, Clear and Delete key do nothing while "Directory" is chosen; the list
    // follows that button both ways, whoever changes it.
    connect(control<QRadioButton>("optDir"), &QRadioButton::toggled, fileList(),
            &FileListView::setDirectoryMode);
    connect(control<QRadioButton>("optFiles"), &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            optFiles_Click();
    });
    connect(control<QRadioButton>("optDir"), &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            optDir_Click();
    });

    connect(control<QPushButton>("cmdBrowseInput"), &QPushButton::clicked, this,
            &MainWindow::cmdBrowseInput_Click);
    connect(control<QPushButton>("cmdBrowse"), &QPushButton::clicked, this,
            &MainWindow::cmdBrowse_Click);
}

void MainWindow::ApplyInputMode() {
    const bool directoryMode = isSelected("optDir");
    fileList()->setDirectoryMode(directoryMode);
    ShowInputArea(*this, directoryMode);
}

void MainWindow::AddCommandLinePaths(const QStringList& paths) {
    if (paths.isEmpty())
        return;
    control<QRadioButton>("optFiles")->setChecked(true);
    fileList()->addFiles(RowsFromDroppedPaths(paths));
}

void MainWindow::cmdAdd_Click() {
    AddFilesFromDialog(*fileList(), this);
}

void MainWindow::cmdRmv_Click() {
    fileList()->removeSelected();
}

void MainWindow::cmdClear_Click() {
    fileList()->clearItems();
}

// The buttons carry no hint of their own; it is set on each movement, so that it follows the
// input mode.
void MainWindow::FileButton_MouseMove(QWidget* button) {
    button->setToolTip(FileButtonHint(button->objectName(), isSelected("optDir")));
}

void MainWindow::lvMp3_PathsRefused(const QStringList& paths) {
    showMessage_(RefusedPathsMessage(paths), MessageKind::Failure);
}

void MainWindow::optFiles_Click() {
    ShowInputArea(*this, false);
}

void MainWindow::optDir_Click() {
    ShowInputArea(*this, true);
}

// Cancelling a browser leaves the text box alone: it may hold a path the user typed.

void MainWindow::cmdBrowseInput_Click() {
    const QString folder = BrowseForFolder(this, QStringLiteral("Select a directory"));
    if (!folder.isEmpty())
        control<QLineEdit>("txtPathInput")->setText(folder);
}

void MainWindow::cmdBrowse_Click() {
    const QString folder = BrowseForFolder(this, QStringLiteral("Select a playlist directory"));
    if (!folder.isEmpty())
        control<QLineEdit>("txtPath")->setText(folder);
}

} // namespace orvo
