// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmark of the "Job results" window (not a test): a report of ROWS files (100,000 unless
// given), every 1,000th failed, as the tool writes it; the time from the job's end (the window
// made) until its rows are painted, the time to scroll through them a page at a time, and the
// memory the process holds before the window and at its peak.
//
//   build/bin/bench_results [ROWS]        (QT_QPA_PLATFORM=offscreen without a display)
#include "results/resultsmodel.h"
#include "results/resultswindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

namespace {

// The memory the process holds now (resident), in MiB.
double ResidentMiB() {
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096 / (1 << 20) : 0;
}

double PeakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

QByteArray Report(int rows) {
    QByteArray bytes;
    bytes.reserve(qsizetype(rows) * 120);
    for (int i = 0; i < rows; ++i) {
        const bool failed = i % 1000 == 7;
        bytes += "{\"file\":\"/home/user/Music/Artist/Album/" + QByteArray::number(i) +
                 " Song title.mp3\",\"status\":\"" + (failed ? "failed" : "changed") + "\"" +
                 (failed ? ",\"error\":\"permission denied\"}\n"
                         : ",\"changes\":[\"artist: \\\"\\\" -> \\\"Artist\\\"\"]}\n");
    }
    bytes += "{\"summary\":\"" + QByteArray::number(rows) +
             " files\",\"job\":\"tag\",\"test\":false,\"failed\":" + QByteArray::number(rows / 1000) +
             ",\"seconds\":9}\n";
    return bytes;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.jsonl"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(Report(rows)) < 0)
        return 1;
    file.close();
    const double before = ResidentMiB();

    QElapsedTimer shown;
    shown.start();
    orvo::ResultsWindow window({QStringLiteral("tag"), path, {}});
    window.show();
    QApplication::processEvents();
    window.grab(); // painted, as the screen would show it
    const qint64 showMs = shown.elapsed();

    QElapsedTimer scrolled;
    scrolled.start();
    QScrollBar* bar = window.view()->verticalScrollBar();
    int pages = 0;
    for (int at = 0; at <= bar->maximum() && pages < 2000; at += bar->pageStep(), ++pages) {
        bar->setValue(at);
        window.view()->viewport()->grab();
    }
    const qint64 scrollMs = scrolled.elapsed();

    std::printf("rows %d: shown in %lld ms; %d pages scrolled in %lld ms (%.2f ms a page); "
                "memory %.1f MiB before the window, %.1f MiB at the peak (%.1f MiB more)\n",
                window.model()->rowCount(), static_cast<long long>(showMs), pages,
                static_cast<long long>(scrollMs), pages ? double(scrollMs) / pages : 0.0, before,
                PeakMiB(), PeakMiB() - before);
    return 0;
}
