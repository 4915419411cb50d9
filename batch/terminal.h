// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <csignal>

namespace orvo {

// The few terminal services the interpreter needs: keys for pause and more, the page size for
// more and the closing prompt.

bool IsTerminal(int fd);

// Writes all of bytes to fd, retrying after interruptions.
void WriteAll(int fd, const QByteArray& bytes);

// Reads one key from fd without waiting for Enter and without echoing it. The terminal's
// settings are restored afterwards, also when a signal ends the program meanwhile. Returns the
// byte read, or -1 at the end of input. On something that is no terminal it reads one byte.
int ReadKey(int fd);

// Reads from fd up to and including the end of a line, or to the end of input.
void WaitForEnter(int fd);

// While it lives, Ctrl-C and the quit key in the terminal end only the program that runs, not
// the interpreter, so the script goes on and the window stays open to show what happened. The
// program itself gets the default reactions back when it starts.
class InterruptsReachOnlyPrograms {
public:
    InterruptsReachOnlyPrograms();
    ~InterruptsReachOnlyPrograms();
    InterruptsReachOnlyPrograms(const InterruptsReachOnlyPrograms&) = delete;
    InterruptsReachOnlyPrograms& operator=(const InterruptsReachOnlyPrograms&) = delete;

private:
    struct sigaction previous_[2]; // SIGINT, SIGQUIT
};

struct TerminalSize {
    int rows = 24;
    int columns = 80;
};

// The size of the terminal on fd; 24 by 80 when it cannot be told.
TerminalSize SizeOfTerminal(int fd);

} // namespace orvo
