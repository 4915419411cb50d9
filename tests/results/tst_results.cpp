// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controltable.h"
#include "app/usagecaptions.h"
#include "results/jobreport.h"
#include "results/resultsmodel.h"
#include "results/resultswindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace orvo;

namespace {

// A report as the tool writes it: three files, one failed, and the summary of a test run.
QByteArray Line(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// The rows are written with their first key first, as the tool writes them.
QByteArray FileLine(const QString& file, const QString& status, const QString& more = {}) {
    // QJsonObject writes its keys in sorted order, so "file" comes before "status" without any
    // extra ordering.
    QByteArray line = Line({{"file", file}, {"status", status}});
    // Inserting at size() - 2 puts the extra text before the closing brace and the newline:
    // {"file":"/m/02.mp3","status":"failed"} becomes ...,"status":"failed","error":"permission
    // denied"} followed by the newline.
    if (!more.isEmpty())
        line.insert(line.size() - 2, ',' + more.toUtf8());
    return line;
}

const QByteArray kTestRun =
    FileLine("/m/01.mp3", "would change", "\"changes\":[\"artist: \\\"a\\\" -> \\\"B\\\"\"]") +
    FileLine("/m/02.mp3", "failed", "\"error\":\"permission denied\"") +
    FileLine("/m/sub/03.flac", "unchanged") +
    Line({{"summary",
           "3 files: 1 would change, 1 unchanged, 1 failed (test mode: nothing was written)"},
          {"job", "tag"},
          {"test", true},
          {"failed", 1},
          {"seconds", 0.4}});

// On a failed open or short write, this returns an empty path, so the window is given no report to
// read.
QString Write(const QTemporaryDir& dir, const QByteArray& bytes) {
    const QString path = dir.filePath("report.jsonl");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// Collects the display texts of one column from top to bottom, in the order that the model
// presents its rows.
QStringList Column(const ResultsModel& model, int column) {
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts.append(model.data(model.index(row, column), Qt::DisplayRole).toString());
    return texts;
}

} // namespace

class TestResults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void rowsFailuresFirstAndFilter();
    void whatTheReportTells_data();
    void whatTheReportTells();
    void copyAndOpenFolder();
    void applyAndUndoAreOffered();
    void manyRowsAreReadLazily();
    void placedBesideTheMainWindow_data();
    void placedBesideTheMainWindow();
    void usageErrorsInTheWindowsWords_data();
    void usageErrorsInTheWindowsWords();

private:
    QTemporaryDir config_;
};

void TestResults::init() {
    // Runs before each test function and points the XDG config folder at a temporary one, so
    // window settings written by the tests never reach the real user configuration.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path()));
}

void TestResults::rowsFailuresFirstAndFilter() {
    QTemporaryDir dir;
    ResultsWindow window({"tag", Write(dir, kTestRun), {}});
    ResultsModel& model = *window.model();
    // Failed rows come first and the others keep their report order: 02 failed, then 01 and 03 as
    // written.
    QCOMPARE(Column(model, 0), (QStringList{"/m/02.mp3", "/m/01.mp3", "/m/sub/03.flac"}));
    // The second column joins the status with the error or change text after a colon; a row with
    // neither shows only its status.
    QCOMPARE(Column(model, 1), (QStringList{"failed: permission denied",
                                            "would change: artist: \"a\" -> \"B\"", "unchanged"}));
    QVERIFY(model.data(model.index(0, 0), Qt::FontRole).value<QFont>().bold());
    // Only failed rows get a font; other rows return an invalid QVariant and keep the view's
    // default font.
    QVERIFY(!model.data(model.index(1, 0), Qt::FontRole).isValid());
    // The window has one check box, and clicking it limits the rows to failures.
    window.findChild<QCheckBox*>()->click();
    QCOMPARE(Column(model, 0), QStringList{"/m/02.mp3"});
    QVERIFY2(window.statusText().startsWith("3 files: 1 would change"),
             qPrintable(window.statusText()));
}

// A job killed half way, a damaged line, a missing report: the window says so and shows what it
// could read.
void TestResults::whatTheReportTells_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("rows");
    const QByteArray whole = kTestRun;
    // The summary is the last line and contains only one '{', so cutting at the last '{' removes
    // it; the half-written row after it stands for a job that was killed.
    const QByteArray killed =
        whole.left(whole.lastIndexOf("{")) + "{\"file\":\"/m/04"; // no summary
    QTest::newRow("whole") << whole << true << "3 files:" << 3;
    QTest::newRow("killed") << killed << true << "The job did not finish" << 4;
    // The unreadable line is counted in the status text but not shown as a row, so the row count
    // stays at 3.
    QTest::newRow("damaged line") << QByteArray("garbage\n") + whole << true
                                  << "1 lines of the report could not be read" << 3;
    // No file is written for this row, and the path below points to a report that does not exist.
    QTest::newRow("missing") << QByteArray() << false << "The job left no report" << 0;
}

