// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <functional>

namespace orvo {

// The `more` end of a pipe: shows what it is given a screen at a time, with "-- More --" below
// each page. At the prompt Enter shows one more line, q stops (the rest is dropped) and any
// other key shows the next page. With no pages (rows below 2) everything passes through.
class Pager {
public:
    using Writer = std::function<void(const QByteArray&)>;
    using KeyReader = std::function<int()>; // the next key, -1 when no more keys can come

    Pager(Writer write, KeyReader readKey, int rows, int columns);

    void Write(const QByteArray& bytes);
    // Shows a last line that has no line end.
    void Finish();

private:
    void ShowLine(const QByteArray& line);
    bool Prompt(int rowsNeeded);
    int RowsOf(const QByteArray& line) const;

    Writer write_;
    KeyReader readKey_;
    int pageRows_;
    int columns_;
    int rowsLeft_;
    bool passThrough_;
    bool stopped_ = false;
    QByteArray pending_;
};

} // namespace orvo
