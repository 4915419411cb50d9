// SPDX-License-Identifier: GPL-3.0-or-later
// The input area through the window: the file list's buttons, the Delete key, drops, hints, the
// input mode switch and the folder browsers, with a stand-in user in the file dialogs and real
// temporary folders; and what these put into the job files of Go and View. Also the program's
// command line, whose files and folders come in as a drop.

#include "app/commandline.h"
#include "filelist/filedialogs.h"
#include "filelist/filelistview.h"
#include "standins.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <memory>

using namespace orvo;
using namespace orvo::test;

namespace {

// Opening for writing creates the empty file, and the QFile closes it on return.
void Touch(const QString& path) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
}

// Only the names, in row order, without their folders.
QStringList Texts(const FileListView& list) {
    QStringList texts;
    for (const FileListItem& row : list.items())
        texts.append(row.text);
    return texts;
}

// Appends rows named 1.mp3 up to count.mp3 in /music/, so Fill(list, 5) puts 1.mp3 to 5.mp3 in
// rows 0 to 4.
void Fill(FileListView& list, int count) {
    QList<FileListItem> rows;
    for (int i = 1; i <= count; ++i)
        rows.append({"/music/", QString("%1.mp3").arg(i)});
    list.appendItems(rows);
}

// Adds whole rows to the selection without clearing it or moving the current row.
void Select(FileListView& list, const QList<int>& rows) {
    for (int row : rows)
        list.selectionModel()->select(list.rows()->index(row),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Only a release is sent: the tests expect the list to remove its rows on Delete's release.
void ReleaseDelete(QWidget* widget) {
    QKeyEvent event(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Drags the local paths onto the list and drops them there, as a file manager would.
void Drop(FileListView& list, const QStringList& paths) {
    // The data lives on the stack and is only borrowed by both events below.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data.setUrls(urls);
    const QPoint at(10, 10);
    // The enter event comes first, as in a real drag, and the drop follows at the same point
    // inside the viewport.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &drop);
    // An accepted drop shows that the list took the paths.
    QVERIFY(drop.isAccepted());
}

// Stands in for the user of the file dialogs for as long as it lives, and notes the titles of
// the dialogs it answered.
class StandInUser {
public:
    // SetFileDialogRunner hands back the runner it replaces, which is kept in previous_ and put
    // back on destruction, so nested scopes each restore the one before; every dialog answered is
    // noted in titles first.
    explicit StandInUser(std::function<int(QFileDialog&)> answer)
        : previous_(SetFileDialogRunner([this, answer](QFileDialog& dialog) {
              titles.append(dialog.windowTitle());
              return answer(dialog);
          })) {}
    ~StandInUser() { SetFileDialogRunner(previous_); }
    QStringList titles;

private:
    FileDialogRunner previous_;
};

// Chooses in the folder what is typed into the dialog's name box: one name, or several in
// double quotes; empty for the folder browser.
std::function<int(QFileDialog&)> Choose(const QString& folder, const QString& typed = {}) {
    // The dialog is only set up, never shown: its folder is set, the typed names are selected, and
    // Accepted is returned as though the user clicked Open.
    return [folder, typed](QFileDialog& dialog) {
        dialog.setDirectory(folder);
        if (!typed.isEmpty())
            dialog.selectFile(typed);
        return int(QDialog::Accepted);
    };
}

// Rejecting the dialog: the browse test expects the folder box to keep its text.
int Cancel(QFileDialog&) {
    return QDialog::Rejected;
}

} // namespace

// Every member is a unique_ptr reset in cleanup in a fixed order: window before launcher, TMPDIR
// and current folder before the folders are removed.
class TestInputArea : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void removeButton_data();
    void removeButton();
    void deleteKeyTwice();
    void clearButton();
    void directoryModeKeepsRows();
    void inputModeAtStartUp();
    void hints_data();
    void hints();
    void addFilesInChosenOrder();
    void addFilesInRootFolder();
    void dropFilesAndFolder();
    void refusedPathsInOneMessage();
    void refusedPathsBoxHasTheTitle();
    void commandLineWords_data();
    void commandLineWords();
    void commandLineAddsAsADrop();
    void browse_data();
    void browse();
    void listReachesTheJobFiles();
    void browsedFoldersReachTheJobFiles();

private:
    QString folder(const QString& name) const { return root_ + name; }
    QByteArray read(const QString& fileName) const;
    QByteArray fileListOf(const QStringList& paths) const;
    void click(const char* name) { Click(*window_, name); }
    FileListView& list() const { return *window_->fileList(); }

    std::unique_ptr<QTemporaryDir> tmp_; // the temporary folder of the jobs
    // The folder of the files that tests create, add, drop or browse, kept apart from the job
    // files in tmp_.
    std::unique_ptr<QTemporaryDir> files_;
    QString root_; // the folder of the files, ending in the separator
    // Current folder at init, put back in cleanup.
    QString startFolder_;
    QByteArray oldTmpDir_;
    std::unique_ptr<StandInLauncher> launcher_;
    std::unique_ptr<MainWindow> window_;
    QStringList messages_;
};

void TestInputArea::initTestCase() {
    // Test mode sends settings to test locations, so the dialog's saved state never touches the
    // user's own settings.
    QStandardPaths::setTestModeEnabled(true); // the file dialog keeps its state in the settings
}

// The same set-up as each job test: TMPDIR on tmp_, messages collected, and the window shown
// before any event is sent.
void TestInputArea::init() {
    tmp_ = std::make_unique<QTemporaryDir>();
    files_ = std::make_unique<QTemporaryDir>();
    QVERIFY(tmp_->isValid() && files_->isValid());
    root_ = files_->path() + '/';
    startFolder_ = QDir::currentPath();
    oldTmpDir_ = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp_->path()));
    launcher_ = std::make_unique<StandInLauncher>();
    window_ = std::make_unique<MainWindow>(*launcher_);
    messages_.clear();
    window_->setMessageFunction(
        [this](const QString& text, MainWindow::MessageKind) { messages_.append(text); });
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void TestInputArea::cleanup() {
    window_.reset();
    launcher_.reset();
    qputenv("TMPDIR", oldTmpDir_);
    QDir::setCurrent(startFolder_); // a confirmed open-file dialog moves the current folder
    tmp_.reset();
    files_.reset();
}

QByteArray TestInputArea::read(const QString& fileName) const {
    QFile file(tmp_->path() + '/' + fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Builds the expected Filelist.txt: each path quoted on a CRLF line and one empty line after, so
// {"/a"} gives "\"/a\"\r\n\r\n".
QByteArray TestInputArea::fileListOf(const QStringList& paths) const {
    QByteArray text;
    for (const QString& path : paths)
        text += '"' + QFile::encodeName(path) + "\"\r\n";
    return text + "\r\n";
}

// Row 2 (3.mp3) is current in every case; marked is the single selected row expected afterwards,
// or -1 for no selection.
void TestInputArea::removeButton_data() {
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<int>("marked");
    // With nothing selected, Remove takes nothing away and marks the current row 2.
    QTest::newRow("none selected")
        << QList<int>{} << QStringList{"1.mp3", "2.mp3", "3.mp3", "4.mp3", "5.mp3"} << 2;
    QTest::newRow("all") << QList<int>{0, 1, 2, 3, 4} << QStringList{} << -1;
    // Removing rows 1 and 3 leaves 1, 3 and 5, and 3.mp3, the current row, is now row 1.
    QTest::newRow("rows 2 and 4") << QList<int>{1, 3} << QStringList{"1.mp3", "3.mp3", "5.mp3"}
                                  << 1;
}

void TestInputArea::removeButton() {
    QFETCH(QList<int>, selected);
    QFETCH(QStringList, left);
    QFETCH(int, marked);
    Fill(list(), 5);
    // NoUpdate makes row 2 current without selecting it, so only the rows from the data are
    // selected.
    list().selectionModel()->setCurrentIndex(list().rows()->index(2),
                                             QItemSelectionModel::NoUpdate);
    Select(list(), selected);
    click("cmdRmv");
    QCOMPARE(Texts(list()), left);
    // The list's current row ends up marked, ready for the next removal.
    const QModelIndexList after = list().selectionModel()->selectedRows();
    QCOMPARE(after.size(), marked < 0 ? 0 : 1);
    if (marked >= 0)
        QCOMPARE(after.first().row(), marked);
}

// The view's setCurrentIndex marks 2.mp3, which the first release removes; a row is marked
// afterwards, so the second release takes one more and leaves three.
void TestInputArea::deleteKeyTwice() {
    Fill(list(), 5);
    list().setCurrentIndex(list().rows()->index(1));
    ReleaseDelete(&list());
    QCOMPARE(Texts(list()), (QStringList{"1.mp3", "3.mp3", "4.mp3", "5.mp3"}));
    ReleaseDelete(&list()); // removes the row that became marked
    QCOMPARE(list().items().size(), 3);
}

void TestInputArea::clearButton() {
    Fill(list(), 3);
    click("cmdClear");
    QVERIFY(list().items().isEmpty());
    // After clearing, the first column is as wide as the viewport.
    QCOMPARE(list().columnWidth(0), list().viewport()->width());
}

// Directory mode hides the list, shows Frame2 and disables the three list buttons, but must keep
// the rows for when files mode comes back.
void TestInputArea::directoryModeKeepsRows() {
    Fill(list(), 3);
    list().selectAll();
    click("optDir");
    QVERIFY(window_->control("Frame2")->isVisible());
    QVERIFY(window_->control("cmdAbout")->isVisible());
    QVERIFY(!list().isVisible());
    for (const char* name : {"cmdAdd", "cmdRmv", "cmdClear"})
        QVERIFY2(!window_->control(name)->isEnabled(), name);
    // Reached anyway, the commands themselves leave the rows alone.
    for (const char* name : {"cmdRmv", "cmdClear"})
        Q_EMIT window_->control<QPushButton>(name)->clicked();
    // The Delete key on the hidden list also removes nothing.
    ReleaseDelete(&list());
    QCOMPARE(list().items().size(), 3);

    click("optFiles");
    QVERIFY(!window_->control("Frame2")->isVisible());
    QVERIFY(list().isVisible());
    for (const char* name : {"cmdAdd", "cmdRmv", "cmdClear"})
        QVERIFY2(window_->control(name)->isEnabled(), name);
    QCOMPARE(Texts(list()), (QStringList{"1.mp3", "2.mp3", "3.mp3"}));
}

void TestInputArea::inputModeAtStartUp() {
    // Start-up restores the option buttons first and then brings the input area into line.
    Fill(list(), 1);
    {
        // Blocking optDir's signals checks it without running the mode switch, so ApplyInputMode
        // alone has to bring the input area into line.
        const QSignalBlocker quiet(window_->control("optDir"));
        SetChecked(*window_, "optDir", true);
    }
    window_->ApplyInputMode();
    QVERIFY(window_->control("Frame2")->isVisible() && !list().isVisible());
    QVERIFY(!window_->control("cmdRmv")->isEnabled());
    list().selectAll();
    ReleaseDelete(&list());
    QCOMPARE(list().items().size(), 1);
}

// Tooltip text for each list button in files mode.
void TestInputArea::hints_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("hint");
    QTest::newRow("Add Files")
        << "cmdAdd"
        << "Add files to the list (you can also drag 'n drop files onto the list)";
    QTest::newRow("Remove") << "cmdRmv"
                            << "Remove the selected file(s) from the list";
    QTest::newRow("Clear") << "cmdClear"
                           << "Clear the contents of the list";
}

void TestInputArea::hints() {
    QFETCH(QString, button);
    QFETCH(QString, hint);
    QWidget* widget = window_->control(button);
    // The hint is set on mouse movement, and QTRY_COMPARE waits for the events that carry it.
    QVERIFY(widget->toolTip().isEmpty()); // none before the mouse first moves over it
    QTest::mouseMove(widget, QPoint(5, 5));
    QTRY_COMPARE(widget->toolTip(), hint);

    // In directory mode the next movement clears the hint.
    click("optDir");
    QTest::mouseMove(widget, QPoint(6, 6));
    QTRY_COMPARE(widget->toolTip(), QString());
    click("optFiles");
    QCOMPARE(widget->toolTip(), QString()); // follows the mode on the next movement only
    QTest::mouseMove(widget, QPoint(5, 5));
    QTRY_COMPARE(widget->toolTip(), hint);
}

// The new rows follow the order typed in the dialog, c, a, b, not name order, and come after the
// existing row with root_ as their folder.
void TestInputArea::addFilesInChosenOrder() {
    for (const char* name : {"a.mp3", "b.ogg", "c.flac"})
        Touch(folder(name));
    Fill(list(), 1);
    StandInUser user(Choose(files_->path(), "\"c.flac\" \"a.mp3\" \"b.ogg\""));
    click("cmdAdd");
    QCOMPARE(user.titles, QStringList{"Open"});
    QCOMPARE(list().items(),
             (QList<FileListItem>{
                 {"/music/", "1.mp3"}, {root_, "c.flac"}, {root_, "a.mp3"}, {root_, "b.ogg"}}));
    QVERIFY(messages_.isEmpty());
}

void TestInputArea::addFilesInRootFolder() {
    // The root folder ends in its separator already; the tag gets no second one.
    StandInUser user(Choose("/", "\"b.mp3\" \"a.mp3\""));
    click("cmdAdd");
    QCOMPARE(list().items(), (QList<FileListItem>{{"/", "b.mp3"}, {"/", "a.mp3"}}));
}

// Sub.mp3 is a folder with an audio-like name; neither it nor inner.mp3 may appear, while
// extensions match in any case and notes.txt and track.mp+ stay out.
void TestInputArea::dropFilesAndFolder() {
    QVERIFY(QDir(root_).mkpath("Album/Sub.mp3"));
    for (const char* name : {"b.ogg", "a.mp3", "Album/b.Ogg", "Album/A.MP3", "Album/notes.txt",
                             "Album/track.mp+", "Album/Sub.mp3/inner.mp3"})
        Touch(folder(name));
    Fill(list(), 1);
    // A dropped folder's files take its place in the drop order, between b.ogg and a.mp3.
    Drop(list(), {folder("b.ogg"), folder("Album"), folder("a.mp3")});
    const QString album = folder("Album/");
    QCOMPARE(list().items(), (QList<FileListItem>{{"/music/", "1.mp3"},
                                                  {root_, "b.ogg"},
                                                  {album, "A.MP3"},
                                                  {album, "b.Ogg"},
                                                  {root_, "a.mp3"}}));
    // Adding rows widens the first column to the viewport, as clearing does.
    QCOMPARE(list().columnWidth(0), list().viewport()->width());
    QVERIFY(messages_.isEmpty());
}

// Paths holding a double quote or a line break are refused, and every refusal is reported in one
// message while the other paths are still added.
void TestInputArea::refusedPathsInOneMessage() {
    const QStringList names{"a.mp3", "say \"hi\".mp3", "b.mp3", "two\nlines.mp3"};
    for (const QString& name : names)
        Touch(folder(name));
    QVERIFY(QDir(root_).mkdir("in"));
    // The folder "in" holds only a refused name, so it adds no row.
    Touch(folder("in/\"quoted\".ogg"));
    Drop(list(),
         {folder(names[0]), folder(names[1]), folder("in"), folder(names[2]), folder(names[3])});
    QCOMPARE(Texts(list()), (QStringList{"a.mp3", "b.mp3"}));
    QCOMPARE(messages_.size(), 1);
    for (const QString& refused : {folder(names[1]), folder("in/\"quoted\".ogg")})
        QVERIFY2(messages_.first().contains(refused), qPrintable(messages_.first()));
}

void TestInputArea::commandLineWords_data() {
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QStringList>("paths"); // below /work unless absolute
    QTest::addColumn<QString>("shown"); // "help", "version", "" for the window, "new" for its own
    QTest::addColumn<QString>("error");

    // Relative names come out cleaned: "Album/" loses its slash, "./" is dropped and "x/../d.wv"
    // folds to "d.wv".
    QTest::newRow("names") << QStringList{"a.mp3", "/music/b.ogg", "Album/", "./c.mp3", "x/../d.wv"}
                           << QStringList{"a.mp3", "/music/b.ogg", "Album", "c.mp3", "d.wv"} << ""
                           << "";
    QTest::newRow("a window of its own")
        << QStringList{"a.mp3", "--new-window", "b.mp3"} << QStringList{"a.mp3", "b.mp3"} << "new"
        << "";
    QTest::newRow("--new-window after -- is a name")
        << QStringList{"--", "--new-window"} << QStringList{"--new-window"} << ""
        << "";
    QTest::newRow("a lone dash is a name") << QStringList{"-"} << QStringList{"-"} << ""
                                           << "";
    QTest::newRow("after --, options are names") << QStringList{"a.mp3", "--", "--help", "-x", "--"}
                                                 << QStringList{"a.mp3", "--help", "-x", "--"} << ""
                                                 << "";
    // Reading stops at --help, so the -x after it is never checked and gives no error.
    QTest::newRow("help ends the reading")
        << QStringList{"a.mp3", "--help", "-x"} << QStringList{"a.mp3"} << "help"
        << "";
    QTest::newRow("short help") << QStringList{"-h"} << QStringList{} << "help"
                                << "";
    // The unknown -x gives an error, yet the later --version is still read and shown.
    QTest::newRow("version") << QStringList{"-x", "--version"} << QStringList{} << "version"
                             << "unknown option -x (a name that begins with - goes after --)";
    // An unknown option does not stop reading: a.mp3 is still a path, and the error names only the
    // first unknown option, not -y.
    QTest::newRow("unknown option")
        << QStringList{"--versions", "a.mp3", "-y"} << QStringList{"a.mp3"} << ""
        << "unknown option --versions (a name that begins with - goes "
           "after --)";
}

void TestInputArea::commandLineWords() {
    QFETCH(QStringList, words);
    QFETCH(QStringList, paths);
    QFETCH(QString, shown);
    QFETCH(QString, error);
    // The parser gets /work as the current folder; relative entries in the data's paths column are
    // completed with /work/ below.
    const FrontendCommandLine line = ParseFrontendCommandLine(words, "/work");
    for (QString& path : paths) {
        if (!path.startsWith('/'))
            path.prepend("/work/");
    }
    QCOMPARE(line.paths, paths);
    QCOMPARE(line.showHelp, shown == "help");
    QCOMPARE(line.showVersion, shown == "version");
    QCOMPARE(line.newWindow, shown == "new");
    QCOMPARE(line.error, error);
}

// "Open with" from a file manager, or a command typed in a terminal: while "Directory" was
// chosen, names relative to the current folder, one missing, one the job files cannot carry.
void TestInputArea::commandLineAddsAsADrop() {
    QVERIFY(QDir(root_).mkpath("Album/Sub"));
    for (const char* name :
         {"b.ogg", "Album/A.MP3", "Album/notes.txt", "Album/Sub/inner.mp3", "say \"hi\".mp3"})
        Touch(folder(name));
    // Directory mode is chosen first to show that names on the command line switch the window to
    // files mode.
    click("optDir");
    const FrontendCommandLine line = ParseFrontendCommandLine(
        {"./b.ogg", "gone.mp3", "Album/", "say \"hi\".mp3", "Album/notes.txt"}, root_);
    QStringList missing;
    // ExistingPaths drops the missing name into missing, and the rest are added as a drop would
    // add them.
    window_->AddCommandLinePaths(ExistingPaths(line.paths, &missing));

    // One line per missing path, prefixed with the program's name.
    QCOMPARE(missing,
             QStringList{"orvo-frontend: " + folder("gone.mp3") + ": no such file or folder"});
    QVERIFY(window_->isSelected("optFiles"));
    QVERIFY(list().isVisible());
    QVERIFY(window_->control("cmdRmv")->isEnabled());
    const QString album = folder("Album/");
    // A folder named on the command line adds only its A.MP3, yet notes.txt named by itself is
    // kept, so only a folder's contents are filtered.
    QCOMPARE(list().items(),
             (QList<FileListItem>{{root_, "b.ogg"}, {album, "A.MP3"}, {album, "notes.txt"}}));
    // The one message is the refusal of the name with double quotes.
    QCOMPARE(messages_.size(), 1);
    QVERIFY2(messages_.first().contains(folder("say \"hi\".mp3")), qPrintable(messages_.first()));

    // Nothing named: the window stays as it was restored.
    click("optDir");
    // An empty list of paths changes neither the mode nor the rows.
    window_->AddCommandLinePaths({});
    QVERIFY(window_->isSelected("optDir"));
    QCOMPARE(list().items().size(), 3);
}

void TestInputArea::refusedPathsBoxHasTheTitle() {
    Touch(folder("say \"hi\".mp3"));
    // Without a message function this window shows real message boxes.
    MainWindow plain(*launcher_); // shows its messages in real boxes
    plain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plain));
    QString title;
    QString text;
    // The zero-time timer runs once the box's own event loop is running, reads its title and text
    // and accepts it, so the Drop call below can return.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            text = box->text();
            box->accept();
        }
    });
    Drop(*plain.fileList(), {folder("say \"hi\".mp3")});
    // The refused path is still named in the text and no row is added.
    QCOMPARE(title, QString("Orvo frontend"));
    QVERIFY2(text.contains(folder("say \"hi\".mp3")), qPrintable(text));
    QVERIFY(plain.fileList()->items().isEmpty());
}

