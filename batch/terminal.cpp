// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/terminal.h"

#include <cerrno>
#include <csignal>
#include <iterator>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace orvo {

namespace {

// What a signal handler needs to give the terminal back its settings. Only one key is read at
// a time, so one saved state is enough.
termios savedSettings;
// It is -1 while no raw mode is in force, so the handler has nothing to restore.
volatile sig_atomic_t rawFd = -1;

constexpr int endingSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// After the settings come back, the default action is restored and the signal raised again, so the
// program ends as that signal would end it.
void RestoreAndRaise(int signalNumber) {
    if (rawFd >= 0)
        tcsetattr(rawFd, TCSANOW, &savedSettings);
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

int ReadByte(int fd) {
    unsigned char c = 0;
    ssize_t n = 0;
    do {
        // The ending handlers are set without SA_RESTART, so an interrupted read is retried here.
        n = read(fd, &c, 1);
    } while (n < 0 && errno == EINTR);
    // End of input (0 bytes) and a failed read both give -1.
    return n == 1 ? c : -1;
}

// Our handler for the signals that end the program, where they are not ignored.
void CatchEndingSignals(struct sigaction* previous) {
    struct sigaction handler {};
    handler.sa_handler = RestoreAndRaise;
    sigemptyset(&handler.sa_mask);
    for (size_t i = 0; i < std::size(endingSignals); ++i) {
        // The previous action is saved for every signal, ignored ones too, so RestoreSignals can
        // put each back.
        sigaction(endingSignals[i], nullptr, &previous[i]);
        // A signal that was ignored stays ignored while the key is read.
        if (previous[i].sa_handler != SIG_IGN)
            sigaction(endingSignals[i], &handler, nullptr);
    }
}

void RestoreSignals(const struct sigaction* previous) {
    for (size_t i = 0; i < std::size(endingSignals); ++i)
        sigaction(endingSignals[i], &previous[i], nullptr);
}

constexpr int interruptSignals[] = {SIGINT, SIGQUIT};

// A handler, not SIG_IGN: a started program would inherit an ignored signal.
void IgnoreHere(int) {}

} // namespace

InterruptsReachOnlyPrograms::InterruptsReachOnlyPrograms() {
    // The array in the header is sized by hand; this keeps it equal to the list of signals.
    static_assert(std::size(interruptSignals) == sizeof(previous_) / sizeof(previous_[0]));
    struct sigaction handler {};
    handler.sa_handler = IgnoreHere;
    // SA_RESTART lets a wait for a started program go on after Ctrl-C instead of failing.
    handler.sa_flags = SA_RESTART;
    sigemptyset(&handler.sa_mask);
    for (size_t i = 0; i < std::size(interruptSignals); ++i)
        sigaction(interruptSignals[i], &handler, &previous_[i]);
}

InterruptsReachOnlyPrograms::~InterruptsReachOnlyPrograms() {
    for (size_t i = 0; i < std::size(interruptSignals); ++i)
        sigaction(interruptSignals[i], &previous_[i], nullptr);
}

bool IsTerminal(int fd) {
    return isatty(fd) == 1;
}

void WriteAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = write(fd, data, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        // On 0 written or any other error the remaining bytes are dropped.
        if (n <= 0)
            return; // a closed output takes nothing more
        data += n;
        left -= n;
    }
}

int ReadKey(int fd) {
    termios settings{};
    // When fd is no terminal there is nothing to switch, so one plain byte is read.
    if (tcgetattr(fd, &settings) != 0)
        return ReadByte(fd);
    termios raw = settings;
    // Without ICANON a byte is delivered without waiting for Enter; without ECHO it is not shown.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // VMIN 1 with VTIME 0 makes the read wait for exactly one byte with no time limit.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;

    // The state is saved and rawFd set before the handlers go in and raw mode starts, so a signal
    // at any later point restores the right settings.
    savedSettings = settings;
    rawFd = fd;
    struct sigaction previous[std::size(endingSignals)]{};
    CatchEndingSignals(previous);
    tcsetattr(fd, TCSANOW, &raw);
    const int key = ReadByte(fd);
    tcsetattr(fd, TCSANOW, &settings);
    // rawFd is cleared before the old handlers come back, while our handler can still run.
    rawFd = -1;
    RestoreSignals(previous);
    return key;
}

void WaitForEnter(int fd) {
    for (;;) {
        const int c = ReadByte(fd);
        if (c < 0 || c == '\n')
            return;
    }
}

TerminalSize SizeOfTerminal(int fd) {
    TerminalSize size;
    winsize window{};
    // A size of zero counts as unknown, and the 24 by 80 defaults stay.
    if (ioctl(fd, TIOCGWINSZ, &window) == 0 && window.ws_row > 0 && window.ws_col > 0) {
        size.rows = window.ws_row;
        size.columns = window.ws_col;
    }
    return size;
}

} // namespace orvo
