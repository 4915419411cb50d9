// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

namespace orvo {

class Pager;

// Runs a job script the way the Windows command interpreter runs a batch file, for what the
// front end's scripts hold: `@` and `echo`, a drive line, `cd`, `pause`, `rem`, a program call
// and a program's output piped into `more`. Nothing runs a shell: programs are started with
// argument vectors. Other operators (redirection, chaining, a pipe into anything else) are
// reported and their line skipped.
class Interpreter {
public:
    explicit Interpreter(QString scriptPath);

    // Runs the lines of the script and returns the status of the last command. A cd that fails
    // ends the script: every later line (the tool call above all) expects to run in that folder.
    int Run(const QByteArray& script);

private:
    using Output = std::function<void(const QByteArray&)>;

    void RunLine(const QString& line);
    int RunPipeline(const QString& text);
    int RunPaged(const QString& text);
    int RunCommand(const QString& text, const Output& out, Pager* pager);
    int Echo(const QString& rest, const Output& out);
    int ChangeFolder(const QString& rest, const Output& out);
    int Pause();
    int RunProgram(const QString& program, const QStringList& arguments, Pager* pager);

    QString scriptPath_;
    QProcessEnvironment environment_;
    bool echo_ = true;
    int status_ = 0;
    bool stopped_ = false;
};

} // namespace orvo