// The buttons that open a folder browser, the box each fills, and the title its dialog must carry.
void TestInputArea::browse_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("title");
    QTest::newRow("input directory") << "cmdBrowseInput"
                                     << "txtPathInput"
                                     << "Select a directory";
    QTest::newRow("playlist directory") << "cmdBrowse"
                                        << "txtPath"
                                        << "Select a playlist directory";
}

void TestInputArea::browse() {
    QFETCH(QString, button);
    QFETCH(QString, box);
    QFETCH(QString, title);
    click("optDir");
    // Directory mode is needed for the input folder box; oneplaylist for the playlist folder box.
    click("optOneplaylist"); // the playlist folder is used only then
    auto* text = window_->control<QLineEdit>(box);
    QVERIFY(QDir(root_).mkdir("Music"));
    // click takes a C string, so the name is converted once and kept alive for all three clicks.
    const QByteArray name = button.toLatin1();
    {
        StandInUser user(Choose(folder("Music")));
        click(name.constData());
        QCOMPARE(user.titles, QStringList{title});
        // The chosen folder is written without a trailing separator, and the root stays "/".
        QCOMPARE(text->text(), folder("Music")); // no separator added
    }
    {
        StandInUser user(Choose("/"));
        click(name.constData());
        QCOMPARE(text->text(), QString("/"));
    }
    text->setText("/typed by hand");
    // Even after a cancel the dialog was opened once, and the hand-typed text is left alone.
    StandInUser user(Cancel);
    click(name.constData());
    QCOMPARE(user.titles.size(), 1);
    QCOMPARE(text->text(), QString("/typed by hand"));
}

