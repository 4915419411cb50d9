// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/launcher.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#include <utility>

namespace orvo {

namespace {

// A terminal to try: the program word as given, and the arguments that go before -e.
struct Terminal {
    // The first word of TERMINAL or a fixed name. It is resolved only when tried, by FindProgram.
    QString program;
    QStringList leadingArguments;
    // Set only for the entry taken from TERMINAL, so the error message can mark it.
    bool fromVariable = false;
};

QList<Terminal> TerminalsToTry() {
    QList<Terminal> terminals;
    static const QRegularExpression blanks(QStringLiteral("[ \t]+"));
    // Splits on blanks and tabs only, with no quoting. For example, "myterm -a b" gives program
    // myterm with leading arguments -a b. An unset or blank TERMINAL adds no entry.
    QStringList words = qEnvironmentVariable("TERMINAL").split(blanks, Qt::SkipEmptyParts);
    if (!words.isEmpty()) {
        const QString program = words.takeFirst();
        terminals.append({program, words, true});
    }
    // Start tries the entries in this order and stops at the first that starts: TERMINAL's choice,
    // then x-terminal-emulator, then xterm.
    terminals.append({QStringLiteral("x-terminal-emulator"), {}});
    terminals.append({QStringLiteral("xterm"), {}});
    return terminals;
}

// A name is looked up in PATH; a word with a separator is taken as a path.
QString FindProgram(const QString& program) {
    // A name is searched only in PATH. A word with a slash, such as ./bin/term, is resolved
    // against this program's current folder and must be an executable regular file.
    if (!program.contains(u'/'))
        return QStandardPaths::findExecutable(program);
    const QFileInfo info(program);
    return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
}

QProcessEnvironment EnvironmentWithProgramFolder(const QString& programFolder) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString path = environment.value(QStringLiteral("PATH"));
    // The program folder goes first, so the job finds the programs beside the frontend before any
    // others. With an empty PATH it stands alone; a trailing colon there would add the current
    // folder.
    environment.insert(QStringLiteral("PATH"),
                       path.isEmpty() ? programFolder : programFolder + u':' + path);
    return environment;
}

// The title options of the terminals whose option is certain; x-terminal-emulator is known by
// the program its links lead to. uxterm, lxterm and koi8rxterm hand their options to xterm.
QStringList TitleArguments(const QString& program, const QString& title) {
    if (title.isEmpty())
        return {};
    static const QStringList takesDashT = {QStringLiteral("xterm"),  QStringLiteral("uxterm"),
                                           QStringLiteral("lxterm"), QStringLiteral("koi8rxterm"),
                                           QStringLiteral("rxvt"),   QStringLiteral("urxvt")};
    // canonicalFilePath follows links, so an x-terminal-emulator that leads to xterm is matched as
    // xterm. An unresolvable path gives an empty name and no title option.
    const QString name = QFileInfo(QFileInfo(program).canonicalFilePath()).fileName();
    if (takesDashT.contains(name))
        return {QStringLiteral("-T"), title};
    return {};
}

// Detached, so the job outlives nothing of ours and nobody waits for it.
bool StartIn(const Terminal& terminal, const QString& interpreter, const LaunchRequest& request,
             const QString& programFolder) {
    const QString program = FindProgram(terminal.program);
    if (program.isEmpty())
        return false;
    QProcess process;
    process.setProgram(program);
    // For xterm this yields: -T <title> -e <interpreter> <script>. Everything after -e is the
    // command the terminal runs.
    process.setArguments(terminal.leadingArguments + TitleArguments(program, request.title) +
                         QStringList{QStringLiteral("-e"), interpreter, request.script});
    // An empty workingFolder means this program's current folder at the time of starting.
    process.setWorkingDirectory(request.workingFolder.isEmpty() ? QDir::currentPath()
                                                                : request.workingFolder);
    process.setProcessEnvironment(EnvironmentWithProgramFolder(programFolder));
    // False only when the process cannot be started, in which case Start moves to the next
    // terminal. A terminal that starts and fails later still counts as started.
    return process.startDetached();
}

} // namespace

TerminalLauncher::TerminalLauncher(QString programFolder)
    : programFolder_(std::move(programFolder)) {}

bool TerminalLauncher::Start(const LaunchRequest& request, QString* error) {
    // Made absolute so that the interpreter path and the PATH entry stay valid in the terminal,
    // whose working folder may differ.
    const QString folder = QDir(programFolder_).absolutePath();
    const QString interpreter = QDir(folder).filePath(QStringLiteral("orvo-batch"));
    const QFileInfo interpreterInfo(interpreter);
    // Checked before any terminal is tried, so a missing interpreter gets its own message rather
    // than one listing terminals.
    if (!interpreterInfo.isFile() || !interpreterInfo.isExecutable()) {
        if (error)
            *error = QStringLiteral("The job cannot be started: the command interpreter %1 is "
                                    "missing; it belongs beside Orvo frontend.")
                         .arg(QDir::toNativeSeparators(interpreter));
        return false;
    }
    // A working folder that is given but does not exist is refused here, before any terminal
    // opens.
    if (!request.workingFolder.isEmpty() && !QFileInfo(request.workingFolder).isDir()) {
        if (error)
            *error = QStringLiteral("The job cannot be started: the folder it should run in, %1, "
                                    "is missing.")
                         .arg(QDir::toNativeSeparators(request.workingFolder));
        return false;
    }
    QStringList tried;
    for (const Terminal& terminal : TerminalsToTry()) {
        if (StartIn(terminal, interpreter, request, folder))
            return true;
        // Collects each failed entry for the message, for example "myterm (from TERMINAL),
        // x-terminal-emulator, xterm".
        tried.append(terminal.fromVariable ? terminal.program + QStringLiteral(" (from TERMINAL)")
                                           : terminal.program);
    }
    if (error)
        *error = QStringLiteral("The job cannot be started: no terminal window could be opened "
                                "(tried %1). Please install a terminal emulator such as xterm, "
                                "or set TERMINAL to the one you use.")
                     .arg(tried.join(QStringLiteral(", ")));
    return false;
}

} // namespace orvo
