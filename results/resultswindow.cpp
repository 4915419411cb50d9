// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/resultswindow.h"

#include "results/resultsmodel.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

#include <set>

namespace orvo {

namespace {

// The space, in pixels, kept between the main window's frame and the results window; each room in
// PlaceBeside starts this far off the frame.
constexpr int kGap = 8;
// The smallest the window is made to fit beside the main window rather than cover it.
constexpr QSize kSmallest(320, 240);

// Under a minute one decimal is kept, as 42.5 gives "42.5 s"; from a minute on the seconds are cut
// to whole ones and padded to two digits, so 125.7 gives "2 min 05 s".
QString SecondsText(double seconds) {
    return seconds < 60 ? QStringLiteral("%1 s").arg(seconds, 0, 'f', 1)
                        : QStringLiteral("%1 min %2 s")
                              .arg(int(seconds) / 60)
                              .arg(int(seconds) % 60, 2, 10, QChar(u'0'));
}

} // namespace

// Each room reaches from the frame's edge plus kGap to the screen's far edge and spans the whole
// screen the other way. Example: frame right edge 999, screen 0 to 1919 wide: the right room
// starts at 999 + 1 + 8 = 1008 and is 912 wide, so a 640 x 420 window fits unchanged.
QRect PlaceBeside(const QRect& mainFrame, const QRect& screen, const QSize& size) {
    // The room on each side of the main window, in the order tried.
    const QRect rooms[] = {
        QRect(QPoint(mainFrame.right() + 1 + kGap, screen.top()), screen.bottomRight()),
        QRect(screen.topLeft(), QPoint(mainFrame.left() - 1 - kGap, screen.bottom())),
        QRect(QPoint(screen.left(), mainFrame.bottom() + 1 + kGap), screen.bottomRight()),
        QRect(screen.topLeft(), QPoint(screen.right(), mainFrame.top() - 1 - kGap)),
    };
    for (const QRect& room : rooms) {
        // boundedTo shrinks width and height separately, so a 640-wide window in a 500-wide room
        // becomes 500 wide and keeps its height; a room is skipped only when shrinking goes below
        // kSmallest.
        const QSize fitted = size.boundedTo(room.size());
        if (fitted.width() < kSmallest.width() || fitted.height() < kSmallest.height())
            continue;
        // Level with the main window, or as close to it as the room allows.
        const int left = qBound(room.left(), mainFrame.left(), room.right() - fitted.width() + 1);
        const int top = qBound(room.top(), mainFrame.top(), room.bottom() - fitted.height() + 1);
        return {QPoint(left, top), fitted};
    }
    // No room is large enough here, so the requested size is kept whole and the window is set
    // flush with the screen's top and right edge, whether or not that covers the main window.
    return {QPoint(screen.right() - size.width() + 1, screen.top()), size};
}

// Every results window uses this one file, so the geometry written by the last window closed is
// the one the next window opens with.
QString ResultsWindow::SettingsPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Orvo frontend/Job results.ini");
}

// report_ reads job_.reportPath, which works only because job_ is declared before report_ and so
// is moved in first; reordering those fields would open the report from an empty path.
ResultsWindow::ResultsWindow(FinishedJob job, QWidget* mainWindow)
    : QWidget(nullptr, Qt::Window), job_(std::move(job)),
      report_(std::make_shared<const JobReport>(job_.reportPath)),
      openFolder_(
          [](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); }) {
    setWindowTitle(QStringLiteral("Job results"));
    // The window has no Qt parent and frees itself when closed, so a pointer kept to it is stale
    // after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    build();
    place(mainWindow);
}

ResultsWindow::~ResultsWindow() = default;

// The summary's run number; build offers "Undo this job" only when it is not 0.
qulonglong ResultsWindow::run() const {
    return report_->summary().run;
}

QString ResultsWindow::statusText() const {
    const ReportSummary& summary = report_->summary();
    QString text;
    // Missing returns at once, so a missing report gets no damaged-lines note; the other two
    // states go on to it.
    switch (report_->state()) {
    case JobReport::State::Missing:
        return QStringLiteral("The job left no report: it was stopped before its tool began, "
                              "or the report could not be written.");
    case JobReport::State::Unfinished:
        text = QStringLiteral("The job did not finish (it was stopped or killed); these are the "
                              "files it got to.");
        break;
    case JobReport::State::Whole:
        // A whole report shows the tool's own summary line followed by the time, as "...  (2 min
        // 05 s)".
        text = summary.line + QStringLiteral("  (%1)").arg(SecondsText(summary.seconds));
        break;
    }
    if (report_->damagedLines() > 0)
        text += QStringLiteral("\n%1 lines of the report could not be read.")
                    .arg(report_->damagedLines());
    return text;
}

