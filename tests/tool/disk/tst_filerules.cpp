// SPDX-License-Identifier: GPL-3.0-or-later
// The file system's rules: who may change a file, its owner, links and attributes, and what a
// killed run leaves for the next one. Cases that need an ordinary user run orvo as uid 65534.
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "tests/tool/toolfixture.h"
#include "tool/base/fileio.h"
#include "tool/disk/recoveryfile.h"
#include "tool/disk/replacer.h"
#include "tool/runs/tagrun.h"

using namespace orvotest;

namespace {

constexpr uid_t kNobody = 65534;

struct Owner {
    uid_t uid;
    gid_t gid;
};

Owner OwnerOf(const QString& path) {
    struct stat st {};
    ::stat(path.toLocal8Bit().constData(), &st);
    return {st.st_uid, st.st_gid};
}

struct stat StatOf(const QString& path) {
    struct stat st {};
    ::stat(path.toLocal8Bit().constData(), &st);
    return st;
}

void Chown(const QString& path, uid_t uid, gid_t gid) {
    QVERIFY(::chown(path.toLocal8Bit().constData(), uid, gid) == 0);
}

void Chmod(const QString& path, mode_t mode) {
    QVERIFY(::chmod(path.toLocal8Bit().constData(), mode) == 0);
}

QStringList Hidden(const Scratch& s) {
    return QDir(s.path()).entryList({".*.orvo-*", ".orvo-*"},
                                    QDir::Files | QDir::Hidden | QDir::System);
}

bool IsRoot() {
    return ::geteuid() == 0;
}

// The ordinary user the cases run as: 65534 when the tests run as root (as in CI), else the
// test's own user.
uid_t OrdinaryUser() {
    return IsRoot() ? kNobody : ::geteuid();
}
gid_t OrdinaryGroup() {
    return IsRoot() ? gid_t(kNobody) : ::getegid();
}

// The ordinary user's own state folder, where its runs keep their journals.
QString OrdinaryUsersState() {
    static QTemporaryDir dir;
    static const int given =
        ::chown(dir.path().toLocal8Bit().constData(), OrdinaryUser(), OrdinaryGroup());
    Q_UNUSED(given);
    return dir.path();
}

// Runs the orvo program as the ordinary user, dropping root's privileges for it. The program is
// copied into the scratch folder, which that user may enter, since the build folder may lie
// where it may not.
// `tasks`: the most tasks (processes and threads) the user may have while it runs.
RunResult RunAsOrdinaryUser(const Scratch& s, const QStringList& args,
                            rlim_t tasks = RLIM_INFINITY) {
    const QString program = s.path("bin/orvo");
    if (!QFile::exists(program)) {
        QDir().mkpath(s.path("bin"));
        QFile::copy(OrvoProgram(), program);
    }
    ::chmod(s.path().toLocal8Bit().constData(), 0777);
    QProcess p;
    p.setChildProcessModifier([root = IsRoot(), tasks] {
        if (root &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(125);
        const rlimit limit{tasks, tasks};
        if (tasks != RLIM_INFINITY && ::setrlimit(RLIMIT_NPROC, &limit) != 0)
            ::_exit(125);
    });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_STATE_HOME", OrdinaryUsersState());
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished();
    return {p.exitCode(), p.readAllStandardOutput().toStdString(),
            p.readAllStandardError().toStdString()};
}

orvo::FileIdentity IdentityOf(const QString& path) {
    const orvo::Fd fd(::open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC));
    return orvo::OriginalFile::Of(fd.get()).identity;
}

// A redo file as a run leaves it that stopped while it wrote `contents` over the file that was
// `before`.
void WriteRedo(const QString& path, const orvo::FileIdentity& before, const QByteArray& contents) {
    const orvo::Fd fd(
        ::open(path.toLocal8Bit().constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    QVERIFY(fd);
    QVERIFY(orvo::WriteAllAt(fd.get(), contents.constData(), size_t(contents.size()),
                             off_t(orvo::kRedoDataAt)));
    QVERIFY(orvo::SealRedo(fd.get(), before, uint64_t(contents.size())));
}

} // namespace

class TestFileRules : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void whoMayChangeAFile_data();
    void whoMayChangeAFile();
    void unwritableFolderLeavesFileAlone();
    void replacementKeepsOwnerGroupAndMode();
    void hardLinksShareTheNewTags_data();
    void hardLinksShareTheNewTags();
    void attributesAndAclKept();
    void leftoversOfDeadRunsOnly();
    void interruptedWriteInPlaceIsFinished();
    void redoFileWithoutItsFileIsLeftAlone();
    void plantedRedoFileIsNotApplied_data();
    void plantedRedoFileIsNotApplied();
    void redoThatWouldBreakTheAudioIsLeftAlone();
    void setuidAndSetgidKept_data();
    void setuidAndSetgidKept();
    void undoLeavesAFileMadeReadOnly();
    void runWithoutASpareThread();
};

void TestFileRules::initTestCase() {
    // Files of the scratch folders are read by the user 65534 too.
    ::umask(022);
}

// As the ordinary user: a file it may not write is refused and stays as it was; a file of
// another user that it may write is written in place and keeps its owner.
void TestFileRules::whoMayChangeAFile_data() {
    QTest::addColumn<bool>("ownedByRoot");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("own file, read-only") << false << 0444 << false;
    QTest::newRow("own file") << false << 0644 << true;
    // Root's files are another user's to the ordinary user; only root can make them here.
    if (IsRoot()) {
        QTest::newRow("another user's file") << true << 0644 << false;
        QTest::newRow("another user's file, writable by all") << true << 0666 << true;
    }
}

void TestFileRules::whoMayChangeAFile() {
    QFETCH(bool, ownedByRoot);
    QFETCH(int, mode);
    QFETCH(bool, allowed);
    Scratch s;
    const QString f = s.add("mp3", "music/song.mp3");
    Chmod(s.path("music"), 0777);
    if (!ownedByRoot)
        Chown(f, OrdinaryUser(), OrdinaryGroup());
    Chmod(f, mode_t(mode));
    const QByteArray before = ReadAll(f);
    const ino_t inode = StatOf(f).st_ino;
    const RunResult r = RunAsOrdinaryUser(s, {"--artist", "Someone", f});
    QCOMPARE(r.status, allowed ? 0 : 1);
    const Owner owner = OwnerOf(f);
    QCOMPARE(owner.uid, ownedByRoot ? uid_t(0) : OrdinaryUser());
    QCOMPARE(StatOf(f).st_mode & 07777, mode_t(mode));
    QVERIFY(Hidden(s).isEmpty());
    if (!allowed) {
        QVERIFY2(r.err.find(Shown(f).toStdString() + ": permission denied") != std::string::npos,
                 r.err.c_str());
        QCOMPARE(ReadAll(f), before);
        return;
    }
    QCOMPARE(TagField(f, "ARTIST"), QString("Someone"));
    if (ownedByRoot) // a replacement could not have kept the owner: written in place
        QCOMPARE(StatOf(f).st_ino, inode);
}

void TestFileRules::unwritableFolderLeavesFileAlone() {
    Scratch s;
    const QString f = s.add("mp3", "music/song.mp3");
    Chown(f, OrdinaryUser(), OrdinaryGroup());
    Chmod(s.path("music"), 0555);
    const QByteArray before = ReadAll(f);
    const RunResult r = RunAsOrdinaryUser(s, {"--artist", "Someone", f});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.find("cannot write in the folder") != std::string::npos, r.err.c_str());
    QCOMPARE(ReadAll(f), before);
}