// The list is built by adding in dialog order, dropping a folder and a file and removing one row,
// and Go and View must write the same file list.
void TestInputArea::listReachesTheJobFiles() {
    QVERIFY(QDir(root_).mkdir("Album"));
    for (const char* name : {"one.mp3", "two.mp3", "three.mp3", "Album/x.flac", "Album/y.mp3"})
        Touch(folder(name));
    {
        StandInUser user(Choose(files_->path(), "\"two.mp3\" \"one.mp3\""));
        click("cmdAdd");
    }
    Drop(list(), {folder("Album"), folder("three.mp3")});
    // After adding two.mp3 and one.mp3, row 1 holds one.mp3.
    Select(list(), {1}); // one.mp3
    click("cmdRmv");
    click("cmdGo");
    // Album's files come in the order y.mp3, x.flac, between two.mp3 and three.mp3.
    const QByteArray expected = fileListOf(
        {folder("two.mp3"), folder("Album/y.mp3"), folder("Album/x.flac"), folder("three.mp3")});
    QCOMPARE(read("Filelist.txt"), expected);
    // Removing the file proves that View writes it again, not that Go's copy is left over.
    QVERIFY(QFile::remove(tmp_->path() + "/Filelist.txt"));
    click("cmdView");
    QCOMPARE(read("Filelist.txt"), expected);

    click("cmdClear");
    click("cmdGo");
    // A cleared list stops Go with this message, so three starts in all: Go, then View twice.
    QCOMPARE(messages_, QStringList{"Nothing to do! Please select some files."});
    Drop(list(), {folder("one.mp3")});
    click("cmdView");
    QCOMPARE(read("Filelist.txt"), fileListOf({folder("one.mp3")}));
    QCOMPARE(launcher_->started.size(), 3);
}