void ResultsWindow::build() {
    status_ = new QLabel(statusText());
    status_->setWordWrap(true);
    QStringList usage;
    // Each usage error goes through the job's describeUsage where one is set, else the tool's
    // message is shown as it stands; the label is hidden when there are none.
    for (const UsageError& error : report_->usageErrors())
        usage.append(job_.describeUsage ? job_.describeUsage(job_.job, error) : error.message);
    usage_ = new QLabel(usage.join(u'\n'));
    usage_->setStyleSheet(QStringLiteral("color: #b00020"));
    usage_->setVisible(!usage.isEmpty());
    // The model shares the report through the shared pointer and is parented to the window, so it
    // is destroyed with it.
    model_ = new ResultsModel(report_, this);
    view_ = new QTableView;
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setWordWrap(false);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->horizontalHeader()->setStretchLastSection(true);
    view_->setColumnWidth(ResultsModel::FileColumn, 320);
    // The view shows the model directly, with no proxy, so a view row is a model row.
    connect(view_, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { openFolderOf(index.row()); });
    failuresOnly_ = new QCheckBox(QStringLiteral("Failures only"));
    // The window keeps no copy of the choice; the model holds the filter.
    connect(failuresOnly_, &QCheckBox::toggled, model_, &ResultsModel::setFailuresOnly);
    auto* copy = new QPushButton(QStringLiteral("Copy"));
    connect(copy, &QPushButton::clicked, this, &ResultsWindow::copyRows);
    apply_ = new QPushButton(QStringLiteral("Apply"));
    apply_->setToolTip(QStringLiteral("Run the same job again without test mode"));
    // Apply is offered only for a report that finished whole and ran in test mode.
    apply_->setVisible(report_->state() == JobReport::State::Whole && report_->summary().test);
    connect(apply_, &QPushButton::clicked, this, [this] { emit applyRequested(job_); });
    undo_ = new QPushButton(QStringLiteral("Undo this job"));
    // Undo needs all three: a journal (canUndo), a run number other than 0 and a run that was not
    // a test; the report's state is not checked.
    undo_->setVisible(job_.canUndo && report_->summary().run != 0 && !report_->summary().test);
    connect(undo_, &QPushButton::clicked, this, [this] { emit undoRequested(job_); });
    auto* close = new QPushButton(QStringLiteral("Close"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    // The filter and Copy sit left of the stretch, the job buttons and Close right of it.
    for (QWidget* w : std::initializer_list<QWidget*>{failuresOnly_, copy})
        buttons->addWidget(w);
    buttons->addStretch();
    for (QWidget* w : std::initializer_list<QWidget*>{apply_, undo_, close})
        buttons->addWidget(w);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(status_);
    layout->addWidget(usage_);
    // Only the table takes extra height as the window grows.
    layout->addWidget(view_, 1);
    layout->addLayout(buttons);
}

// Its own size and place where it was closed last, else beside the main window.
void ResultsWindow::place(QWidget* mainWindow) {
    // A saved geometry wins outright, also over the main window's place; only without one, or when
    // Qt cannot restore it, is the window sized 640 x 420 and placed beside.
    const QSettings settings(SettingsPath(), QSettings::IniFormat);
    if (restoreGeometry(settings.value(QStringLiteral("geometry")).toByteArray()))
        return;
    resize(640, 420);
    if (!mainWindow)
        return;
    const QScreen* screen = mainWindow->screen();
    // When the main window has no screen, PlaceBeside works within a fixed 1920 x 1080 area at the
    // origin.
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    setGeometry(PlaceBeside(mainWindow->frameGeometry(), available, size()));
}

// Every close writes the geometry, before the base class accepts the event and WA_DeleteOnClose
// deletes the window.
void ResultsWindow::closeEvent(QCloseEvent* event) {
    QSettings settings(SettingsPath(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    QWidget::closeEvent(event);
}

// The chosen rows, in the order shown, or every row when none is chosen.
void ResultsWindow::copyRows() {
    // The set sorts the rows, so they are copied top to bottom whatever order they were chosen in.
    std::set<int> rows;
    for (const QModelIndex& index : view_->selectionModel()->selectedRows())
        rows.insert(index.row());
    QStringList lines;
    if (rows.empty()) {
        for (int row = 0; row < model_->rowCount(); ++row)
            lines.append(model_->rowText(row));
    } else {
        for (const int row : rows)
            lines.append(model_->rowText(row));
    }
    // Every line, the last included, ends with a newline; with no rows at all the clipboard gets a
    // single newline.
    QApplication::clipboard()->setText(lines.join(u'\n') + u'\n');
}

void ResultsWindow::openFolderOf(int row) {
    const ReportRow r = model_->reportRow(row);
    // A row with a new name opens the folder of that name, else the file's own; a row with neither
    // opens nothing.
    const QString file = r.to.isEmpty() ? r.file : r.to;
    if (!file.isEmpty())
        openFolder_(QFileInfo(file).absolutePath());
}

} // namespace orvo