void TestResults::whatTheReportTells() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, written);
    QFETCH(QString, status);
    QFETCH(int, rows);
    QTemporaryDir dir;
    const QString path = written ? Write(dir, bytes) : dir.filePath("none.jsonl");
    ResultsWindow window({"tag", path, {}});
    QVERIFY2(window.statusText().contains(status), qPrintable(window.statusText()));
    QCOMPARE(window.model()->rowCount(), rows);
    if (rows == 4) // the torn last line is shown as damaged, not dropped
        QVERIFY(Column(*window.model(), 1).contains("failed: this line of the report is damaged"));
}

void TestResults::copyAndOpenFolder() {
    QTemporaryDir dir;
    ResultsWindow window({"tag", Write(dir, kTestRun), {}});
    QStringList opened;
    // Replacing the opener records the folder instead of starting a file manager.
    window.setFolderOpener([&opened](const QString& folder) { opened.append(folder); });
    for (QPushButton* button : window.findChildren<QPushButton*>())
        if (button->text() == "Copy")
            button->click();
    // With nothing selected, Copy copies every row, one line each, so the text holds 3 newlines.
    QCOMPARE(QApplication::clipboard()->text().count('\n'), 3);
    window.view()->selectRow(2);
    for (QPushButton* button : window.findChildren<QPushButton*>())
        if (button->text() == "Copy")
            button->click();
    // With one row selected, only that row is copied, as the file and the status separated by a
    // tab.
    QCOMPARE(QApplication::clipboard()->text(), QString("/m/sub/03.flac\tunchanged\n"));
    // Row 2 is /m/sub/03.flac, because the failed row sorts first; double-clicking opens the
    // folder that contains the file.
    emit window.view()->doubleClicked(window.model()->index(2, 1));
    QCOMPARE(opened, QStringList{"/m/sub"});
}

// A test run can be applied; a run that changed files can be undone; each only asks.
void TestResults::applyAndUndoAreOffered() {
    QTemporaryDir dir;
    ResultsWindow preview({"tag", Write(dir, kTestRun), {}});
    // isVisible() is true only for shown widgets, so the window must be shown before the buttons
    // are checked.
    preview.show();
    QPushButton *apply = nullptr, *undo = nullptr;
    for (QPushButton* button : preview.findChildren<QPushButton*>()) {
        if (button->text() == "Apply")
            apply = button;
        if (button->text() == "Undo this job")
            undo = button;
    }
    QVERIFY(apply && undo);
    QVERIFY(apply->isVisible() && !undo->isVisible());
    QSignalSpy applied(&preview, &ResultsWindow::applyRequested);
    apply->click();
    QCOMPARE(applied.size(), 1);

    // A run that kept no journal (the tool said no number) has nothing to undo.
    QByteArray real = kTestRun;
    // Compact JSON writes the flag as "test":true with no spaces, so this plain text replacement
    // turns the report into a real run.
    real.replace("\"test\":true", "\"test\":false");
    for (const bool journaled : {false, true}) {
        // "failed": with a colon occurs only as the summary key, because file rows write "failed"
        // as a status value, so this adds a run number to the summary alone.
        if (journaled)
            real.replace("\"failed\":", "\"run\":7,\"failed\":");
        ResultsWindow done({"tag", Write(dir, real), {}, true});
        done.show();
        // Without a run key, run() reads 0, and 0 is what hides the Undo button.
        QCOMPARE(done.run(), journaled ? 7ull : 0ull);
        QSignalSpy undone(&done, &ResultsWindow::undoRequested);
        for (QPushButton* button : done.findChildren<QPushButton*>()) {
            if (button->text() == "Apply")
                QVERIFY(!button->isVisible());
            if (button->text() == "Undo this job") {
                QCOMPARE(button->isVisible(), journaled);
                if (button->isVisible())
                    button->click();
            }
        }
        QCOMPARE(undone.size(), journaled ? 1 : 0);
    }
}

