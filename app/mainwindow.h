// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/controltable.h"
#include "jobs/jobframe.h"

#include <QHash>
#include <QUrl>
#include <QWidget>

#include <functional>

namespace orvo {

class JobResults;

class FileListView;
class Launcher;
class TabControl;

// The main window frmMain: every control of the control tables, made in a loop and reachable by
// its name, the resize layout, "On Top", and the Go, View, Help, About and "Clear all fields"
// buttons. The option interlocks and the tab switch live in interlocks.cpp, the input area in
// inputarea.cpp, the load and unload in startup.cpp.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    enum class MessageKind {
        Notice,  // one of the program's own notices, shown as a plain box
        Failure, // a job file that could not be written, a script that could not be started,
                 // files that could not be added to the list
    };
    using MessageFunction = std::function<void(const QString& text, MessageKind kind)>;
    using LinkOpener = std::function<void(const QUrl& target)>;

    struct WindowControl {
        const ControlRow* row;
        QWidget* widget;
    };

    // The launcher starts the job scripts; it must outlive the window.
    explicit MainWindow(Launcher& launcher, QWidget* parent = nullptr);

    // Every control in the window's collection order (FormControls()).
    const QList<WindowControl>& controls() const { return controls_; }
    // The control of the name. A name the window lacks, or a control of another class than the
    // one asked for, stops the program with the name: a mistyped name is a fault to be seen at
    // once, not a rule that quietly never runs.
    QWidget* control(const QString& name) const;
    template <class T> T* control(const QString& name) const {
        T* widget = qobject_cast<T*>(control(name));
        if (!widget)
            StopForControlClass(name, T::staticMetaObject.className());
        return widget;
    }
    FileListView* fileList() const;
    TabControl* tabControl() const;
    // The "Job results" windows of the jobs Go starts.
    JobResults* jobResults() const { return jobResults_; }
    // A check box that is checked (not grayed); an option button that is selected.
    bool isChecked(const char* name) const;
    bool isSelected(const char* name) const;

    // What a job reads of the window: every value control, the file list rows, the current tab.
    JobInput jobInput() const;

    // Replace how messages are shown (a modal box with the title "Orvo frontend") and how the
    // About window opens its links (through the desktop); tests capture both.
    void setMessageFunction(MessageFunction show) { showMessage_ = std::move(show); }
    // Replace how the window asks before it undoes the last job (a question box); tests answer.
    using ConfirmFunction = std::function<bool(const QString& question)>;
    void setConfirmFunction(ConfirmFunction confirm) { confirm_ = std::move(confirm); }
    void setLinkOpener(LinkOpener open) { openLink_ = std::move(open); }

    // Brings the input area into line with the chosen input mode: the file list or the directory
    // frame, and the list's buttons enabled only for files. The window calls it when it is made,
    // and start-up again once the option buttons hold their restored values.
    void ApplyInputMode();

    // Files and folders named on the command line: into the file list as a drop puts them, paths
    // the job files cannot carry refused with the drop's message. Files mode is chosen, so that
    // the list they went into is the one shown.
    void AddCommandLinePaths(const QStringList& paths);

    // The load handling (startup.cpp), run while the window is still hidden: the preset lists,
    // the obsolete genre file notice, the settings, "On Top", the defaults that the settings left
    // open, the input area, the enabled and hidden states, the "Tag" tab. From then on the window
    // saves its settings and preset lists once when it closes by any means; a window that was
    // never loaded saves nothing.
    void Form_Load();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    [[noreturn]] static void StopForControlClass(const QString& name, const char* className);
    void CreateControls();
    QWidget* CreateControl(const ControlRow& row);
    QWidget* ContainerOf(const ControlRow& row) const;
    void ConnectCommands();
    void ConnectInputArea();
    void SetControlText(const QString& name, const QString& text);

    // The window's own events.
    void Form_Unload();
    void Form_Resize();
    void cmdGo_Click();
    void cmdView_Click();
    void cmdHelp_Click();
    void cmdAbout_Click();
    void chkOntop_Click();
    void cmdClearAll_Click();
    bool RunJob(const JobPlan& plan);
    void ApplyJob(const JobInput& input);
    void UndoJob(qulonglong run);
    void UndoLastJob();

    // The input area: the file list's buttons and hints, the input mode, the folder browsers.
    void cmdAdd_Click();
    void cmdRmv_Click();
    void cmdClear_Click();
    void FileButton_MouseMove(QWidget* button);
    void lvMp3_PathsRefused(const QStringList& paths);
    void optFiles_Click();
    void optDir_Click();
    void cmdBrowseInput_Click();
    void cmdBrowse_Click();

    Launcher& launcher_;
    JobResults* jobResults_;
    QList<WindowControl> controls_;
    QHash<QString, QWidget*> byName_;
    MessageFunction showMessage_;
    ConfirmFunction confirm_;
    LinkOpener openLink_;
    bool loaded_ = false;
    bool unloaded_ = false;
};

} // namespace orvo