// The replacement takes on the file's owner, group and mode. Run by root (as in CI), the file
// belongs to another user, so the new file must be given away; else it is the user's own.
void TestFileRules::replacementKeepsOwnerGroupAndMode() {
    Scratch s;
    const QString f = s.add("mp3", "song.mp3");
    Chown(f, OrdinaryUser(), OrdinaryGroup());
    Chmod(f, 0640);
    QCOMPARE(Run({"--artist", "Someone", f}).status, 0);
    QCOMPARE(TagField(f, "ARTIST"), QString("Someone"));
    QCOMPARE(OwnerOf(f).uid, OrdinaryUser());
    QCOMPARE(OwnerOf(f).gid, OrdinaryGroup());
    QCOMPARE(StatOf(f).st_mode & 07777, mode_t(0640));
}

void TestFileRules::hardLinksShareTheNewTags_data() {
    QTest::addColumn<long long>("inMemoryLimit");
    QTest::newRow("changed in memory") << (1LL << 20);
    QTest::newRow("changed through pieces") << 0LL;
}

void TestFileRules::hardLinksShareTheNewTags() {
    QFETCH(long long, inMemoryLimit);
    orvotest::SetInMemoryLimit(inMemoryLimit);
    Scratch s;
    const QString f = s.add("mp3", "album/song.mp3");
    QDir().mkpath(s.path("elsewhere"));
    const QString other = s.path("elsewhere/same song.mp3");
    QVERIFY(::link(f.toLocal8Bit().constData(), other.toLocal8Bit().constData()) == 0);
    const ino_t inode = StatOf(f).st_ino;
    const RunResult r = Run({"--title", "Linked", f});
    orvotest::SetInMemoryLimit(1LL << 20);
    QCOMPARE(r.status, 0);
    QCOMPARE(TagField(other, "TITLE"), QString("Linked"));
    QCOMPARE(StatOf(f).st_ino, inode);
    QCOMPARE(StatOf(other).st_nlink, nlink_t(2));
    QVERIFY(QDir(s.path("album")).entryList(QDir::Hidden | QDir::Files).size() == 1);
}

