// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/interpreter.h"

#include "batch/commandsearch.h"
#include "batch/lineparser.h"
#include "batch/pager.h"
#include "batch/terminal.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace orvo {

namespace {

// Every printed line goes out in the locale's encoding and ends in LF.
QByteArray Line(const QString& text) {
    return (text + u'\n').toLocal8Bit();
}

void PrintOut(const QByteArray& bytes) {
    WriteAll(STDOUT_FILENO, bytes);
}

void PrintError(const QString& text) {
    WriteAll(STDERR_FILENO, Line(text));
}

// The comparison ignores case, so ECHO, Echo and echo all match.
bool IsCommand(const QString& word, const char* name) {
    return word.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// Only the bare word counts after trimming: "more /s" is not a pager, and RunPipeline refuses the
// line.
bool IsMore(const QString& text) {
    const QString word = text.trimmed();
    return IsCommand(word, "more") || IsCommand(word, "more.com") || IsCommand(word, "more.exe");
}

// Hands a running program's output to the pager as it comes; once the pager has stopped, the
// rest is read and dropped, so the program is not left blocked on a full pipe.
void FeedPager(QProcess& process, Pager& pager) {
    for (;;) {
        // Returns false once no more output can come, and the output read in that round is still
        // handed over before the loop ends.
        const bool ready = process.waitForReadyRead(-1);
        pager.Write(process.readAllStandardOutput());
        if (!ready)
            break;
    }
    process.waitForFinished(-1);
    pager.Write(process.readAllStandardOutput());
}

} // namespace

Interpreter::Interpreter(QString scriptPath)
    : scriptPath_(std::move(scriptPath)), environment_(QProcessEnvironment::systemEnvironment()) {}

int Interpreter::Run(const QByteArray& script) {
    // Returns the status left by the last command run; empty lines keep the one before. After a
    // failed cd sets stopped_, no later line runs.
    for (const QString& line : ScriptLines(script)) {
        if (stopped_)
            break;
        RunLine(line);
    }
    return status_;
}

void Interpreter::RunLine(const QString& rawLine) {
    // Percent references are expanded first, so a leading @ or the command word may come from a
    // variable.
    QString line = ExpandPercents(rawLine, scriptPath_, environment_).trimmed();
    bool quiet = false;
    // Any number of leading @ only hide this line's echo: "@@ echo x" runs "echo x" quietly.
    while (line.startsWith(u'@')) {
        quiet = true;
        line = line.mid(1).trimmed();
    }
    if (line.isEmpty())
        return;
    if (echo_ && !quiet)
        PrintOut(Line(u'\n' + QDir::currentPath() + u'>' + line));
    // Checked before the command search: "/m" must never run a program of that name.
    status_ = IsDriveLine(line) ? 0 : RunPipeline(line);
}

int Interpreter::RunPipeline(const QString& text) {
    // Returns the command's status, or 1 for a line it refuses.
    const int op = FindOperator(text);
    if (op < 0)
        return RunCommand(text, PrintOut, nullptr);
    // Only a single pipe into more is accepted: "a | more" is paged, while "a | b | more" and "a |
    // sort" are refused with status 1.
    if (text.at(op) == u'|' && FindOperator(text, op + 1) < 0 && IsMore(text.mid(op + 1))) {
        const QString left = text.left(op).trimmed();
        if (!left.isEmpty())
            return RunPaged(left);
        PrintError(QStringLiteral("The syntax of the command is incorrect."));
        return 1;
    }
    PrintError(QStringLiteral("The operator '%1' is not supported; only a pipe into more is. "
                              "The line was skipped.")
                   .arg(text.at(op)));
    return 1;
}

// Pages only when a person can read the pages and answer the prompt; passes through otherwise.
int Interpreter::RunPaged(const QString& text) {
    // /dev/tty is opened for keys only when standard output is a terminal, so the pager reads
    // answers even when standard input is redirected. O_CLOEXEC keeps the descriptor out of
    // started programs.
    const int keys = IsTerminal(STDOUT_FILENO) ? open("/dev/tty", O_RDONLY | O_CLOEXEC) : -1;
    const TerminalSize size = SizeOfTerminal(STDOUT_FILENO);
    Pager pager(
        PrintOut, [keys] { return ReadKey(keys); }, keys >= 0 ? size.rows : 0, size.columns);
    const int status = RunCommand(
        text, [&pager](const QByteArray& bytes) { pager.Write(bytes); }, &pager);
    pager.Finish();
    if (keys >= 0)
        close(keys);
    return status;
}

// Built-ins are matched on the first word and get the text after it; anything else is split into
// arguments and looked up as a program. The pager is used only to feed a started program's output;
// built-ins write through out.
int Interpreter::RunCommand(const QString& text, const Output& out, Pager* pager) {
    QString rest;
    const QString word = CommandWord(text, &rest);
    if (IsCommand(word, "echo"))
        return Echo(rest, out);
    if (IsCommand(word, "cd") || IsCommand(word, "chdir"))
        return ChangeFolder(rest, out);
    if (IsCommand(word, "pause"))
        return Pause();
    if (IsCommand(word, "rem"))
        return 0;
    QStringList arguments = SplitArguments(text);
    const QString command = arguments.isEmpty() ? QString() : arguments.takeFirst();
    const QString program =
        FindCommand(command, QDir::currentPath(), environment_.value(QStringLiteral("PATH")));
    // A missing tool gets its own message, since FindCommand never takes another program in the
    // tool's place.
    if (program.isEmpty() && IsToolWord(command)) {
        PrintError(QStringLiteral("The job cannot run: the tool %1 was not found beside the "
                                  "front end.")
                       .arg(QLatin1String(kToolName)));
        return 1;
    }
    if (program.isEmpty()) {
        PrintError(QStringLiteral("'%1' is not recognized as an internal or external command,\n"
                                  "operable program or batch file.")
                       .arg(command));
        return 1;
    }
    return RunProgram(program, arguments, pager);
}

int Interpreter::Echo(const QString& rest, const Output& out) {
    // For "echo hello", rest is " hello" and "hello" is printed; "echo  x" keeps one blank before
    // x.
    const QString text = rest.mid(1); // the one separator after the word is not echoed
    const QString word = text.trimmed();
    // A bare echo reports the state; only "on" or "off" alone switch it, and any other text, "on
    // off" included, is printed.
    if (word.isEmpty())
        out(Line(echo_ ? QStringLiteral("ECHO is on.") : QStringLiteral("ECHO is off.")));
    else if (IsCommand(word, "off") || IsCommand(word, "on"))
        echo_ = IsCommand(word, "on");
    else
        out(Line(text));
    return 0;
}

// Blanks around the folder go; quotes are removed wherever they stand, blanks inside them stay.
int Interpreter::ChangeFolder(const QString& rest, const Output& out) {
    QString folder = rest.trimmed();
    folder.remove(u'"');
    if (folder.isEmpty()) {
        out(Line(QDir::currentPath()));
        return 0;
    }
    // A relative folder is taken from the current folder; an absolute one stands for itself.
    const QFileInfo target(QDir::current(), folder);
    QString failure;
    if (!target.isDir())
        failure = QStringLiteral("The system cannot find the path specified.");
    else if (!QDir::setCurrent(target.absoluteFilePath()))
        failure = QStringLiteral("Access is denied.");
    if (!failure.isEmpty()) {
        PrintError(failure);
        PrintError(QStringLiteral("The job stops here, since it cannot change into \"%1\"; "
                                  "nothing runs in the wrong folder.")
                       .arg(folder));
        // Run reads stopped_ before each later line, so this status 1 is also the script's result.
        stopped_ = true;
        return 1;
    }
    return 0;
}

// With no terminal on standard input nobody can press a key, so it goes on at once.
int Interpreter::Pause() {
    PrintOut("Press any key to continue . . . ");
    if (IsTerminal(STDIN_FILENO))
        ReadKey(STDIN_FILENO);
    // The line break ends the prompt's line whether or not a key was read.
    PrintOut("\n");
    return 0;
}

int Interpreter::RunProgram(const QString& program, const QStringList& arguments, Pager* pager) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(QDir::currentPath());
    // The program reads this process's own standard input directly.
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    // When paged, standard output comes through the pipe for FeedPager and only errors go straight
    // out; unpaged, both go straight out.
    process.setProcessChannelMode(pager ? QProcess::ForwardedErrorChannel
                                        : QProcess::ForwardedChannels);
    // This lives until the function returns, so it covers the start, the paged feed and the wait.
    const InterruptsReachOnlyPrograms interrupts;
    process.start();
    // With -1 there is no time limit; a program that cannot be run reports Qt's error text and
    // status 1.
    if (!process.waitForStarted(-1)) {
        PrintError(
            QStringLiteral("'%1' could not be started: %2.").arg(program, process.errorString()));
        return 1;
    }
    if (pager)
        FeedPager(process, *pager);
    // For a crashed program the exit code then holds the signal number, so SIGINT (2) becomes 130
    // below.
    process.waitForFinished(-1);
    // A program ended by a signal gets the status a POSIX shell would give it.
    if (process.exitStatus() == QProcess::CrashExit)
        return 128 + process.exitCode();
    return process.exitCode();
}

} // namespace orvo
