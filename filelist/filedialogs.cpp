// SPDX-License-Identifier: GPL-3.0-or-later
#include "filelist/filedialogs.h"

#include "filelist/filelistview.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace orvo {

namespace {

FileDialogRunner& Runner() {
    static FileDialogRunner runner;
    return runner;
}

int RunDialog(QFileDialog& dialog) {
    return Runner() ? Runner()(dialog) : dialog.exec();
}

// The filter chosen in the last confirmed open-file dialog of this run.
QString& LastNameFilter() {
    static QString filter;
    return filter;
}

// Moves a window to the middle of the primary screen when it is first shown (rather than over
// its owner), then lets go of it.
class CenterOnScreenHook final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto* window = static_cast<QWidget*>(watched);
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->geometry();
            const QSize size = window->frameGeometry().size();
            // Halves round to the even neighbour, as the default rounding mode does.
            const int x = static_cast<int>(std::nearbyint(area.width() / 2.0 - size.width() / 2.0));
            const int y =
                static_cast<int>(std::nearbyint(area.height() / 2.0 - size.height() / 2.0));
            window->move(area.topLeft() + QPoint(x, y));
        }
        watched->removeEventFilter(this);
        return false;
    }
};

// Qt's own dialog on every platform: it honours the centring and keeps a multiple choice inside
// one folder, which the rows' tags rely on.
void PrepareDialog(QFileDialog& dialog) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
}

// The chosen paths, absolute and with the platform's separators, in the dialog's order.
QStringList ChosenPaths(const QFileDialog& dialog) {
    const QDir folder = dialog.directory();
    QStringList paths;
    for (const QString& path : dialog.selectedFiles())
        paths.append(QDir::toNativeSeparators(folder.absoluteFilePath(path)));
    return paths;
}

// The chosen filter in full: a dialog that hides the patterns may answer with the description
// alone.
QString ChosenNameFilter(const QFileDialog& dialog, const QList<FileFilter>& filters) {
    const QString chosen = dialog.selectedNameFilter();
    for (const FileFilter& filter : filters) {
        if (chosen == filter.description || chosen == QtNameFilter(filter))
            return QtNameFilter(filter);
    }
    return chosen;
}

} // namespace

FileDialogRunner SetFileDialogRunner(FileDialogRunner runner) {
    FileDialogRunner previous = std::move(Runner());
    Runner() = std::move(runner);
    return previous;
}

OpenFileResult ShowOpenFileDialog(QWidget* owner, const QList<FileFilter>& filters) {
    QFileDialog dialog(owner, QStringLiteral("Open"));
    PrepareDialog(dialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // A link is listed as itself, and the filter list shows the descriptions as they stand.
    dialog.setOption(QFileDialog::DontResolveSymlinks);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    QStringList nameFilters;
    for (const FileFilter& filter : filters)
        nameFilters.append(QtNameFilter(filter));
    dialog.setNameFilters(nameFilters);
    if (nameFilters.contains(LastNameFilter()))
        dialog.selectNameFilter(LastNameFilter());
    dialog.installEventFilter(new CenterOnScreenHook(&dialog));

    if (RunDialog(dialog) != QDialog::Accepted)
        return {};
    const OpenFileResult result = OpenFileResultFromPaths(ChosenPaths(dialog));
    if (!result.Cancelled) {
        LastNameFilter() = ChosenNameFilter(dialog, filters);
        QDir::setCurrent(result.Folder);
    }
    return result;
}

QString BrowseForFolder(QWidget* parent, const QString& title) {
    QFileDialog dialog(parent, title);
    PrepareDialog(dialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (RunDialog(dialog) != QDialog::Accepted)
        return {};
    const QStringList paths = ChosenPaths(dialog);
    return paths.isEmpty() ? QString() : paths.first();
}

void AddFilesFromDialog(FileListView& list, QWidget* owner) {
    const OpenFileResult result = ShowOpenFileDialog(owner, AddFilesFilters());
    list.addFiles(RowsFromChosenFiles(result));
    // The added rows leave no row marked because of the addition.
    const QModelIndex current = list.currentIndex();
    if (current.isValid())
        list.selectionModel()->select(current,
                                      QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

} // namespace orvo