void TestFileRules::attributesAndAclKept() {
    Scratch s;
    const QString f = s.add("mp3", "song.mp3");
    const QByteArray path = f.toLocal8Bit();
    QVERIFY(::setxattr(path.constData(), "user.note", "keep me", 7, 0) == 0);
    // An access list granting user 65534 read and write: the system's binary form.
    const unsigned char acl[] = {2,    0, 0, 0,                          // version
                                 1,    0, 6, 0, 0xff, 0xff, 0xff, 0xff,  // user::rw-
                                 2,    0, 6, 0, 0xfe, 0xff, 0,    0,     // user:65534:rw-
                                 4,    0, 4, 0, 0xff, 0xff, 0xff, 0xff,  // group::r--
                                 0x10, 0, 6, 0, 0xff, 0xff, 0xff, 0xff,  // mask::rw-
                                 0x20, 0, 4, 0, 0xff, 0xff, 0xff, 0xff}; // other::r--
    QVERIFY(::setxattr(path.constData(), "system.posix_acl_access", acl, sizeof acl, 0) == 0);
    QCOMPARE(Run({"--artist", "Someone", f}).status, 0);
    QCOMPARE(TagField(f, "ARTIST"), QString("Someone"));
    char value[64] = {};
    QCOMPARE(::getxattr(path.constData(), "user.note", value, sizeof value), ssize_t(7));
    QCOMPARE(QByteArray(value), QByteArray("keep me"));
    unsigned char got[64];
    const ssize_t n = ::getxattr(path.constData(), "system.posix_acl_access", got, sizeof got);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(got), int(n)),
             QByteArray(reinterpret_cast<const char*>(acl), sizeof acl));
}

// A copy that a killed run left is removed by the next run in that folder; one that a live run
// holds is not.
void TestFileRules::leftoversOfDeadRunsOnly() {
    Scratch s;
    const QString f = s.add("mp3", "song.mp3");
    s.write(".song.mp3.orvo-Dead01", "a copy nobody holds");
    s.write(".song.mp3.orvo-Live01", "a copy a running orvo holds");
    s.write(".notes.orvo-x", "not one of ours");
    const int held = ::open(s.path(".song.mp3.orvo-Live01").toLocal8Bit().constData(), O_RDONLY);
    QVERIFY(::flock(held, LOCK_EX) == 0);
    QCOMPARE(Run({"--artist", "Someone", f}).status, 0);
    ::close(held);
    QCOMPARE(Hidden(s), QStringList({".notes.orvo-x", ".song.mp3.orvo-Live01"}));
}

