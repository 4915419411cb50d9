// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/jobreport.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;

namespace orvo {

class ResultsModel;

// A job the window started, as the results window needs to know it.
struct FinishedJob {
    QString job;        // "tag", "rename", "playlist" or "undo"
    QString reportPath; // the report its tool wrote
    // A usage error in the window's words; the tool's message where this is not set.
    std::function<QString(const QString& job, const UsageError& error)> describeUsage;
    // Whether "Undo this job" is offered for a job whose tool kept a journal to undo it by.
    bool canUndo = false;
};

// Where a window of `size` goes beside the main window's frame without covering it: to its right
// where the screen has room, else to its left, else below it, else above it, made smaller to fit
// the room where it must (down to 320 x 240); else at the screen's right edge.
QRect PlaceBeside(const QRect& mainFrame, const QRect& screen, const QSize& size);

// "Job results": a separate, non-modal window with one row per file of a finished job, failures
// first, the summary line and the job's time; "Failures only" filters, "Copy" copies the chosen
// rows (or all), a double click opens the file's folder. A job run in test mode offers "Apply",
// every job "Undo this job"; the window only asks for them (applyRequested, undoRequested). It
// remembers its size and place in a file of its own in the user's config folder.
class ResultsWindow final : public QWidget {
    Q_OBJECT
public:
    explicit ResultsWindow(FinishedJob job, QWidget* mainWindow = nullptr);
    ~ResultsWindow() override;

    const FinishedJob& job() const { return job_; }
    ResultsModel* model() const { return model_; }
    QTableView* view() const { return view_; }
    // The text above the rows: the summary, or what became of a job without one.
    QString statusText() const;
    // The number of the tool's run that undoes the job; 0 where it kept none.
    qulonglong run() const;
    // How a folder is opened; the desktop's file manager unless a test says otherwise.
    void setFolderOpener(std::function<void(const QString&)> opener) { openFolder_ = opener; }
    // The file the window keeps its size and place in.
    static QString SettingsPath();

signals:
    void applyRequested(const FinishedJob& job);
    void undoRequested(const FinishedJob& job);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void place(QWidget* mainWindow);
    void copyRows();
    void openFolderOf(int row);

    FinishedJob job_;
    std::shared_ptr<const JobReport> report_;
    ResultsModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* usage_ = nullptr;
    QCheckBox* failuresOnly_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* undo_ = nullptr;
    std::function<void(const QString&)> openFolder_;
};

} // namespace orvo
