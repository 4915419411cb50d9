#pragma once

#include <QString>

namespace orvo {

// Starts a job script without waiting for it. The job layer talks to this interface only, so
// tests can put a stand-in in its place.
class Launcher {
public:
    virtual ~Launcher() = default;

    // Starts the script detached. Returns false and sets *error to a sentence for the user when
    // nothing could be started; never blocks on the started program.
    virtual bool Start(const QString& scriptPath, QString* error) = 0;
};

// Runs `orvo-batch SCRIPT` in a terminal emulator ($TERMINAL, else x-terminal-emulator, else
// xterm, each given -e and the argument vector), in the current folder, with programFolder (the
// folder of orvo-frontend, which also holds orvo-batch and orvo) put in front of PATH.
class TerminalLauncher final : public Launcher {
public:
    explicit TerminalLauncher(QString programFolder);
    bool Start(const QString& scriptPath, QString* error) override;

private:
    QString programFolder_;
};

} // namespace orvo