// A write in place that stopped half way, as a crash leaves it: the redo file holds the new
// contents; the next run in the folder writes them again before it reads the file.
void TestFileRules::interruptedWriteInPlaceIsFinished() {
    Scratch s;
    const QString f = s.add("mp3", "song.mp3");
    const QString done = s.add("mp3", "model.mp3");
    QCOMPARE(Run({"--artist", "Finished", done}).status, 0);
    const QByteArray complete = ReadAll(done);
    QFile::remove(done);
    const orvo::FileIdentity before = IdentityOf(f);
    QByteArray half = complete.left(complete.size() / 2) + ReadAll(f).mid(complete.size() / 2);
    s.write("song.mp3", half);
    QCOMPARE(IdentityOf(f).inode, before.inode);
    const QString redo =
        QString(".song.mp3.orvo-redo-%1-Abc123").arg(qulonglong(StatOf(f).st_ino), 0, 16);
    WriteRedo(s.path(redo), before, complete);
    const RunResult r = Run({"--artist", "Finished", f});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.find("song.mp3: finished writing the changes of a run that was interrupted") !=
                 std::string::npos,
             r.out.c_str());
    QVERIFY2(r.out.find("1 file: 0 changed, 1 unchanged") != std::string::npos, r.out.c_str());
    QCOMPARE(ReadAll(f), complete);
    QVERIFY(Hidden(s).isEmpty());
}

void TestFileRules::redoFileWithoutItsFileIsLeftAlone() {
    Scratch s;
    const QString f = s.add("mp3", "song.mp3");
    s.write(".gone.mp3.orvo-redo-7fffffff-Abc123", "new contents of a file since moved away");
    const RunResult r = Run({"--artist", "Someone", f});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.find("left alone") != std::string::npos, r.out.c_str());
    QCOMPARE(Hidden(s), QStringList{".gone.mp3.orvo-redo-7fffffff-Abc123"});
}

// In a folder others may write, a file dressed up as a redo file must not write its contents
// into our file: one of another user (only root can make one here), or a link to elsewhere.
void TestFileRules::plantedRedoFileIsNotApplied_data() {
    QTest::addColumn<bool>("link");
    QTest::newRow("a link") << true;
    if (IsRoot())
        QTest::newRow("another user's file") << false;
}

void TestFileRules::plantedRedoFileIsNotApplied() {
    QFETCH(bool, link);
    Scratch s;
    const QString f = s.add("mp3", "song.mp3");
    const QString redo =
        QString(".song.mp3.orvo-redo-%1-Abc123").arg(qulonglong(StatOf(f).st_ino), 0, 16);
    if (link) {
        QDir().mkpath(s.path("elsewhere"));
        s.write("elsewhere/planted", "planted");
        QVERIFY(QFile::link(s.path("elsewhere/planted"), s.path(redo)));
    } else {
        s.write(redo, "planted");
        Chown(s.path(redo), kNobody, kNobody);
    }
    QCOMPARE(Run({"--artist", "Someone", f}).status, 0);
    QCOMPARE(TagField(f, "ARTIST"), QString("Someone"));
    QCOMPARE(Hidden(s), QStringList{redo});
}

// A redo file that proves it belongs to the song, as it is, but would write text over it: the
// result fails the audio check, so it is left where it is and named.
void TestFileRules::redoThatWouldBreakTheAudioIsLeftAlone() {
    Scratch s;
    const QString f = s.add("mp3", "song.mp3");
    const QString other = s.add("mp3", "other.mp3");
    const QByteArray song = ReadAll(f);
    const QString redo =
        QString(".song.mp3.orvo-redo-%1-Abc123").arg(qulonglong(StatOf(f).st_ino), 0, 16);
    WriteRedo(s.path(redo), IdentityOf(f), "eighteen bytes ...");
    const QByteArray planted = ReadAll(s.path(redo));
    const RunResult r = Run({"--artist", "Someone", other});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.find(s.path(redo).toStdString() +
                        ": holds the changes of a file that an interrupted run was writing; "
                        "left alone (it would change the audio of the file it belongs to)") !=
                 std::string::npos,
             r.out.c_str());
    QCOMPARE(ReadAll(f), song);
    QCOMPARE(ReadAll(s.path(redo)), planted);
}

