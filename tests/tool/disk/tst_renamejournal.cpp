// SPDX-License-Identifier: GPL-3.0-or-later
// A rename run as one: stopped or cut off after any call to the disk, it leaves every file under
// its old name or its new one, all of the run alike, once the next run has been in the folder,
// and no hidden file. The journal that makes it so is taken only when whole, of that folder and
// of this user.
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include "tests/tool/disk/faultyio.h"
#include "tests/tool/toolfixture.h"
#include "tool/disk/renamejournal.h"

using namespace orvotest;

namespace {

enum class Ending { Stopped, PowerCut };

using Listing = std::map<QString, QByteArray>;

// Every entry of `folder` with its bytes, hidden ones too.
Listing ListOf(const QString& folder) {
    Listing files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        files[name] = ReadAll(dir.filePath(name));
    return files;
}

// A folder "music" of files whose titles rename them: a and b swap, c moves to a free name.
// `oldNames` and `newNames` are the folder before and after the run.
class RenameFolder {
public:
    RenameFolder() {
        QDir().mkpath(scratch_.path("music"));
        QDir().mkpath(scratch_.path("stash"));
        folder = scratch_.path("music").toStdString();
        stash = scratch_.path("stash").toStdString();
        for (const auto& [name, title] : kFiles) {
            const QString path = scratch_.add("mp3", QString("music/") + name);
            Run({"--title", title, path});
            files << path;
        }
        oldNames = ListOf(scratch_.path("music"));
        for (const auto& [name, title] : kFiles)
            newNames[QString(title) + ".mp3"] = oldNames.at(name);
    }
    QStringList args() const { return QStringList{"--rentag", "--scheme", "T"} + files; }

    std::string folder, stash;
    QStringList files;
    Listing oldNames, newNames;

private:
    static constexpr std::pair<const char*, const char*> kFiles[] = {
        {"a.mp3", "b"}, {"b.mp3", "a"}, {"c.mp3", "d"}};
    Scratch scratch_;
};

int StepsOfRun(Journal journal) {
    const RenameFolder f;
    FaultyIo io(f.folder, f.stash, journal);
    RunResult r;
    {
        const orvo::ScopedDiskIo use(io);
        r = Run(f.args());
    }
    return r.status == 0 && ListOf(QString::fromStdString(f.folder)) == f.newNames ? io.steps()
                                                                                   : -1;
}

// The journal of a folder, written as a run would.
std::string JournalText(const std::string& folder, orvo::RenameBatch batch) {
    struct stat st {};
    ::stat(folder.c_str(), &st);
    return orvo::EncodeRenameJournal(batch, st.st_dev, st.st_ino);
}

orvo::RenameBatch SampleBatch() {
    orvo::RenameBatch batch;
    batch.made = {"Band", "Band/Album"};
    batch.entries = {{"a.mp3", "Band/Album/b.mp3", ".orvo-renaming-Ab12cD-0", 7, 1234},
                     {"b.mp3", "a.mp3", ".orvo-renaming-Ab12cD-1", 7, 1235}};
    return batch;
}

} // namespace

class TestRenameJournal : public QObject {
    Q_OBJECT

private slots:
    void stoppedRunEndsAllOldOrAllNew_data();
    void stoppedRunEndsAllOldOrAllNew();
    void journalIsTakenOnlyWhole_data();
    void journalIsTakenOnlyWhole();
    void plantedJournalIsLeftAlone_data();
    void plantedJournalIsLeftAlone();
};

void TestRenameJournal::stoppedRunEndsAllOldOrAllNew_data() {
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<Journal>("journal");
    QTest::newRow("stopped") << Ending::Stopped << Journal::Unordered;
    QTest::newRow("power cut, every file flushed") << Ending::PowerCut << Journal::Unordered;
    QTest::newRow("power cut, journal in order") << Ending::PowerCut << Journal::InOrder;
}

// The run ends after each call to the disk in turn; the next run in the folder finishes it.
void TestRenameJournal::stoppedRunEndsAllOldOrAllNew() {
    QFETCH(Ending, ending);
    QFETCH(Journal, journal);
    const int steps = StepsOfRun(journal);
    QVERIFY(steps > 0);
    for (int step = 1; step <= steps; ++step) {
        const RenameFolder f;
        const int exit = InChild([&] {
            FaultyIo io(f.folder, f.stash, journal);
            ending == Ending::Stopped ? io.stopAfter(step) : io.cutAfter(step);
            const orvo::ScopedDiskIo use(io);
            Run(f.args());
            return 0;
        });
        QCOMPARE(exit, ending == Ending::Stopped ? kStoppedExit : kCutExit);
        orvo::RecoverRenames(f.folder, [](const std::string&) {});
        const Listing after = ListOf(QString::fromStdString(f.folder));
        QStringList names;
        for (const auto& [name, bytes] : after)
            names << name;
        QVERIFY2(after == f.oldNames || after == f.newNames,
                 qPrintable("step " + QString::number(step) + ": " + names.join(", ")));
    }
}

