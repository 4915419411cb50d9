// SPDX-License-Identifier: GPL-3.0-or-later
// Changes written through pieces: the stream behaves as TagLib's in-memory stream, files come out
// as the in-memory path makes them, and writes in place survive a kill at any moment.
#include <QTest>

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

#include <climits>
#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <taglib/tbytevectorstream.h>

#include "tests/tool/toolfixture.h"
#include "tool/base/fd.h"
#include "tool/contents/piecestream.h"
#include "tool/disk/recoveryfile.h"
#include "tool/disk/replacer.h"
#include "tool/runs/tagrun.h"
#include "tool/tags/audiofile.h"

using namespace orvotest;

namespace {

constexpr long long kDefaultLimit = 1LL << 20;

// Sets which way files are changed for as long as it lives.
class WritePath {
public:
    explicit WritePath(bool pieces) { orvotest::SetInMemoryLimit(pieces ? 0 : 1LL << 40); }
    ~WritePath() { orvotest::SetInMemoryLimit(kDefaultLimit); }
};

QByteArray FromVector(const TagLib::ByteVector& v) {
    return QByteArray(v.data(), int(v.size()));
}

orvo::Bytes BytesOf(const QByteArray& a) {
    return orvo::Bytes(reinterpret_cast<const unsigned char*>(a.constData()), size_t(a.size()));
}

// The MP3 fixture's frames, repeated to a file of at least `size` bytes, without tags.
QByteArray LongMp3(int size) {
    const QByteArray tone = ReadAll(FixturePath("tone.mp3"));
    QByteArray out;
    while (out.size() < size)
        out += tone;
    return out;
}

} // namespace

class TestPieces : public QObject {
    Q_OBJECT

private slots:
    void streamActsAsMemoryStream();
    void keepsRunsOfTheOriginal_data();
    void keepsRunsOfTheOriginal();
    void sameFileEitherWay_data();
    void sameFileEitherWay();
    void tagThatFitsIsWrittenInPlace();
    void newTagKeepsAudioInItsBlock();
    void flacFramesKeepTheirBlock();
    void tornPatchIsDropped();
    void interruptedPatchIsFinished();
    void killedInPlaceWritesLeaveOldOrNew();
    void refusesWhatNoByteVectorHolds();
    void fileOverFourGibibytesIsLeftAlone();
};

// Random edits, the same on both streams: every read, position and length agrees.
void TestPieces::streamActsAsMemoryStream() {
    QRandomGenerator random(20261213);
    const QByteArray original = LongMp3(20000);
    for (int trial = 0; trial < 200; ++trial) {
        orvo::PieceStream pieces(BytesOf(original), "a.mp3");
        TagLib::ByteVectorStream memory(TagLib::ByteVector(original.constData(), original.size()));
        for (int step = 0; step < 30; ++step) {
            const long length = memory.length();
            const unsigned long at = random.bounded(quint32(length + 10));
            const unsigned long n = random.bounded(3000u);
            const TagLib::ByteVector data(static_cast<unsigned int>(random.bounded(3000u)),
                                          char('a' + step % 26));
            switch (random.bounded(6)) {
            case 0:
                pieces.seek(long(at));
                memory.seek(long(at));
                QCOMPARE(FromVector(pieces.readBlock(n)), FromVector(memory.readBlock(n)));
                break;
            case 1:
                if (long(at) <= length) {
                    pieces.seek(long(at));
                    memory.seek(long(at));
                    pieces.writeBlock(data);
                    memory.writeBlock(data);
                }
                break;
            case 2:
                if (long(at + n) <= length) {
                    pieces.insert(data, at, n);
                    memory.insert(data, at, n);
                }
                break;
            case 3:
                if (long(at) <= length) {
                    pieces.removeBlock(at, n);
                    memory.removeBlock(at, n);
                }
                break;
            case 4:
                pieces.truncate(long(at));
                memory.truncate(long(at));
                break;
            default:
                pieces.seek(-long(n % 100), TagLib::IOStream::End);
                memory.seek(-long(n % 100), TagLib::IOStream::End);
                break;
            }
            QCOMPARE(pieces.length(), memory.length());
            QCOMPARE(pieces.tell(), memory.tell());
        }
        QCOMPARE(FromVector(pieces.contents()), FromVector(*memory.data()));
    }
}

