// SPDX-License-Identifier: GPL-3.0-or-later
#include "filelist/filedialogs.h"
#include "filelist/filelistview.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

using namespace orvo;

namespace {

// On failure, QVERIFY2 records the path and returns from this helper only; the calling test goes
// on.
void Touch(const QString& path) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
}

QStringList Texts(const FileListView& list) {
    QStringList texts;
    for (const FileListItem& row : list.items())
        texts.append(row.text);
    return texts;
}

// Sorted because selectedRows reports rows in the order of the selection ranges, not by row
// number.
QList<int> SelectedRows(const FileListView& list) {
    QList<int> rows;
    for (const QModelIndex& index : list.selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Names are 1-based, so row r holds "r+1.mp3". For example, Fill(list, 3) gives 1.mp3, 2.mp3 and
// 3.mp3.
void Fill(FileListView& list, int count) {
    QList<FileListItem> rows;
    for (int i = 1; i <= count; ++i)
        rows.append({"/music/", QString("%1.mp3").arg(i)});
    list.appendItems(rows);
}

// The list acts on key releases, so tests send releases directly, with autoRepeat marking the
// repeat of a held key.
void ReleaseKey(QWidget* widget, Qt::Key key, bool autoRepeat = false) {
    QKeyEvent event(QEvent::KeyRelease, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(widget, &event);
}

// Sends a drag that enters the list and drops there; returns whether the drop was taken.
bool Drop(FileListView& list, QMimeData* data, Qt::DropActions actions = Qt::CopyAction) {
    // Enter and drop use the same point. The result is whether the view accepted the drop event.
    const QPoint at(10, 10);
    QDragEnterEvent enter(at, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &enter);
    QDropEvent drop(at, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &drop);
    return drop.isAccepted();
}

// The caller owns the returned object; tests hold it in a unique_ptr.
QMimeData* Urls(const QStringList& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data->setUrls(urls);
    return data;
}

// Stands in for the user of the file dialogs for as long as it lives.
class StandIn {
public:
    // Installs the runner and keeps the one it replaces; the destructor puts that one back, so
    // only dialogs opened within its scope are answered by it.
    explicit StandIn(FileDialogRunner runner) : previous_(SetFileDialogRunner(std::move(runner))) {}
    ~StandIn() { SetFileDialogRunner(previous_); }

private:
    FileDialogRunner previous_;
};

// The runner never shows the dialog. It points it at the folder, types into the name field and
// reports Accepted. The typed text may hold several quoted names.
FileDialogRunner Choose(const QString& folder, const QString& typed) {
    return [folder, typed](QFileDialog& dialog) {
        dialog.setDirectory(folder);
        dialog.selectFile(typed);
        return int(QDialog::Accepted);
    };
}

int Cancel(QFileDialog&) {
    return QDialog::Rejected;
}

} // namespace

class TestFileListView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void remove_data();
    void remove();
    void deleteKey();
    void directoryModeLeavesRows();
    void columnFollowsScrollBar();
    void dropFilesAndFolders();
    void dropWithoutLocalPaths();
    void dropRefusesUncarriablePaths();
    void addFilesKeepsOrder();
    void openDialogSetUp();
    void openDialogKeepsLastFilter();
    void openDialogCancel();
    void browseForFolder();
    void buttonHints();

private:
    // Recreated in init for each test function, so every test starts with an empty folder.
    std::unique_ptr<QTemporaryDir> tmp_;
    // Always ends with '/', matching the folder part of the rows that drops and dialogs add.
    QString root_;
    // Saved in init so cleanup can undo any change to the current folder.
    QString startFolder_;
    std::unique_ptr<FileListView> list_;
};

void TestFileListView::initTestCase() {
    // Test mode sends standard locations to separate test folders, so runs neither read nor change
    // the user's saved dialog state.
    QStandardPaths::setTestModeEnabled(true); // the file dialog keeps its state in the settings
}

void TestFileListView::init() {
    tmp_ = std::make_unique<QTemporaryDir>();
    QVERIFY(tmp_->isValid());
    root_ = tmp_->path() + '/';
    startFolder_ = QDir::currentPath();
    list_ = std::make_unique<FileListView>();
    list_->resize(240, 160);
    list_->show();
    // Waiting for the window to be exposed makes viewport sizes and scroll bars real before any
    // test measures them.
    QVERIFY(QTest::qWaitForWindowExposed(list_.get()));
}

void TestFileListView::cleanup() {
    list_.reset();
    // Restored after the list is destroyed, so the next test starts from the same folder.
    QDir::setCurrent(startFolder_); // a confirmed open-file dialog moves the current folder
}

// Each row names how many rows are filled, which are selected, the current row, the texts that
// must remain, and the selected rows expected afterwards.
void TestFileListView::remove_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("current");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QList<int>>("selectedAfter");
    QTest::newRow("none selected marks the current row")
        << 5 << QList<int>{} << 2 << QStringList{"1.mp3", "2.mp3", "3.mp3", "4.mp3", "5.mp3"}
        << QList<int>{2};
    QTest::newRow("all selected") << 5 << QList<int>{0, 1, 2, 3, 4} << 4 << QStringList{}
                                  << QList<int>{};
    // Rows 1 and 3 go, and so does the current row 3. The row just above it, old row 2 ("3.mp3"),
    // is now row 1 and becomes selected.
    QTest::newRow("rows 2 and 4, current goes up")
        << 5 << QList<int>{1, 3} << 3 << QStringList{"1.mp3", "3.mp3", "5.mp3"} << QList<int>{1};
    // The removed current row has no row above it, so old row 1 ("2.mp3") takes its place at row
    // 0.
    QTest::newRow("first row, current goes down")
        << 3 << QList<int>{0} << 0 << QStringList{"2.mp3", "3.mp3"} << QList<int>{0};
    // More separate rows than are removed one by one: the same rows go, the same rule holds.
    QList<int> even;
    QStringList odd;
    // The even rows 0 to 38 are removed, and odd row r+1 holds "r+2.mp3", leaving "2.mp3" to
    // "40.mp3". Current row 10 goes; row 9 has the five removed rows 0, 2, 4, 6 and 8 above it, so
    // it becomes row 4.
    for (int row = 0; row < 40; row += 2) {
        even.append(row);
        odd.append(QString("%1.mp3").arg(row + 2));
    }
    QTest::newRow("every other of 40") << 40 << even << 10 << odd << QList<int>{4};
}

