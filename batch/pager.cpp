// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/pager.h"

#include <QString>

#include <algorithm>
#include <utility>

namespace orvo {

namespace {

// Its size also sets how many spaces Prompt writes to blank it out.
const QByteArray prompt = "-- More --";

} // namespace

// One row of the screen stays for the prompt.
Pager::Pager(Writer write, KeyReader readKey, int rows, int columns)
    : write_(std::move(write)), readKey_(std::move(readKey)), pageRows_(rows - 1),
      columns_(std::max(columns, 1)), rowsLeft_(rows - 1), passThrough_(rows < 2) {}

// Bytes wait in pending_ until a line end comes; each full line goes through ShowLine, which may
// prompt first.
void Pager::Write(const QByteArray& bytes) {
    if (stopped_ || bytes.isEmpty())
        return;
    if (passThrough_) {
        write_(bytes);
        return;
    }
    pending_.append(bytes);
    qsizetype end = 0;
    // Both flags are tested again on each pass because a prompt inside ShowLine can stop the pager
    // or turn on pass-through partway through a chunk.
    while (!stopped_ && !passThrough_ && (end = pending_.indexOf('\n')) >= 0) {
        const QByteArray line = pending_.left(end + 1);
        pending_.remove(0, end + 1);
        ShowLine(line);
    }
    // Once no key can come, all that is left, full lines included, goes out at once.
    if (passThrough_ && !stopped_) {
        write_(pending_);
        pending_.clear();
    }
}

void Pager::Finish() {
    if (!stopped_ && !pending_.isEmpty())
        ShowLine(pending_);
    pending_.clear();
}

void Pager::ShowLine(const QByteArray& line) {
    const int rows = RowsOf(line);
    // A line taller than a page is shown anyway, on a page of its own.
    if (rows > rowsLeft_ && rowsLeft_ < pageRows_ && !Prompt(rows)) {
        stopped_ = true;
        pending_.clear();
        return;
    }
    write_(line);
    rowsLeft_ -= rows;
}

bool Pager::Prompt(int rowsNeeded) {
    write_(prompt);
    const int key = readKey_();
    // The carriage return, spaces and carriage return wipe the prompt, so the next line starts on
    // the prompt's row.
    write_('\r' + QByteArray(prompt.size(), ' ') + '\r');
    if (key == 'q' || key == 'Q')
        return false;
    if (key < 0)
        passThrough_ = true; // nobody can answer any more: show the rest
    // Enter allows just the waiting line: for a 2-row line rowsLeft_ becomes 2, drops to 0 once
    // the line is written, and the next line prompts again.
    rowsLeft_ = (key == '\r' || key == '\n') ? rowsNeeded : pageRows_;
    return true;
}

int Pager::RowsOf(const QByteArray& line) const {
    QString text = QString::fromLocal8Bit(line);
    while (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    int width = 0;
    for (const QChar c : text)
        width = (c == u'\t') ? (width / 8 + 1) * 8 : width + 1;
    // Rounding up: 81 characters on 80 columns take 2 rows, and an empty line still takes 1.
    return std::max(1, (width + columns_ - 1) / columns_);
}

} // namespace orvo