// One edit of a file of 1000 bytes, then whether the original's bytes [200, 800) (the audio, say)
// come through as runs of the original, and whether every such run kept its place.
void TestPieces::keepsRunsOfTheOriginal_data() {
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QByteArray>("inserted");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<bool>("inPlace");
    const struct {
        const char* name;
        int at, removed;
        const char* inserted;
        bool kept, inPlace;
    } rows[] = {
        {"untouched", 0, 0, "", true, true},
        {"split, nothing between", 500, 0, "", true, true},
        {"moved later", 100, 0, "abc", true, false},
        {"moved earlier", 100, 50, "", true, false},
        {"new bytes right before", 200, 0, "abc", true, false},
        {"new bytes right after", 800, 0, "abc", true, false},
        {"byte before replaced", 199, 1, "x", true, true},
        {"byte after replaced", 800, 1, "x", true, true},
        {"file cut right after", 800, 200, "", true, true},
        {"first byte replaced", 200, 1, "x", false, true},
        {"last byte replaced", 799, 1, "x", false, true},
        {"first byte removed", 200, 1, "", false, false},
        {"last byte removed", 799, 1, "", false, false},
        {"file cut one byte short", 799, 201, "", false, true},
        {"split by new bytes", 500, 0, "abc", false, false},
        {"one byte missing in the middle", 500, 1, "", false, false},
    };
    for (const auto& r : rows)
        QTest::newRow(r.name) << r.at << r.removed << QByteArray(r.inserted) << r.kept << r.inPlace;
}

void TestPieces::keepsRunsOfTheOriginal() {
    QFETCH(int, at);
    QFETCH(int, removed);
    QFETCH(QByteArray, inserted);
    QByteArray original;
    for (int i = 0; i < 1000; ++i)
        original += char(i * 7);
    orvo::PieceStream pieces(BytesOf(original), "a.mp3");
    pieces.insert(TagLib::ByteVector(inserted.constData(), unsigned(inserted.size())), unsigned(at),
                  unsigned(removed));
    QTEST(pieces.keepsRun(200, 800), "kept");
    QTEST(pieces.keepsOffsets(), "inPlace");
    // The whole file comes through only where nothing was edited.
    QCOMPARE(pieces.keepsRun(0, 1000), removed == 0 && inserted.isEmpty());
}

// Each edit, made once in memory and once through pieces, gives the same bytes and report.
void TestPieces::sameFileEitherWay_data() {
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("edit");
    const QStringList tag = {"--artist", "Someone", "--title", "Something"};
    const QStringList grow = {"--comment", QString(3000, 'x')};
    for (const char* ext : {"mp3", "flac", "ogg", "wv", "ape"}) {
        QTest::newRow(qPrintable(QString(ext) + ": new tag")) << ext << QStringList() << tag;
        QTest::newRow(qPrintable(QString(ext) + ": changed"))
            << ext << tag << QStringList{"--artist", "Other"};
        QTest::newRow(qPrintable(QString(ext) + ": grown")) << ext << tag << grow;
        QTest::newRow(qPrintable(QString(ext) + ": removed"))
            << ext << tag << QStringList{"--remove"};
    }
    QTest::newRow("mpc: new tag") << "mpc" << QStringList() << (QStringList{"--ape2"} << tag);
    QTest::newRow("mp3: ID3v2 removed") << "mp3" << tag << QStringList{"--removeid3v2"};
    QTest::newRow("mp3: to ID3v2.3") << "mp3" << tag << QStringList{"--oldtype", "--artist", "X"};
    QTest::newRow("long mp3: new tag") << "long" << QStringList() << tag;
    QTest::newRow("long mp3: grown") << "long" << tag << grow;
}

void TestPieces::sameFileEitherWay() {
    QFETCH(QString, ext);
    QFETCH(QStringList, first);
    QFETCH(QStringList, edit);
    Scratch s;
    QByteArray results[2];
    std::string reports[2];
    for (const bool pieces : {false, true}) {
        const QString f =
            s.path(QString("song%1.").arg(int(pieces)) + (ext == "long" ? "mp3" : ext));
        if (ext == "long")
            s.write(QFileInfo(f).fileName(), LongMp3(1200000));
        else
            QFile::copy(FixturePath("tone." + ext), f);
        if (!first.isEmpty())
            QCOMPARE(Run(QStringList(first) << f).status, 0);
        const WritePath path(pieces);
        const RunResult r = Run(QStringList(edit) << f);
        QVERIFY2(r.status == 0, r.err.c_str());
        results[pieces] = ReadAll(f);
        reports[pieces] = WithoutUndoLine(r.out.substr(r.out.find('\n')));
    }
    QCOMPARE(results[1], results[0]);
    QCOMPARE(reports[1], reports[0]);
}