// 100,000 rows: the window holds their offsets; a row is read when it is asked for.
void TestResults::manyRowsAreReadLazily() {
    QTemporaryDir dir;
    QByteArray bytes;
    for (int i = 0; i < 100000; ++i)
        bytes += FileLine(QStringLiteral("/m/%1.mp3").arg(i), i % 1000 == 7 ? "failed" : "changed");
    bytes += Line({{"summary", "100000 files"}, {"job", "tag"}, {"failed", 100}, {"seconds", 9}});
    ResultsWindow window({"tag", Write(dir, bytes), {}});
    QCOMPARE(window.model()->rowCount(), 100000);
    // The 100 failures fill rows 0 to 99 in order, so row 99 is 99007, and row 100 is the first
    // row that did not fail, file 0.
    QCOMPARE(window.model()->reportRow(0).file, QString("/m/7.mp3"));
    QCOMPARE(window.model()->reportRow(99).file, QString("/m/99007.mp3"));
    QCOMPARE(window.model()->reportRow(100).file, QString("/m/0.mp3"));
    QCOMPARE(window.model()->reportRow(99999).file, QString("/m/99999.mp3"));
}

void TestResults::placedBesideTheMainWindow_data() {
    QTest::addColumn<QRect>("main");
    QTest::addColumn<QRect>("expected");
    // The expected rectangles show an 8-pixel gap: 100 + 600 + 8 = 708 on the right, and on the
    // left 1300 - 8 - 640 = 652, in both cases at the main window's top.
    QTest::newRow("room on the right") << QRect(100, 100, 600, 500) << QRect(708, 100, 640, 420);
    QTest::newRow("room on the left") << QRect(1300, 100, 600, 500) << QRect(652, 100, 640, 420);
    // Neither side has 640 pixels free, so the window goes below: 0 + 400 + 8 = 408.
    QTest::newRow("room below only") << QRect(0, 0, 1900, 400) << QRect(0, 408, 640, 420);
    // The right side has 1920 - 1508 = 412 pixels, too few for 640, so the window is narrowed to
    // exactly that width.
    QTest::newRow("made narrower to fit") << QRect(0, 0, 1500, 700) << QRect(1508, 0, 412, 420);
    // With no room anywhere, the window sits at the right edge of the screen, at 1920 - 640 =
    // 1280, over the main window.
    QTest::newRow("no room anywhere") << QRect(0, 0, 1800, 1000) << QRect(1280, 0, 640, 420);
}

void TestResults::placedBesideTheMainWindow() {
    QFETCH(QRect, main);
    QFETCH(QRect, expected);
    const QRect placed = PlaceBeside(main, QRect(0, 0, 1920, 1080), QSize(640, 420));
    QCOMPARE(placed, expected);
    QVERIFY(QRect(0, 0, 1920, 1080).contains(placed));
}

void TestResults::usageErrorsInTheWindowsWords_data() {
    QTest::addColumn<QString>("job");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("expected");
    QTest::newRow("year") << "tag"
                          << "--year"
                          << "Year: 'abc' is not a year";
    // The same option text maps to the caption of the control for that job, so --scheme is named
    // after the rename window's field.
    QTest::newRow("old name scheme") << "rename"
                                     << "--scheme"
                                     << "Old name scheme: 'abc' is not a year";
    QTest::newRow("new name scheme") << "rename"
                                     << "--rename"
                                     << "New name scheme: 'abc' is not a year";
    QTest::newRow("move") << "rename"
                          << "--move"
                          << "Move files to subdirectories: 'abc' is not a year";
    // An option with no control in the job's window keeps the tool's own message unchanged.
    QTest::newRow("no control") << "tag"
                                << "--oldtype"
                                << "the tool's message";
}

void TestResults::usageErrorsInTheWindowsWords() {
    QFETCH(QString, job);
    QFETCH(QString, option);
    QFETCH(QString, expected);
    QCOMPARE(DescribeUsageError(job, {"the tool's message", option, "abc", "is not a year"}),
             expected);
}

QTEST_MAIN(TestResults)
#include "tst_results.moc"
