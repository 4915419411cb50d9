// orvo-batch SCRIPT: runs a job script of Orvo frontend in the terminal it was started in.
// orvo-batch --help, orvo-batch --version: what they say (a script of that name is ./--help).

#include "base/jobclaim.h"
#include "batch/interpreter.h"
#include "batch/terminal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cctype>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// A claim's token as the front end writes it: hexadecimal digits, used in a file name.
bool IsToken(const QByteArray& token) {
    if (token.isEmpty() || token.size() > 32)
        return false;
    for (const char c : token)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Makes the job's report, names it to the tool and holds a lock on it while the script runs;
// -1 when it cannot be made (the job runs without a report).
int HoldReport(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    qputenv(orvo::kJobReportVariable, QFile::encodeName(path));
    return fd;
}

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
    const QString folder = QFileInfo(path).path();
    const QString claim = QDir(folder).filePath(QString::fromLatin1(orvo::kJobClaimName));
    const QByteArray token = orvo::JobClaimToken(claim);
    int report = -1;
    if (IsToken(token)) {
        qputenv(orvo::kJobClaimVariable, QFile::encodeName(claim));
        qputenv(orvo::kJobTokenVariable, token);
        report = HoldReport(orvo::JobReportPath(folder, token));
    }
    const int status = orvo::Interpreter(path).Run(script);
    orvo::ReleaseJobClaim(claim, token);
    if (report >= 0)
        ::close(report); // the window learns that the job has ended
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