// A change that fits the tag's room writes a few kilobytes in place: the file keeps its inode,
// and nothing is left beside it.
void TestPieces::tagThatFitsIsWrittenInPlace() {
    Scratch s;
    s.write("song.mp3", LongMp3(1200000));
    const QString f = s.path("song.mp3");
    QCOMPARE(Run({"--artist", "First", f}).status, 0);
    struct stat before {};
    ::stat(f.toLocal8Bit().constData(), &before);
    const RunResult r = Run({"--artist", "Second", f});
    QVERIFY2(r.status == 0, r.err.c_str());
    struct stat after {};
    ::stat(f.toLocal8Bit().constData(), &after);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_size, before.st_size);
    QCOMPARE(TagField(f, "ARTIST"), QString("Second"));
    QCOMPARE(QDir(s.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// A new tag on a large file is padded so that the audio keeps its place within a disk block.
void TestPieces::newTagKeepsAudioInItsBlock() {
    Scratch s;
    const QByteArray audio = LongMp3(1200000);
    s.write("song.mp3", "junk" + audio); // the audio starts at 4
    const QString f = s.path("song.mp3");
    QCOMPARE(Run({"--artist", "Someone", f}).status, 0);
    const QByteArray after = ReadAll(f);
    const int at = after.indexOf(audio);
    QVERIFY(at > 0);
    QCOMPARE(at % 4096, 4);
    QCOMPARE(TagField(f, "ARTIST"), QString("Someone"));
}

// FLAC metadata that outgrows its padding moves the frames: the padding block that ends it is
// grown so that they keep their place within a disk block, and the file reads as written.
void TestPieces::flacFramesKeepTheirBlock() {
    Scratch s;
    const QString f = s.add("flac", "song.flac");
    const QByteArray before = ReadAll(f);
    const uint64_t alignFrom = TestPolicy().alignFrom;
    TestPolicy().alignFrom = 0;
    SetInMemoryLimit(0);
    const RunResult r = Run({"--comment", QString(20000, 'c'), f});
    SetInMemoryLimit(1LL << 20);
    TestPolicy().alignFrom = alignFrom;
    QVERIFY2(r.status == 0, r.err.c_str());
    const QByteArray after = ReadAll(f);
    const QByteArray frames = before.right(before.size() / 2);
    const qsizetype was = before.indexOf(frames), now = after.indexOf(frames);
    QVERIFY(now > was); // past the padding there was
    QCOMPARE(now % 4096, was % 4096);
    QCOMPARE(after.mid(now), before.mid(was));
    QCOMPARE(TagField(f, "COMMENT"), QString(20000, 'c'));
}

// A patch file that was not written whole proves nothing: its file is untouched, and so is the
// patch file, which the run names.
void TestPieces::tornPatchIsDropped() {
    Scratch s;
    s.write("song.mp3", LongMp3(1200000));
    const QString f = s.path("song.mp3");
    QCOMPARE(Run({"--artist", "First", f}).status, 0);
    const QByteArray tagged = ReadAll(f);
    struct stat st {};
    ::stat(f.toLocal8Bit().constData(), &st);
    const QString patch =
        QString(".song.mp3.orvo-patch-%1-Abc123").arg(qulonglong(st.st_ino), 0, 16);
    s.write(patch, "orvo patch 1\n\x01\x02"); // cut short
    s.write("other.mp3", ReadAll(FixturePath("tone.mp3")));
    const RunResult r = Run({"--artist", "X", s.path("other.mp3")});
    QCOMPARE(r.status, 0);
    QCOMPARE(ReadAll(f), tagged);
    QCOMPARE(ReadAll(s.path(patch)), QByteArray("orvo patch 1\n\x01\x02"));
    QVERIFY2(r.out.find(patch.toStdString() + ": holds the changes") != std::string::npos,
             r.out.c_str());
}

// A write in place that stopped half way, as a crash leaves it: the patch file is whole, the
// file holds part of the new bytes. The next run in the folder writes them all.
void TestPieces::interruptedPatchIsFinished() {
    Scratch s;
    s.write("song.mp3", LongMp3(1200000));
    const QString f = s.path("song.mp3");
    QCOMPARE(Run({"--artist", "First", f}).status, 0);
    const QByteArray old = ReadAll(f);
    s.write("model.mp3", old);
    QCOMPARE(Run({"--artist", "Second", s.path("model.mp3")}).status, 0);
    const QByteArray now = ReadAll(s.path("model.mp3"));
    QFile::remove(s.path("model.mp3"));
    QCOMPARE(now.size(), old.size());
    int from = 0, until = old.size();
    while (old[from] == now[from])
        ++from;
    while (old[until - 1] == now[until - 1])
        --until;
    struct stat st {};
    ::stat(f.toLocal8Bit().constData(), &st);
    orvo::Patch patch;
    {
        const orvo::Fd fd(::open(f.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC));
        patch.before = orvo::OriginalFile::Of(fd.get()).identity;
    }
    patch.newSize = uint64_t(old.size());
    patch.regions.push_back({uint64_t(from), now.mid(from, until - from).toStdString()});
    const QString name =
        QString(".song.mp3.orvo-patch-%1-Abc123").arg(qulonglong(st.st_ino), 0, 16);
    s.write(name, QByteArray::fromStdString(orvo::EncodePatch(patch)));
    const int half = (from + until) / 2;
    s.write("song.mp3", now.left(half) + old.mid(half));
    s.add("mp3", "other.mp3");
    const RunResult r = Run({"--artist", "X", s.path("other.mp3")});
    QVERIFY2(r.out.find("song.mp3: finished writing") != std::string::npos, r.out.c_str());
    QCOMPARE(ReadAll(f), now);
    QVERIFY(!QFile::exists(s.path(name)));
}

// Runs changing tags in place, killed at random moments: once orvo has run again in the folder,
// every file is the old or the new one, byte for byte.
void TestPieces::killedInPlaceWritesLeaveOldOrNew() {
    Scratch s;
    const int files = 40;
    QStringList paths;
    QByteArray list;
    for (int i = 0; i < files; ++i) {
        paths << s.path(QString("music/%1.mp3").arg(i, 2, 10, QChar('0')));
        list += "\"" + paths.last().toUtf8() + "\"\r\n";
    }
    QDir().mkpath(s.path("music"));
    s.write("music/model.mp3", LongMp3(1100000));
    const QString model = s.path("music/model.mp3");
    QCOMPARE(Run({"--artist", "Version 0", model}).status, 0);
    s.write("list.txt", list);
    // How long a whole run takes, so that the kills fall within one.
    for (const QString& p : paths)
        s.write(QDir(s.path()).relativeFilePath(p), ReadAll(model));
    QElapsedTimer timer;
    timer.start();
    QProcess whole;
    whole.start(OrvoProgram(), {"@" + s.path("list.txt"), "--artist", "Version 0.5"});
    QVERIFY(whole.waitForFinished());
    const quint32 window = quint32(std::max<qint64>(timer.nsecsElapsed() / 1000, 1000));
    QRandomGenerator random(7);
    for (int trial = 1; trial <= 16; ++trial) {
        const QByteArray old = ReadAll(model);
        for (const QString& p : paths)
            s.write(QDir(s.path()).relativeFilePath(p), old);
        const QString artist = QString("Version %1").arg(trial);
        QCOMPARE(Run({"--artist", artist, model}).status, 0);
        const QByteArray now = ReadAll(model);
        QVERIFY(now.size() == old.size()); // the change fits: written in place
        QProcess p;
        p.start(OrvoProgram(), {"@" + s.path("list.txt"), "--artist", artist});
        QVERIFY(p.waitForStarted());
        QThread::usleep(random.bounded(window * 3 / 4));
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished();
        // Any run in the folder finishes what the killed one began.
        const RunResult after = Run({"--title", "", s.path("music/model.mp3")});
        QCOMPARE(after.status, 0);
        const int finished = QString::fromStdString(after.out).count("finished writing");
        int changed = 0;
        for (const QString& f : paths) {
            const QByteArray bytes = ReadAll(f);
            QVERIFY2(bytes == old || bytes == now, qPrintable(f));
            changed += bytes == now;
        }
        QVERIFY(QDir(s.path("music")).entryList({".*"}, QDir::Files | QDir::Hidden).isEmpty());
        qInfo("trial %d: %d of %d files new, %d of them finished by the next run", trial, changed,
              files, finished);
    }
}

// TagLib asks for lengths as unsigned long and a ByteVector holds up to 2^32 - 1 bytes: what is
// longer is refused, the stream left as it was, never cut to 32 bits and copied whole.
void TestPieces::refusesWhatNoByteVectorHolds() {
    const QByteArray original = LongMp3(5000);
    constexpr long kFiveGiB = 5L << 30;
    {
        orvo::PieceStream pieces(BytesOf(original), "a.mp3");
        pieces.truncate(kFiveGiB);
        QVERIFY(pieces.refused());
        QCOMPARE(pieces.length(), long(original.size()));
        QVERIFY(pieces.unchanged());
    }
    {
        orvo::PieceStream pieces(BytesOf(original), "a.mp3");
        pieces.seek(kFiveGiB);
        pieces.writeBlock(TagLib::ByteVector("x", 1));
        QVERIFY(pieces.refused());
        QVERIFY(pieces.unchanged());
        pieces.seek(LONG_MAX);
        pieces.seek(10, TagLib::IOStream::Current); // would wrap to a negative position
        QVERIFY(pieces.tell() > 0);
        QVERIFY(pieces.readBlock(10).isEmpty());
    }
    {
        // A long read at a short end gives what there is, as a read at the end of a file does.
        orvo::PieceStream pieces(BytesOf(original), "a.mp3");
        TagLib::ByteVectorStream memory(TagLib::ByteVector(original.constData(), original.size()));
        QCOMPARE(FromVector(pieces.readBlock(kFiveGiB)), original);
        QVERIFY(!pieces.refused());
        // A write past the end fills the gap with zeros, as TagLib's own stream does.
        for (TagLib::IOStream* s :
             {static_cast<TagLib::IOStream*>(&pieces), static_cast<TagLib::IOStream*>(&memory)}) {
            s->seek(long(original.size()) + 7);
            s->writeBlock(TagLib::ByteVector("tail", 4));
        }
        QCOMPARE(FromVector(pieces.contents()), FromVector(*memory.data()));
    }
}

// A sparse M4A of 4.5 GiB whose one item atom claims all but its first bytes: TagLib reads the
// item whole, which once overflowed the heap. The file is named with the reason and left as it
// was; its holes take no room on the disk.
void TestPieces::fileOverFourGibibytesIsLeftAlone() {
    const qint64 size = (9LL << 30) / 2;
    Scratch s;
    const QString path = s.path("big.m4a");
    // Every atom from moov down runs to the end of the file, with its size in 64 bits.
    QByteArray head = Mp4Atom("ftyp", QByteArray("M4A \0\0\0\0M4A mp42isom", 20));
    const char* chain[] = {"moov", "udta", "meta", "ilst", "\xA9nam"};
    for (const char* type : chain) {
        QByteArray length(8, '\0');
        qToBigEndian(quint64(size - head.size()), length.data());
        head += QByteArray("\0\0\0\1", 4) + QByteArray(type, 4) + length;
        if (QByteArray(type) == "meta")
            head += QByteArray(4, '\0'); // version and flags
    }
    head += Mp4Atom("data", QByteArray("\0\0\0\1\0\0\0\0Title", 13));
    {
        const orvo::Fd fd(::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT, 0644));
        QVERIFY(fd && ::write(fd.get(), head.constData(), size_t(head.size())) == head.size());
        QVERIFY(::ftruncate(fd.get(), size) == 0);
    }
    for (const QStringList& args : {QStringList{"--artist", "X"}, QStringList{"--remove"}}) {
        const RunResult r = Run(QStringList(args) << path);
        QCOMPARE(r.status, 1);
        QCOMPARE(QString::fromStdString(r.err),
                 "orvo: " + Shown(path) + ": " + orvo::kClaimsTooMuch + "\n");
    }
    struct stat st;
    QVERIFY(::stat(path.toLocal8Bit().constData(), &st) == 0);
    QCOMPARE(qint64(st.st_size), size);
    QVERIFY(st.st_blocks * 512 < (64 << 20)); // still sparse: nothing was copied
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.read(head.size()), head);
    QCOMPARE(QDir(s.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

QObject* MakePieceTest() {
    return new TestPieces;
}

#include "tst_pieces.moc"
