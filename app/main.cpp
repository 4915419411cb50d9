#include "fonts.h"
#include "helpers.h"
#include "mainwindow.h"
#include "platform/launcher.h"
#include "terminationsignals.h"
#include "windowicon.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(orvo::kAppTitle);
    QApplication::setFont(orvo::FormFont());
    QApplication::setWindowIcon(orvo::AppIcon());
    orvo::QuitOnTerminationSignals();

    // Job scripts run in a terminal, with this program's folder (which holds orvo-batch and
    // orvo) searched first.
    orvo::TerminalLauncher launcher(QCoreApplication::applicationDirPath());
    orvo::MainWindow window(launcher);
    window.Form_Load();
    // A signal that came while the load's notice was open has closed it; the loaded window then
    // unloads (and saves) as a quit unloads it, without being shown.
    if (orvo::TerminationRequested())
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    else
        window.show();
    return QApplication::exec();
}
