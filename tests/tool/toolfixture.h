// SPDX-License-Identifier: GPL-3.0-or-later
// Shared by the tests of the orvo tool: a scratch folder with copies of the audio fixtures,
// running orvo in this process or as a program, and reading tags back through TagLib.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>

#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tpropertymap.h>

#include "tool/run.h"

namespace orvotest {

inline QString FixturePath(const QString& name) {
    return QStringLiteral(ORVO_FIXTURES) + "/" + name;
}

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// The write policy of the runs in this process: the tests lower the in-memory limit to send
// small files through pieces.
inline orvo::WritePolicy& TestPolicy() {
    static orvo::WritePolicy policy;
    return policy;
}

inline void SetInMemoryLimit(long long bytes) {
    TestPolicy().inMemoryLimit = uint64_t(bytes);
}

inline RunResult Run(const QStringList& args) {
    std::vector<std::string> words;
    for (const QString& a : args)
        words.push_back(a.toStdString());
    std::ostringstream out, err;
    RunResult r;
    r.status = orvo::RunOrvo(words, out, err, TestPolicy());
    r.out = out.str();
    r.err = err.str();
    return r;
}

// The report of a run without its last line, which tells how to undo the run by its number.
inline std::string WithoutUndoLine(const std::string& out) {
    const size_t last = out.rfind("To undo this run: orvo --undo ");
    return last == std::string::npos || out.find('\n', last) + 1 != out.size()
               ? out
               : out.substr(0, last);
}

inline QString OrvoProgram() {
    return qEnvironmentVariable("ORVO_BIN_DIR") + "/orvo";
}

// A scratch folder that is also the current folder while it lives.
class Scratch {
public:
    Scratch() : previous_(QDir::currentPath()) { QDir::setCurrent(dir_.path()); }
    ~Scratch() { QDir::setCurrent(previous_); }

    QString path(const QString& name = {}) const {
        return name.isEmpty() ? dir_.path() : dir_.path() + "/" + name;
    }
    // Copies fixture tone.EXT to NAME (folders are made as needed); returns the full path.
    QString add(const QString& ext, const QString& name) const {
        const QString target = path(name);
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(FixturePath("tone." + ext), target);
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                          QFile::ReadOther);
        return target;
    }
    void write(const QString& name, const QByteArray& bytes) const {
        QFile f(path(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    // Every file below the folder with its bytes, to prove that nothing changed.
    std::map<QString, QByteArray> snapshot() const {
        std::map<QString, QByteArray> files;
        QDir root(dir_.path());
        for (const QString& rel :
             root.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
            QFile f(root.filePath(rel));
            f.open(QIODevice::ReadOnly);
            files[rel] = f.readAll();
        }
        for (const QString& sub : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            files[sub + "/"] = QByteArray();
        return files;
    }

private:
    QTemporaryDir dir_;
    QString previous_;
};

// The user's state folder, where runs keep their journals: one of the test's own, kept apart
// from the music, while it lives.
class StateHome {
public:
    StateHome() : previous_(qgetenv("XDG_STATE_HOME")) {
        qputenv("XDG_STATE_HOME", dir_.path().toLocal8Bit());
    }
    ~StateHome() { qputenv("XDG_STATE_HOME", previous_); }
    QString journals() const { return dir_.path() + "/orvo"; }
    // The journal of run `id`, one of the first nine.
    std::string journal(uint64_t id) const {
        return journals().toStdString() + "/run-0000000" + std::to_string(id) + ".journal";
    }
    int runs() const { return int(QDir(journals()).entryList({"run-*.journal"}).size()); }

private:
    QTemporaryDir dir_;
    QByteArray previous_;
};

// `path` as orvo's report names it: relative to the current folder when it lies below it.
inline QString Shown(const QString& path) {
    const QString here = QDir::currentPath() + "/";
    return path.startsWith(here) ? path.mid(here.size()) : path;
}

inline QByteArray ReadAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// An MP4 atom: its size (header included) as 32 bits, its type, its payload.
inline QByteArray Mp4Atom(const char* type, const QByteArray& payload) {
    QByteArray atom(4, '\0');
    qToBigEndian(quint32(payload.size() + 8), atom.data());
    return atom + QByteArray(type, 4) + payload;
}

// A field as TagLib sees the file: "ARTIST", "ALBUM", "TITLE", "DATE", "GENRE", "COMMENT",
// "TRACKNUMBER" or a free field's name.
inline QString TagField(const QString& path, const char* key) {
    TagLib::FileRef f(path.toLocal8Bit().constData());
    if (f.isNull())
        return "<unreadable>";
    const TagLib::PropertyMap props = f.file()->properties();
    return props.contains(key) ? QString::fromStdString(props[key].toString().to8Bit(true))
                               : QString();
}

inline void SetTrack(const QString& path, unsigned track) {
    TagLib::FileRef f(path.toLocal8Bit().constData());
    f.tag()->setTrack(track);
    f.save();
}

} // namespace orvotest