// View in directory mode writes only the quoted input folder; Go with oneplaylist adds the sort
// option, and Go.bat changes to the browsed playlist folder.
void TestInputArea::browsedFoldersReachTheJobFiles() {
    QVERIFY(QDir(root_).mkdir("in"));
    QVERIFY(QDir(root_).mkdir("lists"));
    click("optDir");
    {
        StandInUser user(Choose(folder("in")));
        click("cmdBrowseInput");
    }
    click("optOneplaylist");
    // The combo box's edit text is set directly, as setText does in the job tests.
    window_->control<QComboBox>("cmbMethod")->setEditText("tracknumber");
    {
        StandInUser user(Choose(folder("lists")));
        click("cmdBrowse");
    }
    click("cmdView");
    QCOMPARE(read("Options.txt"), '"' + QFile::encodeName(folder("in")) + "\"\r\n");
    click("cmdGo");
    // Every earlier step must also have passed without a message, since messages_ is never cleared
    // here.
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
    QCOMPARE(read("Options.txt"),
             "--oneplaylist --sort track \"" + QFile::encodeName(folder("in")) + "\"\r\n");
    QVERIFY2(read("Go.bat").contains("\r\ncd \"" + QFile::encodeName(folder("lists")) + "\"\r\n"),
             read("Go.bat").constData());
}

QTEST_MAIN(TestInputArea)
#include "tst_inputarea.moc"