// The journals of the table belong to the folder of the fixtures, which outlives every row.
void TestRenameJournal::journalIsTakenOnlyWhole_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("taken");
    const std::string folder = FixturePath("").toStdString();
    const std::string whole = JournalText(folder, SampleBatch());
    std::string flipped = whole;
    flipped[whole.size() / 2] ^= 0x20; // in a name: only the checksum tells
    orvo::RenameBatch outside = SampleBatch();
    outside.entries[1].newName = "../a.mp3";
    orvo::RenameBatch absolute = SampleBatch();
    absolute.made = {"/tmp/x"};
    orvo::RenameBatch notOurs = SampleBatch();
    notOurs.entries[0].tempName = "b.mp3";
    const auto row = [](const char* name, const std::string& text, bool taken) {
        QTest::newRow(name) << QByteArray::fromStdString(text) << taken;
    };
    row("whole", whole, true);
    row("cut short", whole.substr(0, whole.size() - 1), false);
    row("a byte changed", flipped, false);
    row("another folder's", JournalText(QDir::tempPath().toStdString(), SampleBatch()), false);
    row("a new name out of the folder", JournalText(folder, outside), false);
    row("a folder made elsewhere", JournalText(folder, absolute), false);
    row("a temporary name that is a file's", JournalText(folder, notOurs), false);
}

void TestRenameJournal::journalIsTakenOnlyWhole() {
    QFETCH(QByteArray, text);
    QFETCH(bool, taken);
    struct stat st {};
    QVERIFY(::stat(FixturePath("").toLocal8Bit().constData(), &st) == 0);
    const auto batch = orvo::DecodeRenameJournal(text.toStdString(), st.st_dev, st.st_ino);
    QCOMPARE(batch.has_value(), taken);
    if (taken) {
        QCOMPARE(batch->made, SampleBatch().made);
        QCOMPARE(batch->entries.size(), size_t(2));
        QCOMPARE(batch->entries[0].newName, std::string("Band/Album/b.mp3"));
        QCOMPARE(batch->entries[1].inode, uint64_t(1235));
    }
}

enum class Planted { OtherUser, Link };

void TestRenameJournal::plantedJournalIsLeftAlone_data() {
    QTest::addColumn<Planted>("planted");
    if (::geteuid() == 0) // only root can give a file to another user here
        QTest::newRow("another user's") << Planted::OtherUser;
    QTest::newRow("a link to a journal elsewhere") << Planted::Link;
}

// A journal that would rename a.mp3 to b.mp3, but that another user could have put there: the
// next run leaves it and the files alone.
void TestRenameJournal::plantedJournalIsLeftAlone() {
    QFETCH(Planted, planted);
    Scratch s;
    QDir().mkpath(s.path("music"));
    s.write("music/a.mp3", "the file a");
    const std::string folder = s.path("music").toStdString();
    struct stat st {};
    ::stat((folder + "/a.mp3").c_str(), &st);
    orvo::RenameBatch batch;
    batch.entries = {
        {"a.mp3", "b.mp3", ".orvo-renaming-Ab12cD-0", uint64_t(st.st_dev), uint64_t(st.st_ino)}};
    const QByteArray text = QByteArray::fromStdString(JournalText(folder, batch));
    const QString name = "music/.orvo-renames-Ab12cD";
    if (planted == Planted::OtherUser) {
        s.write(name, text);
        QVERIFY(::chown(s.path(name).toLocal8Bit().constData(), 65534, 65534) == 0);
    } else {
        s.write("elsewhere", text);
        QVERIFY(QFile::link(s.path("elsewhere"), s.path(name)));
    }
    const Listing before = ListOf(s.path("music"));
    std::string notices;
    orvo::RecoverRenames(folder, [&](const std::string& line) { notices += line + "\n"; });
    QCOMPARE(ListOf(s.path("music")), before);
    QVERIFY(QFileInfo(s.path(name)).isSymLink() || QFile::exists(s.path(name)));
    if (planted == Planted::OtherUser)
        QVERIFY2(notices.find("another user") != std::string::npos, notices.c_str());
}

QObject* MakeRenameJournalTest() {
    return new TestRenameJournal;
}

#include "tst_renamejournal.moc"
