// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace orvo {

// What a job asks of the terminal that runs it.
struct LaunchRequest {
    QString script;
    // The terminal window's title, for terminals known to take one; the others keep their own.
    QString title;
    // The folder the job starts in; empty for this program's current folder.
    QString workingFolder;
};

// Starts a job script without waiting for it. The job layer talks to this interface only, so
// tests can put a stand-in in its place.
class Launcher {
public:
    virtual ~Launcher() = default;

    // Starts the script detached. Returns false and sets *error to a sentence for the user when
    // nothing could be started; never blocks on the started program.
    virtual bool Start(const LaunchRequest& request, QString* error) = 0;
};

// Runs `orvo-batch SCRIPT` in a terminal emulator ($TERMINAL, else x-terminal-emulator, else
// xterm, each given its title option where it has a known one, -e and the argument vector), in
// the request's folder, with programFolder (the folder of orvo-frontend, which also holds
// orvo-batch and orvo) put in front of PATH.
class TerminalLauncher final : public Launcher {
public:
    explicit TerminalLauncher(QString programFolder);
    bool Start(const LaunchRequest& request, QString* error) override;

private:
    QString programFolder_;
};

} // namespace orvo
