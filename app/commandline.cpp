// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/commandline.h"

#include <QDir>
#include <QFileInfo>

namespace orvo {

// Reads the words in order and sorts each one into paths, a flag or the error. A word is a name
// when "--" came before it, when it is shorter than two characters, or when it does not start with
// "-". So "-" and an empty word are names, and "-x" is an option.
FrontendCommandLine ParseFrontendCommandLine(const QStringList& arguments,
                                             const QString& currentFolder) {
    FrontendCommandLine line;
    const QDir current(currentFolder);
    bool optionsEnded = false;
    for (const QString& word : arguments) {
        // With currentFolder /home/u, the word music/./a/ becomes /home/u/music/a, and an absolute
        // word keeps its own root.
        if (optionsEnded || word.size() < 2 || !word.startsWith(u'-')) {
            // Cleaned, so that "folder/" and "./name" give the rows a drop of them would give.
            line.paths.append(QDir::cleanPath(current.absoluteFilePath(word)));
        } else if (word == QLatin1String("--")) {
            optionsEnded = true;
        } else if (word == QLatin1String("--help") || word == QLatin1String("-h")) {
            line.showHelp = true;
            // Returning at once leaves in line any paths and error read so far, and makes
            // whichever of --help and --version comes first win.
            return line;
        } else if (word == QLatin1String("--new-window")) {
            line.newWindow = true;
        } else if (word == QLatin1String("--version")) {
            line.showVersion = true;
            return line;
        } else if (line.error.isEmpty()) {
            line.error =
                QStringLiteral("unknown option %1 (a name that begins with - goes after --)")
                    .arg(word);
        }
    }
    return line;
}

QByteArray FrontendVersionText() {
    return QByteArrayLiteral("orvo-frontend ") + QByteArray::number(ORVO_VERSION_MAJOR) + '.' +
           QByteArray::number(ORVO_VERSION_MINOR) + '.' + QByteArray::number(ORVO_VERSION_PATCH) +
           '\n';
}

QByteArray FrontendHelpText() {
    return QByteArrayLiteral(
        "Usage: orvo-frontend [options] [files and folders]\n"
        "Opens the Orvo frontend window. Files and folders named here go into its file list as\n"
        "dropping them there puts them: a file as it is, a folder as the audio files it holds\n"
        "(not those of its subfolders). The window then shows its file list. When the window\n"
        "is already open on this display, the files go into its list and no second window\n"
        "opens.\n"
        "\n"
        "  --new-window  open a window of its own even when one is open\n"
        "  --help, -h    print this help\n"
        "  --version     print the version\n"
        "  --            every word after it is a file or folder, even one that begins with -\n"
        "Qt's own options, such as -style NAME, are taken too.\n"
        "\n"
        "Exit status: 0 when the window was closed, 2 for an unknown option.\n");
}

// Keeps paths in their given order and adds to *missing without clearing it. missing is written
// through without a check, so it must point to a list.
QStringList ExistingPaths(const QStringList& paths, QStringList* missing) {
    QStringList existing;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.exists())
            existing.append(path);
        else
            missing->append(QStringLiteral("orvo-frontend: %1: no such file or folder").arg(path));
    }
    return existing;
}

} // namespace orvo
