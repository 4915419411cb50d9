// SPDX-License-Identifier: GPL-3.0-or-later
// Measures the file list at scale: a dropped folder of 50,000 entries, and removals from a list
// of 10,000 rows. Not a test; run by hand:
//   cmake --build build --target bench_filelist && QT_QPA_PLATFORM=offscreen
//   build/bin/bench_filelist
#include "filelist/fileaddition.h"
#include "filelist/filelistview.h"
#include "filelist/folderscan.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>

using namespace orvo;

namespace {

// Shared by every timing so the lines of results come out in the order the steps ran.
QTextStream out(stdout);

// Runs the step once and prints its wall-clock time in milliseconds. The flush makes each line
// appear as soon as its step ends, rather than when the run finishes.
template <typename Step> void Time(const char* what, Step step) {
    QElapsedTimer timer;
    timer.start();
    step();
    out << what << ": " << timer.elapsed() << " ms\n";
    out.flush();
}

// 50,000 entries: files of all seven types in mixed case, other files and some folders.
void MakeFolder(const QString& folder) {
    // Ten extensions picked by i % 10, so each one is used 4,990 times. For example, i = 7 picks
    // "aac".
    const char* extensions[] = {"mp3", "OGG", "flac", "Mp3", "wv",
                                "txt", "mpc", "aac",  "ape", "m3u"};
    for (int i = 0; i < 49'900; ++i) {
        // The number is zero-padded to five digits, so i = 7 gives "track 00007.aac" and names
        // sort in creation order.
        QFile file(QString("%1/track %2.%3")
                       .arg(folder)
                       .arg(i, 5, 10, QChar('0'))
                       .arg(extensions[i % 10]));
        // Opening for writing is enough to create an empty file; it is closed when the QFile goes
        // out of scope.
        file.open(QIODevice::WriteOnly);
    }
    // One hundred folders named like audio files bring the total to 50,000 entries. A scan must
    // tell them apart from files by kind, not by name.
    for (int i = 0; i < 100; ++i)
        QDir(folder).mkdir(QString("disc %1.mp3").arg(i));
}

// Sends the enter before the drop, as a real drag would, both at a point inside the viewport where
// the view receives them.
void Drop(FileListView& list, const QString& folder) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(folder)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &enter);
    QDropEvent drop(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &drop);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Everything made below is deleted with the temporary folder when main returns.
    QTemporaryDir tmp;
    const QString folder = tmp.path() + "/Album";
    QDir().mkdir(folder);
    Time("make 50,000 entries", [&] { MakeFolder(folder); });

    int names = 0;
    Time("ListFolderFiles", [&] { names = ListFolderFiles(folder, kSupportedTypes).size(); });
    out << "  " << names << " names\n";

    FileListView list;
    list.resize(400, 300);
    list.show();
    // processEvents lets queued work from the drop run, and repaint paints at once, so both count
    // in the time.
    Time("drop onto the list, laid out and painted", [&] {
        Drop(list, folder);
        QApplication::processEvents();
        list.repaint();
    });
    out << "  " << list.items().size() << " rows\n";
    // The second drop appends to the rows already there rather than replacing them.
    Time("drop the same folder again (twice the rows in the list)", [&] {
        Drop(list, folder);
        QApplication::processEvents();
    });

    // Starts the removal timings from an empty list so the row counts below are exact.
    list.clearItems();
    QList<FileListItem> rows;
    for (int i = 0; i < 10'000; ++i)
        rows.append({"/music/", QString("%1.mp3").arg(i)});
    Time("append 10,000 rows", [&] {
        list.appendItems(rows);
        QApplication::processEvents();
    });
    // Builds 5,000 one-row ranges and applies them in a single select call, so the selection model
    // is updated once.
    Time("select every other row of 10,000", [&] {
        QItemSelection every;
        for (int i = 0; i < 10'000; i += 2)
            every.select(list.rows()->index(i), list.rows()->index(i));
        list.selectionModel()->select(every, QItemSelectionModel::Select);
    });
    // Only the even rows are selected, so every removed row stands apart from the others.
    Time("remove them (5,000 separate rows)", [&] {
        list.removeSelected();
        QApplication::processEvents();
    });
    // After the previous step the remaining 5,000 rows are all selected and removed together.
    Time("remove all 5,000 rows", [&] {
        list.selectAll();
        list.removeSelected();
        QApplication::processEvents();
    });
    return 0;
}
