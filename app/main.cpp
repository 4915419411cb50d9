#include "fonts.h"
#include "helpers.h"
#include "mainwindow.h"
#include "platform/launcher.h"
#include "windowicon.h"

#include <QApplication>

namespace {

#ifndef ORVO_HAVE_TERMINAL_LAUNCHER
// Stands in while the terminal launcher is not part of the build.
class UnavailableLauncher final : public orvo::Launcher {
public:
    bool Start(const QString&, QString* error) override {
        *error =
            QStringLiteral("This build cannot start job scripts: it has no terminal launcher.");
        return false;
    }
};
#endif

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(orvo::kAppTitle);
    QApplication::setFont(orvo::FormFont());
    QApplication::setWindowIcon(orvo::AppIcon());

#ifdef ORVO_HAVE_TERMINAL_LAUNCHER
    orvo::TerminalLauncher launcher(QCoreApplication::applicationDirPath());
#else
    UnavailableLauncher launcher;
#endif
    orvo::MainWindow window(launcher);
    window.show();
    return QApplication::exec();
}
