// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/commandline.h"
#include "app/fonts.h"
#include "app/mainwindow.h"
#include "app/terminationsignals.h"
#include "app/windowicon.h"
#include "base/apptitle.h"
#include "platform/instancechannel.h"
#include "platform/launcher.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

namespace {

void Print(std::FILE* stream, const QByteArray& text) {
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stream);
    std::fflush(stream);
}

// --help and --version are answered before the window system is reached, so that they work
// without a display.
bool AnsweredWithoutWindow(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const orvo::FrontendCommandLine line =
        orvo::ParseFrontendCommandLine(arguments, QDir::currentPath());
    if (line.showVersion)
        Print(stdout, orvo::FrontendVersionText());
    else if (line.showHelp)
        Print(stdout, orvo::FrontendHelpText());
    return line.showVersion || line.showHelp;
}

} // namespace

int main(int argc, char* argv[]) {
    if (AnsweredWithoutWindow(argc, argv))
        return 0;
    QApplication app(argc, argv);
    QApplication::setApplicationName(orvo::kAppTitle);
    QApplication::setDesktopFileName(QStringLiteral(ORVO_APP_ID));
    QApplication::setFont(orvo::FormFont());
    QApplication::setWindowIcon(orvo::AppIcon());

    // Read again without Qt's own options, which the application object has taken off.
    const orvo::FrontendCommandLine line =
        orvo::ParseFrontendCommandLine(QCoreApplication::arguments().mid(1), QDir::currentPath());
    if (!line.error.isEmpty()) {
        Print(stderr, "orvo-frontend: " + line.error.toLocal8Bit() + '\n');
        return 2;
    }
    QStringList missing;
    const QStringList paths = orvo::ExistingPaths(line.paths, &missing);
    const auto printMissing = [&missing] {
        for (const QString& message : missing)
            Print(stderr, message.toLocal8Bit() + '\n');
    };
    // A second start hands its files to the window already open, which alone saves the settings.
    orvo::InstanceChannel channel(orvo::InstanceSocketPath());
    if (!line.newWindow) {
        QString error;
        const auto outcome = channel.Claim(paths, &error);
        if (outcome == orvo::InstanceChannel::Outcome::HandedOver) {
            printMissing();
            return 0;
        }
        if (!error.isEmpty())
            Print(stderr, "orvo-frontend: later starts open windows of their own: " +
                              error.toLocal8Bit() + '\n');
    }
    orvo::QuitOnTerminationSignals();

    // Job scripts run in a terminal, with this program's folder (which holds orvo-batch and
    // orvo) searched first.
    orvo::TerminalLauncher launcher(QCoreApplication::applicationDirPath());
    orvo::MainWindow window(launcher);
    window.Form_Load();
    // A signal that came while the load's notice was open has closed it; the loaded window then
    // unloads (and saves) as a quit unloads it, without being shown.
    if (orvo::TerminationRequested()) {
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
        return QApplication::exec();
    }
    window.show();
    printMissing();
    window.AddCommandLinePaths(paths);
    channel.SetReceiver([&window](const QStringList& handed) {
        window.AddCommandLinePaths(handed);
        window.raise();
        window.activateWindow();
    });
    return QApplication::exec();
}
