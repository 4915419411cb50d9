// SPDX-License-Identifier: GPL-3.0-or-later
// What the next run makes of a redo or patch file left in a folder: it writes one only into the
// file it proves to belong to, and leaves anything else where it is, byte for byte, named once.
#include <QTest>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/tool/disk/diskfixture.h"
#include "tests/tool/toolfixture.h"
#include "tool/base/fileio.h"
#include "tool/base/paths.h"
#include "tool/disk/hiddennames.h"
#include "tool/disk/recovery.h"
#include "tool/disk/recoveryfile.h"
#include "tool/disk/replacer.h"

using namespace orvotest;

namespace {

// What was done to the folder between the write that stopped and the next run.
enum class Case {
    AsBefore,        // nothing: the write had not begun
    WriteBegun,      // part of the new bytes are in the file
    AlreadyWritten,  // all of them are
    AudioWouldBreak, // as before, but the result fails the audio check
    WrongDevice,     // the identity's fields, one at a time
    WrongInode,
    WrongBirthTime,
    WrongSizeBefore,
    ChangedSince,     // the file was changed by something else since
    InodeReused,      // deleted, and another file got its inode
    Fifo,             // a FIFO in the file's place
    Link,             // a link to another file in its place
    PlantedOwnFile,   // the user's own private file renamed to a recovery name
    EarlierVersion,   // a recovery file of an earlier version
    LongerThanHeader, // a sparse 3 GiB file whose header claims a few bytes
};

orvo::FileIdentity IdentityOfPath(const std::string& path) {
    const orvo::Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!fd) { // a link: its own identity
        ::lstat(path.c_str(), &st);
        return {uint64_t(st.st_dev), uint64_t(st.st_ino), 0, 0, 0, 0, 0};
    }
    return orvo::OriginalFile::Of(fd.get()).identity;
}

// The recovery file's bytes for `kind`: the whole new contents `now` as a redo file, or one
// region of them as a patch.
std::string RecoveryBytes(orvo::HiddenKind kind, const orvo::FileIdentity& before,
                          const std::string& old, const std::string& now) {
    if (kind == orvo::HiddenKind::Patch) {
        orvo::Patch p;
        p.before = before;
        p.newSize = now.size();
        p.regions = {{0, now.substr(0, 200)}, {old.size(), now.substr(old.size())}};
        return orvo::EncodePatch(p);
    }
    const orvo::Fd fd(::memfd_create("redo", MFD_CLOEXEC));
    orvo::WriteAllAt(fd.get(), now.data(), now.size(), off_t(orvo::kRedoDataAt));
    orvo::SealRedo(fd.get(), before, now.size());
    std::string out;
    ::lseek(fd.get(), 0, SEEK_SET);
    orvo::ReadWhole(fd.get(), out);
    return out;
}

} // namespace

class TestRecovery : public QObject {
    Q_OBJECT

private slots:
    void onlyItsOwnFileIsWritten_data();
    void onlyItsOwnFileIsWritten();
    void unprovenFileIsNamedOnce();
};

void TestRecovery::onlyItsOwnFileIsWritten_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<Case>("what");
    QTest::addColumn<bool>("applied");
    const std::pair<const char*, Case> cases[] = {
        {"as before the write", Case::AsBefore},
        {"the write begun", Case::WriteBegun},
        {"the write done", Case::AlreadyWritten},
        {"the audio would break", Case::AudioWouldBreak},
        {"another device", Case::WrongDevice},
        {"another inode", Case::WrongInode},
        {"another birth time", Case::WrongBirthTime},
        {"another size before", Case::WrongSizeBefore},
        {"the file changed since", Case::ChangedSince},
        {"the inode reused by a new file", Case::InodeReused},
        {"a FIFO in its place", Case::Fifo},
        {"a link in its place", Case::Link},
        {"the user's own file planted", Case::PlantedOwnFile},
        {"of an earlier version", Case::EarlierVersion},
        {"longer than its header says", Case::LongerThanHeader},
    };
    for (const orvo::HiddenKind kind : {orvo::HiddenKind::Redo, orvo::HiddenKind::Patch})
        for (const auto& [name, what] : cases) {
            const bool applied =
                what == Case::AsBefore || what == Case::WriteBegun || what == Case::AlreadyWritten;
            QTest::newRow(
                qPrintable(QString(kind == orvo::HiddenKind::Redo ? "redo, " : "patch, ") + name))
                << int(kind) << what << applied;
        }
}