// The owner, an ordinary user, tags its own setuid and setgid file: the bits stay, whichever
// way the file is written.
void TestFileRules::setuidAndSetgidKept_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("replaced") << "replace";
    QTest::newRow("written over in place") << "redo";
    QTest::newRow("patched in place") << "patch";
    QTest::newRow("small file patched in place") << "small patch";
}

void TestFileRules::setuidAndSetgidKept() {
    QFETCH(QString, how);
    Scratch s;
    QDir().mkpath(s.path("music"));
    const QString f = s.path("music/song.mp3");
    if (how == "patch") { // past the in-memory limit, with a tag the new one fits
        QByteArray audio;
        while (audio.size() < 1200000)
            audio += ReadAll(FixturePath("tone.mp3"));
        s.write("music/song.mp3", audio);
        QCOMPARE(Run({"--artist", "Old", f}).status, 0);
    } else if (how == "small patch") {
        s.add("mp3", "music/song.mp3");
    } else { // in memory, but too large a change to be patched in place
        QByteArray audio;
        while (audio.size() < 100000)
            audio += ReadAll(FixturePath("tone.mp3"));
        s.write("music/song.mp3", audio);
    }
    if (how == "redo")
        QVERIFY(::link(f.toLocal8Bit().constData(),
                       s.path("music/linked.mp3").toLocal8Bit().constData()) == 0);
    Chmod(s.path("music"), 0777);
    Chown(f, OrdinaryUser(), OrdinaryGroup());
    Chmod(f, 06755);
    const ino_t inode = StatOf(f).st_ino;
    const RunResult r = RunAsOrdinaryUser(s, {"--artist", "New", f});
    QVERIFY2(r.status == 0, r.err.c_str());
    QCOMPARE(TagField(f, "ARTIST"), QString("New"));
    QCOMPARE(StatOf(f).st_mode & 07777, mode_t(06755));
    QCOMPARE(StatOf(f).st_ino == inode, how != "replace");
}

// An ordinary user tags its own file, then makes it read-only: the undo leaves it as it is,
// as a tag run would, though the folder would let a copy replace it.
void TestFileRules::undoLeavesAFileMadeReadOnly() {
    Scratch s;
    QDir().mkpath(s.path("music"));
    const QString f = s.add("mp3", "music/song.mp3");
    Chmod(s.path("music"), 0777);
    Chown(f, OrdinaryUser(), OrdinaryGroup());
    QCOMPARE(RunAsOrdinaryUser(s, {"--artist", "Tagged", f}).status, 0);
    Chmod(f, 0444);
    const QByteArray tagged = ReadAll(f);
    const RunResult r = RunAsOrdinaryUser(s, {"--undo"});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.find("song.mp3: permission denied") != std::string::npos, r.err.c_str());
    QCOMPARE(ReadAll(f), tagged);
}

// The flush to disk runs on a thread of its own where it can; where the user may start no
// more tasks, it runs in the writer's place and the run ends as well.
void TestFileRules::runWithoutASpareThread() {
    Scratch s;
    const QString f = s.add("mp3", "song.mp3");
    Chown(f, OrdinaryUser(), OrdinaryGroup());
    const RunResult r = RunAsOrdinaryUser(s, {"--artist", "Someone", f}, 1);
    QVERIFY2(r.status == 0, r.err.c_str());
    QCOMPARE(TagField(f, "ARTIST"), QString("Someone"));
    QVERIFY(Hidden(s).isEmpty());
}

QObject* MakeFileRulesTest() {
    return new TestFileRules;
}

#include "tst_filerules.moc"
