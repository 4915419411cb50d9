// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace orvo {

// The command line of orvo-frontend: files and folders that go into the file list as a drop puts
// them there (a file manager's "Open with" passes them so), --new-window, and --help and
// --version. Qt's own options (-style, -platform ...) are taken off by the application object
// before this reads the rest.
struct FrontendCommandLine {
    bool showHelp = false;
    bool showVersion = false;
    // Opens a window of its own instead of handing the paths to the one already running.
    bool newWindow = false;
    // The files and folders in the order given, made absolute against the current folder.
    QStringList paths;
    // An option this program does not know, in one line for the error stream; empty when none.
    QString error;
};

// Reads the arguments that follow the program name. A word that starts with "-" is an option
// (a lone "-" is a name); after "--" every word is a name. --help and --version end the reading:
// what stands after them is not looked at.
FrontendCommandLine ParseFrontendCommandLine(const QStringList& arguments,
                                             const QString& currentFolder);

// "orvo-frontend 1.5.1" and a line end.
QByteArray FrontendVersionText();
QByteArray FrontendHelpText();

// The paths that exist; each one that does not gives one line "orvo-frontend: PATH: ..." for
// the error stream in *missing. A drop only ever carries what is there; a typed name may not be.
QStringList ExistingPaths(const QStringList& paths, QStringList* missing);

} // namespace orvo