void TestRecovery::onlyItsOwnFileIsWritten() {
    QFETCH(int, kind);
    QFETCH(Case, what);
    QFETCH(bool, applied);
    const orvo::HiddenKind hidden = orvo::HiddenKind(kind);
    Scratch s;
    QDir().mkpath(s.path("music"));
    const std::string folder = s.path("music").toStdString(), target = folder + "/f.mp3";
    const std::string old = Noise(30000, 1);
    const std::string now = Noise(200, 2) + old.substr(200) + Noise(300, 3);
    WriteFile(target, old);
    orvo::FileIdentity before = IdentityOfPath(target);
    if (what == Case::Fifo || what == Case::Link) {
        QFile::remove(QString::fromStdString(target));
        WriteFile(folder + "/private", "someone's private words");
        QVERIFY(what == Case::Fifo ? ::mkfifo(target.c_str(), 0666) == 0
                                   : ::symlink("private", target.c_str()) == 0);
        before = IdentityOfPath(target);
        before.size = old.size();
    }
    const uint64_t inode = before.inode;
    const orvo::FileIdentity recorded = [&] {
        orvo::FileIdentity r = before;
        r.device += what == Case::WrongDevice;
        r.inode += what == Case::WrongInode;
        r.btimeNsec += what == Case::WrongBirthTime;
        r.size += what == Case::WrongSizeBefore;
        if (what == Case::InodeReused)
            r.btimeSec -= 100, r.ctimeSec -= 100, r.size = 12345;
        return r;
    }();
    std::string journal = RecoveryBytes(hidden, recorded, old, now);
    if (what == Case::PlantedOwnFile)
        journal = "the user's own private notes";
    if (what == Case::EarlierVersion)
        journal = hidden == orvo::HiddenKind::Redo ? now : "orvo patch 1\n" + std::string(40, '\0');
    const std::string name =
        orvo::NameOf(orvo::HiddenPrefix(target, {hidden, ino_t(inode)})) + "Abc123";
    WriteFile(folder + "/" + name, journal);
    if (what == Case::LongerThanHeader)
        QVERIFY(::truncate((folder + "/" + name).c_str(), off_t(3) << 30) == 0);
    if (what == Case::WriteBegun)
        WriteFile(target, now.substr(0, 100));
    if (what == Case::AlreadyWritten)
        WriteFile(target, now);
    if (what == Case::ChangedSince)
        WriteFile(target, std::string(9000, 'x'), old.size());
    if (what == Case::WriteBegun && !IdentityOfPath(target).keepsBirthTime())
        applied = false; // without a birth time the write cannot be told from another change
    const std::string had =
        what == Case::Fifo || what == Case::Link ? std::string() : ReadFile(target);
    std::vector<std::string> notices;
    bool checked = false;
    orvo::RecoverFolder(
        folder, [&](const std::string& line) { notices.push_back(line); },
        [&](const std::string& path, orvo::Bytes b, orvo::Bytes a) {
            checked = true;
            return path == target && std::string(b.begin(), b.end()) == old &&
                   std::string(a.begin(), a.end()) == now && what != Case::AudioWouldBreak;
        });
    QCOMPARE(checked, what == Case::AsBefore || what == Case::AudioWouldBreak);
    QCOMPARE(notices.size(), size_t(1));
    if (applied) {
        QCOMPARE(ReadFile(target), now);
        QVERIFY(!QFile::exists(QString::fromStdString(folder + "/" + name)));
        QVERIFY2(notices[0] == target + ": finished writing the changes of a run that was "
                                        "interrupted",
                 notices[0].c_str());
        return;
    }
    QVERIFY2(notices[0].starts_with(folder + "/" + name + ": ") &&
                 notices[0].find("left alone") != std::string::npos,
             notices[0].c_str());
    if (what == Case::LongerThanHeader)
        QCOMPARE(QFileInfo(QString::fromStdString(folder + "/" + name)).size(), 3LL << 30);
    else
        QCOMPARE(ReadFile(folder + "/" + name), journal);
    if (what == Case::Fifo || what == Case::Link) {
        QCOMPARE(ReadFile(folder + "/private"), std::string("someone's private words"));
        struct stat st {};
        QVERIFY(::lstat(target.c_str(), &st) == 0);
        QVERIFY(what == Case::Fifo ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode));
    } else {
        QCOMPARE(ReadFile(target), had);
    }
}

// A folder reached by two names in one run (a file by its name, another through a link given
// in full) is recovered once: an unproven file there is named once, and left as it was.
void TestRecovery::unprovenFileIsNamedOnce() {
    Scratch s;
    s.add("mp3", "a.mp3");
    s.add("flac", "c.flac");
    QVERIFY(QFile::link(s.path("c.flac"), s.path("link.flac")));
    struct stat st {};
    QVERIFY(::stat(QFile::encodeName(s.path("a.mp3")).constData(), &st) == 0);
    const QString planted = QStringLiteral(".a.mp3.orvo-redo-%1-abcdef").arg(st.st_ino, 0, 16);
    s.write(planted, "private");
    const RunResult r = Run({"--title", "T", "a.mp3", "link.flac"});
    QCOMPARE(r.status, 0);
    QCOMPARE(QString::fromStdString(r.out).count(planted), 1);
    QCOMPARE(ReadAll(s.path(planted)), QByteArray("private"));
}

QObject* MakeRecoveryTest() {
    return new TestRecovery;
}

#include "tst_recovery.moc"