void TestFileListView::remove() {
    QFETCH(int, count);
    QFETCH(QList<int>, selected);
    QFETCH(int, current);
    QFETCH(QStringList, left);
    QFETCH(QList<int>, selectedAfter);
    Fill(*list_, count);
    // NoUpdate moves the current index without selecting it, so only the rows in "selected" are
    // selected.
    list_->selectionModel()->setCurrentIndex(list_->rows()->index(current),
                                             QItemSelectionModel::NoUpdate);
    for (int row : selected)
        list_->selectionModel()->select(list_->rows()->index(row),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list_->removeSelected();
    QCOMPARE(Texts(*list_), left);
    QCOMPARE(SelectedRows(*list_), selectedAfter);
    // The one row left selected must also be the current row, and with no rows left there is no
    // current row.
    QCOMPARE(list_->currentIndex().row(), selectedAfter.isEmpty() ? -1 : selectedAfter.first());
}

void TestFileListView::deleteKey() {
    Fill(*list_, 5);
    // The existing comment counts rows from 1: this is row index 1, text "2.mp3".
    list_->setCurrentIndex(list_->rows()->index(1)); // selects row 2
    QTest::keyPress(list_.get(), Qt::Key_Delete);
    QCOMPARE(list_->items().size(), 5); // a press alone does nothing
    ReleaseKey(list_.get(), Qt::Key_Delete, true);
    QCOMPARE(list_->items().size(), 5); // nor does the repeat of a held key
    ReleaseKey(list_.get(), Qt::Key_Delete);
    QCOMPARE(Texts(*list_), (QStringList{"1.mp3", "3.mp3", "4.mp3", "5.mp3"}));
    QCOMPARE(SelectedRows(*list_).size(), 1);
    // The row chosen after the last removal ("3.mp3") is the one removed here, leaving three rows.
    ReleaseKey(list_.get(), Qt::Key_Delete); // removes the row that became selected
    QCOMPARE(list_->items().size(), 3);
    // A release of any other key leaves the rows alone.
    ReleaseKey(list_.get(), Qt::Key_A);
    QCOMPARE(list_->items().size(), 3);
}

// In directory mode, removeSelected, a Delete release and clearItems all leave the rows. After the
// mode is turned off, clearItems empties the list.
void TestFileListView::directoryModeLeavesRows() {
    Fill(*list_, 3);
    list_->selectAll();
    list_->setDirectoryMode(true);
    list_->removeSelected();
    ReleaseKey(list_.get(), Qt::Key_Delete);
    list_->clearItems();
    QCOMPARE(list_->items().size(), 3);
    list_->setDirectoryMode(false);
    list_->clearItems();
    QVERIFY(list_->items().isEmpty());
}

void TestFileListView::columnFollowsScrollBar() {
    // Rows that bring a scroll bar leave the column filling the narrower list, with no
    // horizontal scroll bar; removing them gives the width back.
    Fill(*list_, 100);
    // QTRY is used because the scroll bar and column width are updated after a deferred layout,
    // not within appendItems.
    QTRY_VERIFY(list_->verticalScrollBar()->isVisible());
    QCOMPARE(list_->columnWidth(0), list_->viewport()->width());
    QVERIFY(!list_->horizontalScrollBar()->isVisible());
    list_->selectAll();
    list_->removeSelected();
    QTRY_VERIFY(!list_->verticalScrollBar()->isVisible());
    QCOMPARE(list_->columnWidth(0), list_->viewport()->width());

    // A width the user chose is left alone.
    list_->setColumnWidth(0, 50);
    Fill(*list_, 100);
    QTRY_VERIFY(list_->verticalScrollBar()->isVisible());
    // Set again after the scroll bar appears, so the test checks that the later resize leaves a
    // chosen width alone.
    list_->setColumnWidth(0, 50);
    list_->resize(300, 160);
    // Waits until the viewport has taken the new width, with the vertical scroll bar still shown.
    QTRY_COMPARE(list_->viewport()->width(), 300 - 2 - list_->verticalScrollBar()->width());
    QCOMPARE(list_->columnWidth(0), 50);
}

void TestFileListView::dropFilesAndFolders() {
    // A folder named like an audio file. It is left out of the expected rows, as are c.txt and
    // track.mp+.
    QVERIFY(QDir(root_).mkpath("Album/X.MP3"));
    for (const char* name :
         {"b.ogg", "a.mp3", "Album/b.Ogg", "Album/A.MP3", "Album/c.txt", "Album/track.mp+"})
        Touch(root_ + name);
    Fill(*list_, 1);
    std::unique_ptr<QMimeData> data(
        Urls({root_ + "b.ogg", root_ + "Album", root_ + "a.mp3", root_ + "a.mp3"}));
    QVERIFY(Drop(*list_, data.get()));
    const QString album = root_ + "Album/";
    // New rows follow the existing one in drop order. The folder is replaced in place by its audio
    // files, and the repeated a.mp3 is kept twice.
    QCOMPARE(list_->items(), (QList<FileListItem>{{"/music/", "1.mp3"},
                                                  {root_, "b.ogg"},
                                                  {album, "A.MP3"},
                                                  {album, "b.Ogg"},
                                                  {root_, "a.mp3"},
                                                  {root_, "a.mp3"}}));
}

void TestFileListView::dropWithoutLocalPaths() {
    Fill(*list_, 1);
    auto text = std::make_unique<QMimeData>();
    text->setText("/music/song.mp3");
    // Plain text is refused even when it reads like a path, and so is a URL that is not a local
    // file.
    QVERIFY(!Drop(*list_, text.get()));
    auto remote = std::make_unique<QMimeData>();
    remote->setUrls({QUrl("https://example.org/song.mp3")});
    QVERIFY(!Drop(*list_, remote.get()));
    // A drag that offers only to move is refused, so that no file manager moves the files.
    Touch(root_ + "a.mp3");
    std::unique_ptr<QMimeData> moved(Urls({root_ + "a.mp3"}));
    QVERIFY(!Drop(*list_, moved.get(), Qt::MoveAction));
    QCOMPARE(list_->items().size(), 1);
    std::unique_ptr<QMimeData> copied(Urls({root_ + "a.mp3"}));
    // Offering copy alongside move is enough for the drop to be taken.
    QVERIFY(Drop(*list_, copied.get(), Qt::CopyAction | Qt::MoveAction));
    QCOMPARE(list_->items().size(), 2);
}

void TestFileListView::dropRefusesUncarriablePaths() {
    QVERIFY(QDir(root_).mkdir("in"));
    for (const char* name : {"in/a.mp3", "in/say \"hi\".mp3", "in/b.mp3"})
        Touch(root_ + name);
    QSignalSpy refused(list_.get(), &FileListView::pathsRefused);
    // The folder's contents are scanned, so a name inside it can be refused as well as a dropped
    // path.
    std::unique_ptr<QMimeData> data(Urls({root_ + "in", root_ + "line\nbreak.mp3"}));
    // The drop is still accepted, and the paths that can be carried are added.
    QVERIFY(Drop(*list_, data.get()));
    QCOMPARE(Texts(*list_), (QStringList{"a.mp3", "b.mp3"}));
    QCOMPARE(refused.size(), 1);
    // Both refused paths arrive in one emission, as the signal's first argument: first the one
    // found in the folder, then the dropped one.
    QCOMPARE(refused.first().first().toStringList(),
             (QStringList{root_ + "in/say \"hi\".mp3", root_ + "line\nbreak.mp3"}));

    std::unique_ptr<QMimeData> fine(Urls({root_ + "in/a.mp3"}));
    QVERIFY(Drop(*list_, fine.get()));
    QCOMPARE(refused.size(), 1); // nothing refused, no signal
}

void TestFileListView::addFilesKeepsOrder() {
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
        Touch(root_ + name);
    // The link is kept under its own name in the expected rows, not replaced by the file it points
    // to.
    QVERIFY(QFile::link(root_ + "a.mp3", root_ + "link.mp3"));
    Fill(*list_, 1);
    list_->setCurrentIndex(list_->rows()->index(0));

    // The typed order (c, a, link) differs from name order, and the expected rows follow the typed
    // order.
    StandIn user(Choose(tmp_->path(), "\"c.mp3\" \"a.mp3\" \"link.mp3\""));
    AddFilesFromDialog(*list_, nullptr);
    QCOMPARE(list_->items(),
             (QList<FileListItem>{
                 {"/music/", "1.mp3"}, {root_, "c.mp3"}, {root_, "a.mp3"}, {root_, "link.mp3"}}));
    QVERIFY(SelectedRows(*list_).isEmpty());     // the current row is no longer marked
    QCOMPARE(QDir::currentPath(), tmp_->path()); // left at the folder of the chosen files
    QCOMPARE(list_->columnWidth(0), list_->viewport()->width());
}

void TestFileListView::openDialogSetUp() {
    Touch(root_ + "a.mp3");
    auto owner = std::make_unique<QWidget>();
    owner->setGeometry(0, 0, 100, 100);
    owner->show();
    QStringList filters;
    QString title;
    QPoint centre;
    StandIn user([&](QFileDialog& dialog) {
        filters = dialog.nameFilters();
        title = dialog.windowTitle();
        // Shown only for a moment, so the frame geometry holds the position the dialog really
        // takes.
        dialog.show(); // where the dialog appears, not over its owner
        centre = dialog.frameGeometry().center();
        dialog.hide();
        return Choose(tmp_->path(), "a.mp3")(dialog);
    });
    const OpenFileResult result = ShowOpenFileDialog(owner.get(), AddFilesFilters());
    QCOMPARE(title, QString("Open"));
    // The first filter matches what QtNameFilter gives for the first FileFilter, and the last one
    // is the catch-all.
    QCOMPARE(filters.size(), 10);
    QCOMPARE(filters.first(), QtNameFilter(AddFilesFilters().first()));
    QCOMPARE(filters.last(), QString("All files (*.*) (*)"));
    const QPoint screenCentre = QGuiApplication::primaryScreen()->geometry().center();
    // The owner sits at 0,0 and is 100 by 100, yet the dialog centre must lie within 2 pixels of
    // the primary screen's centre.
    QVERIFY2((centre - screenCentre).manhattanLength() <= 2,
             qPrintable(QString("%1,%2").arg(centre.x()).arg(centre.y())));
    QVERIFY(!result.Cancelled);
    QCOMPARE(result.FileCount, 1);
    // The folder comes back with a trailing '/', like root_, and the names come back without it.
    QCOMPARE(result.Folder, root_);
    QCOMPARE(result.FileNames, QStringList{"a.mp3"});
}

void TestFileListView::openDialogKeepsLastFilter() {
    Touch(root_ + "a.flac");
    // The dialog answers with the description when it hides the patterns.
    const FileFilter flac = AddFilesFilters().at(7);
    const FileFilter all = AddFilesFilters().at(9);
    QString opened;
    // opened records the filter selected as the dialog opens; the runner then selects another
    // filter and confirms or cancels.
    auto chooseFilter = [&](const FileFilter& filter, bool confirm) {
        return [&, filter, confirm](QFileDialog& dialog) {
            opened = dialog.selectedNameFilter();
            dialog.selectNameFilter(QtNameFilter(filter));
            return confirm ? Choose(tmp_->path(), "a.flac")(dialog) : Cancel(dialog);
        };
    };
    {
        StandIn user(chooseFilter(flac, true));
        ShowOpenFileDialog(nullptr, AddFilesFilters());
    }
    {
        // The second opening still starts on flac, from the first, confirmed run.
        StandIn user(chooseFilter(all, false)); // a cancelled dialog keeps no filter
        ShowOpenFileDialog(nullptr, AddFilesFilters());
        QVERIFY2(opened.startsWith(flac.description), qPrintable(opened));
    }
    StandIn user(chooseFilter(all, true));
    ShowOpenFileDialog(nullptr, AddFilesFilters());
    // The "all" filter chosen in the cancelled run was not kept, so this opening also starts on
    // flac.
    QVERIFY2(opened.startsWith(flac.description), qPrintable(opened));
}

// A cancelled dialog returns an empty result. AddFilesFromDialog then adds no rows and leaves the
// current folder as it was.
void TestFileListView::openDialogCancel() {
    Fill(*list_, 2);
    StandIn user(Cancel);
    const OpenFileResult result = ShowOpenFileDialog(nullptr, AddFilesFilters());
    QVERIFY(result.Cancelled);
    QCOMPARE(result.FileCount, 0);
    QVERIFY(result.FileNames.isEmpty() && result.Folder.isEmpty());
    AddFilesFromDialog(*list_, nullptr);
    QCOMPARE(list_->items().size(), 2);
    QCOMPARE(QDir::currentPath(), startFolder_);
}

void TestFileListView::browseForFolder() {
    QVERIFY(QDir(root_).mkdir("Music"));
    QString title;
    auto chooseFolder = [&](const QString& folder) {
        return [&, folder](QFileDialog& dialog) {
            title = dialog.windowTitle();
            dialog.setDirectory(folder);
            return int(QDialog::Accepted);
        };
    };
    {
        StandIn user(chooseFolder(root_ + "Music"));
        // The chosen folder comes back without a trailing '/', and the given text becomes the
        // window title.
        QCOMPARE(BrowseForFolder(nullptr, "Select a directory"), root_ + "Music");
        QCOMPARE(title, QString("Select a directory"));
    }
    {
        StandIn user(chooseFolder("/"));
        // The root folder is returned as "/".
        QCOMPARE(BrowseForFolder(nullptr, "Select a playlist directory"), QString("/"));
    }
    StandIn user(Cancel);
    // Cancelling returns an empty string and leaves the current folder unchanged.
    QCOMPARE(BrowseForFolder(nullptr, "Select a directory"), QString());
    QCOMPARE(QDir::currentPath(), startFolder_);
}

void TestFileListView::buttonHints() {
    // With false, each name gets its hint text. With true, both names checked give an empty hint.
    QCOMPARE(FileButtonHint("cmdAdd", false),
             QString("Add files to the list (you can also drag 'n drop files onto the list)"));
    QCOMPARE(FileButtonHint("cmdClear", false), QString("Clear the contents of the list"));
    QVERIFY(FileButtonHint("cmdAdd", true).isEmpty());
    QVERIFY(FileButtonHint("cmdRmv", true).isEmpty());
}

// QTEST_MAIN creates the application object, a QApplication in a widgets build, before running
// each private slot in declaration order.
QTEST_MAIN(TestFileListView)
#include "tst_filelistview.moc"
