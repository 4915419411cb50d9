// SPDX-License-Identifier: GPL-3.0-or-later
// orvo-batch SCRIPT: runs a job script of Orvo frontend in the terminal it was started in.
// orvo-batch --help, orvo-batch --version: what they say (a script of that name is ./--help).

#include "base/jobclaim.h"
#include "batch/interpreter.h"
#include "batch/terminal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace {

int RunScriptFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        orvo::WriteAll(STDERR_FILENO, QStringLiteral("The batch file %1 cannot be read: %2.\n")
                                          .arg(path, file.errorString())
                                          .toLocal8Bit());
        return 1;
    }
    // Read in one go: the front end may write the next job's script while this one runs.
    const QByteArray script = file.readAll();
    file.close();
    // The job's claim on its files goes to the tool, which releases it once it has read them;
    // whatever the script did, it is released at the end.
    const QString claim = QFileInfo(path).dir().filePath(QString::fromLatin1(orvo::kJobClaimName));
    const QByteArray token = orvo::JobClaimToken(claim);
    if (!token.isEmpty()) {
        qputenv(orvo::kJobClaimVariable, QFile::encodeName(claim));
        qputenv(orvo::kJobTokenVariable, token);
    }
    const int status = orvo::Interpreter(path).Run(script);
    orvo::ReleaseJobClaim(claim, token);
    return status;
}

constexpr char kUsage[] = "Usage: orvo-batch SCRIPT\n"
                          "Runs a job script of Orvo frontend.\n";

QByteArray VersionText() {
    return QByteArrayLiteral("orvo-batch ") + QByteArray::number(ORVO_VERSION_MAJOR) + '.' +
           QByteArray::number(ORVO_VERSION_MINOR) + '.' + QByteArray::number(ORVO_VERSION_PATCH) +
           '\n';
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        orvo::WriteAll(STDERR_FILENO, kUsage);
        return 2;
    }
    if (arguments.at(1) == QLatin1String("--version")) {
        orvo::WriteAll(STDOUT_FILENO, VersionText());
        return 0;
    }
    if (arguments.at(1) == QLatin1String("--help") || arguments.at(1) == QLatin1String("-h")) {
        orvo::WriteAll(STDOUT_FILENO, kUsage);
        return 0;
    }
    const int status = RunScriptFile(arguments.at(1));
    // A terminal window closes when its program ends; keep the output readable until Enter.
    if (orvo::IsTerminal(STDIN_FILENO)) {
        orvo::WriteAll(STDOUT_FILENO, "\nPress Enter to close this window . . . ");
        orvo::WaitForEnter(STDIN_FILENO);
    }
    return status;
}
