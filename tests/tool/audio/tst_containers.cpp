// SPDX-License-Identifier: GPL-3.0-or-later
// Containers come through a change whole: files of every container orvo writes, built byte by
// byte, go through every kind of change, and a strict reader must find the same audio packets
// in them after each, within the sizes of every parent. Files written as a stream get sizes
// that hold their sound; what cannot be kept whole is refused and left as it was.
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <taglib/id3v2tag.h>

#include "tests/tool/audio/containerbytes.h"
#include "tests/tool/toolfixture.h"
#include "tool/audio/guard.h"

using namespace orvotest;
using orvo::AudioLayout;
using orvo::AudioVerdict;

Q_DECLARE_METATYPE(orvo::AudioVerdict)

namespace {

// ---- The strict readers: the audio as packets' hashes, or not ok ----

struct Sound {
    // False until the reader has walked the whole structure without meeting a size that overruns
    // its parent, so a default Sound is the verdict "not a readable file".
    bool ok = false;
    // One SHA-1 hash per piece of audio, in file order, so two files compare equal only when list
    // equality finds the same pieces in the same order.
    QList<QByteArray> packets;
};

// Splits the bytes into consecutive pieces of the given size, the last one possibly shorter. For
// example, 2001 bytes at 512 give pieces of 512, 512, 512 and 465, so four hashes. Empty bytes add
// nothing. The size must be positive whenever the bytes are not empty.
void AddPackets(Sound& s, const QByteArray& bytes, int size) {
    for (qsizetype at = 0; at < bytes.size(); at += size)
        s.packets << QCryptographicHash::hash(bytes.mid(at, size), QCryptographicHash::Sha1);
}

// Chunks only within the form's size, each within the form; the sound chunk's payload in
// packets of 512 bytes.
Sound ReadForm(const QByteArray& f, const char* container, Order order, const char* sound) {
    Sound s;
    // A form starts with a 4-byte id, a 4-byte size and a 4-byte form type, so anything shorter
    // than 12 bytes is refused before any size is read.
    if (!f.startsWith(container) || f.size() < 12)
        return s;
    // Reads a 32-bit size field at the given offset in the form's byte order: little for RIFF, big
    // for FORM.
    const auto size = [&](qsizetype at) {
        return qint64(order == Order::Big ? ReadBe32(f, at) : ReadLe32(f, at));
    };
    // The form's size counts from byte 8, so a RIFF size of 2036 ends the form at offset 2044.
    const qint64 end = 8 + size(4);
    // A form claiming more bytes than the file holds is not ok. This is what rejects a streamed
    // form size of all ones.
    if (end > f.size())
        return s;
    // Chunks are walked while a whole 8-byte chunk header still fits before the form's end. Fewer
    // than 8 trailing bytes inside the form are passed over.
    for (qint64 pos = 12; end - pos >= 8;) {
        const qint64 length = size(pos + 4);
        // A chunk running past the form's end makes the whole file not ok, even when it is not the
        // sound chunk.
        if (pos + 8 + length > end)
            return s;
        // Every chunk with the sound id adds its payload. For SSND that payload includes the 8
        // bytes before the samples, which is why the streamed AIFF rows expect eight zero bytes in
        // front of the PCM.
        if (f.mid(pos, 4) == sound)
            AddPackets(s, f.mid(pos + 8, length), 512);
        // An odd-length chunk is followed by one pad byte. A length of 2001 therefore moves the
        // walk on by 8 + 2001 + 1 = 2010 bytes.
        pos += 8 + length + (length & 1);
    }
    // Reached only when every chunk ended inside the form.
    s.ok = true;
    return s;
}

// The pages of the stream put together: the first packet, the metadata blocks up to the one
// flagged last (each as long as its packet), then frames, each beginning with a sync code.
Sound ReadOggFlac(const QByteArray& f) {
    Sound s;
    QList<QByteArray> packets;
    QByteArray open;
    // Pages must follow each other back to back from offset 0. Each needs its 27-byte fixed header
    // before the lacing table.
    for (qsizetype pos = 0; pos + 27 <= f.size();) {
        // Any bytes between pages, or a page not starting with the capture pattern, make the
        // stream not ok.
        if (f.mid(pos, 4) != "OggS")
            return s;
        // Byte 26 of the page header counts the lacing values that follow the fixed header.
        const int segments = quint8(f[pos + 26]);
        // The page body begins right after the lacing table.
        qsizetype body = pos + 27 + segments;
        // A lacing value of 255 continues the packet into the next segment, even across pages. A
        // smaller value ends it. A packet still open after the last page stays in open and is
        // never counted.
        for (int i = 0; i < segments; ++i) {
            const int n = quint8(f[pos + 27 + i]);
            open += f.mid(body, n);
            body += n;
            if (n < 255)
                packets << open, open.clear();
        }
        pos = body;
    }
    // The first packet must be the Ogg FLAC mapping header, which opens with the byte 0x7F and
    // then "FLAC".
    if (packets.isEmpty() || !packets[0].startsWith("\x7F"
                                                    "FLAC"))
        return s;
    qsizetype i = 1;
    // Byte 13 of the first packet holds the header byte of the first metadata block. Its top bit
    // says whether that block is the last one.
    bool last = quint8(packets[0][13]) & 0x80;
    // Each following packet must be exactly one metadata block, until a block flagged last.
    for (; !last && i < packets.size(); ++i) {
        const QByteArray& b = packets[i];
        // A block's length is the low 24 bits of its first four bytes, and the packet must be
        // exactly 4 bytes longer than that. A packet opening with the frame sync here means frames
        // began before any block was flagged last.
        if (b.size() < 4 || b.startsWith("\xFF\xF8") ||
            b.size() != 4 + qsizetype(ReadBe32(b, 0) & 0xFFFFFF))
            return s;
        // The top bit of the block's first byte is the last flag that ends the metadata.
        last = quint8(b[0]) & 0x80;
    }
    // Every packet after the metadata must be a frame, and each is hashed whole as one piece.
    for (; i < packets.size(); ++i) {
        if (!packets[i].startsWith("\xFF\xF8"))
            return s;
        AddPackets(s, packets[i], packets[i].size());
    }
    // If the packets ran out before a block was flagged last, the stream is not ok. This is the
    // case the "no block flagged last" row relies on.
    s.ok = last;
    return s;
}

// The Data Object where the Header Object's size ends it, and the packets it counts.
Sound ReadWma(const QByteArray& f) {
    Sound s;
    // The file must open with the Header Object's GUID.
    if (!f.startsWith(kAsfHeader))
        return s;
    // The 64-bit size at offset 16 of the Header Object is where the Data Object must begin.
    const qint64 data = qFromLittleEndian<qint64>(f.constData() + 16);
    // The Data Object needs 50 bytes before its packets: its GUID at the start, then the packet
    // count at 40.
    if (data + 50 > f.size() || f.mid(data, 16) != kAsfData)
        return s;
    const qint64 count = qFromLittleEndian<qint64>(f.constData() + data + 40);
    // All counted packets of fixed size kAsfPacket must lie inside the file.
    if (data + 50 + count * kAsfPacket > f.size())
        return s;
    AddPackets(s, f.mid(data + 50, count * kAsfPacket), kAsfPacket);
    s.ok = true;
    return s;
}

// After an ID3v2 tag (by its size), the header, the seek table and the frames it lists, which
// must end before an ID3v1 tag.
Sound ReadTta(const QByteArray& f) {
    Sound s;
    qsizetype at = 0;
    // The ID3v2 size is stored in bytes 6 to 9 at 7 bits each. The bytes 00 00 02 01 give 2 × 128
    // + 1 = 257.
    if (f.startsWith("ID3"))
        for (int i = 6; i < 10; ++i)
            at = at << 7 | quint8(f[i]);
    // The size excludes the tag's own 10-byte header. With the example above, the TTA header is
    // looked for at 267.
    at += f.startsWith("ID3") ? 10 : 0;
    if (f.mid(at, 4) != "TTA1")
        return s;
    const quint32 samples = ReadLe32(f, at + 14);
    // The frame count is the sample count divided by 8359, rounded up. For example, 20000 samples
    // give 3 frames.
    const int frames = int((samples + 8358) / 8359);
    // Frames begin after the 22-byte header, the seek table of 4 bytes per frame, and the 4-byte
    // checksum after the table.
    qsizetype pos = at + 22 + 4 * frames + 4;
    for (int i = 0; i < frames; ++i) {
        // Each seek table entry is one frame's length. The frame is hashed whole, and the walk
        // moves on by that length.
        const quint32 length = ReadLe32(f, at + 22 + 4 * i);
        AddPackets(s, f.mid(pos, length), int(length));
        pos += length;
    }
    // A 128-byte ID3v1 tag at the very end, opening with "TAG", is not audio, so frames must end
    // before it.
    const qsizetype end = f.size() - (f.right(128).startsWith("TAG") ? 128 : 0);
    s.ok = pos <= end;
    return s;
}

// A module as built, but for the fields that a change may write; a field that reached the end
// of the built file (the IT message) may have grown or shrunk there.
Sound ReadModule(QByteArray f, const QList<int>& fields, qsizetype builtSize) {
    // The file is taken by value because the text fields are blanked or cut before hashing.
    Sound s;
    // Fields come as offset and length pairs, as Flat lays them out.
    for (int i = 0; i + 1 < fields.size(); i += 2) {
        // A field that ended exactly at the built file's end is cut off with everything after it,
        // so growing or shrinking it there does not change the hashes.
        if (fields[i] + fields[i + 1] == builtSize)
            f.truncate(fields[i]);
        else
            f.replace(fields[i], fields[i + 1], QByteArray(fields[i + 1], '\0'));
    }
    // With fields zeroed in place, every other byte keeps its offset, so pieces of 256 compare the
    // rest of the module position by position.
    AddPackets(s, f, 256);
    // Modules are never refused here. Only the hashes decide.
    s.ok = true;
    return s;
}

// Chooses the strict reader by kind. Any kind not named here is read as a module, using fields and
// the built size.
Sound ReadSound(const QString& kind, const QByteArray& f, const QList<int>& fields,
                qsizetype builtSize) {
    if (kind == "wav")
        return ReadForm(f, "RIFF", Order::Little, "data");
    if (kind == "aiff")
        return ReadForm(f, "FORM", Order::Big, "SSND");
    if (kind == "ogg flac")
        return ReadOggFlac(f);
    if (kind == "wma")
        return ReadWma(f);
    if (kind == "tta")
        return ReadTta(f);
    return ReadModule(f, fields, builtSize);
}

// ---- The files ----

QByteArray Id3v2Tag(const char* title) {
    // Renders a TagLib ID3v2 tag carrying only a title, as raw bytes to put in an "id3 " chunk.
    TagLib::ID3v2::Tag tag;
    tag.setTitle(title);
    const TagLib::ByteVector v = tag.render();
    return QByteArray(v.data(), qsizetype(v.size()));
}

// The same call is used both to build a file and to state the sound a reader must find in it.
QByteArray Pcm(int n = 2000) {
    return Payload(n, 7);
}

// claimed is handed to Form as the form's size field. The rows pass all ones, zero, or a recorded
// value; the default of -1 leaves it to Form.
QByteArray Wav(const QByteArray& chunks, qint64 claimed = -1) {
    return Form("RIFF", "WAVE", chunks, Order::Little, claimed);
}

QByteArray Aiff(const QByteArray& chunks, const char* form = "AIFF", qint64 claimed = -1) {
    return Form("FORM", form, chunks, Order::Big, claimed);
}

// Eight zero bytes go before the samples inside the SSND payload, and ReadForm counts them as
// sound.
QByteArray Ssnd(const QByteArray& sound, qint64 claimed = -1) {
    return RiffChunk("SSND", QByteArray(8, '\0') + sound, Order::Big, claimed);
}

// Flattens offset and length pairs into the alternating list that ReadModule walks two at a time.
QList<int> Flat(const QList<QPair<int, int>>& fields) {
    QList<int> flat;
    for (const auto& [offset, length] : fields)
        flat << offset << length;
    return flat;
}

// name is what the refused column and the failure messages use. args go on the command line before
// the file's path.
struct Operation {
    const char* name;
    QStringList args;
};

// Order matters: each operation runs on the file the previous one left. The first sets the title
// to "First", which is checked after it. The last removes the tag, so no title remains at the end.
const Operation kOperations[] = {
    {"new tag", {"--title", "First"}},
    {"changed tag", {"--title", "Second", "--comment", "one"}},
    {"free field", {"-t", "MOOD=calm"}},
    {"old tag type", {"--oldtype", "--title", "Third"}},
    {"remove", {"--remove"}},
};

// Runs orvo on files changed in memory, or through pieces as files too large for memory are.
class WritePath {
public:
    // A limit of 0 sends every file through the path that writes in pieces. The destructor
    // restores the 1 MiB default, so the object must live across every run it is meant to cover.
    explicit WritePath(bool onCopy) { SetInMemoryLimit(onCopy ? 0 : kDefault); }
    ~WritePath() { SetInMemoryLimit(kDefault); }

private:
    // 1 << 20 = 1048576 bytes, well above the size of every file these tests build.
    static constexpr long long kDefault = 1LL << 20;
};

} // namespace

class TestContainers : public QObject {
    Q_OBJECT

private slots:
    void keepsEveryContainerWhole_data();
    void keepsEveryContainerWhole();
    void refusesWhatItCannotKeepWhole_data();
    void refusesWhatItCannotKeepWhole();
    void checksTheFormAfterTheWrite_data();
    void checksTheFormAfterTheWrite();
    void mendsOnlyStreamedSizes_data();
    void mendsOnlyStreamedSizes();
    void provesTheOggFlacChain_data();
    void provesTheOggFlacChain();
    void oggFlacDecodesAfterEveryChange_data();
    void oggFlacDecodesAfterEveryChange();
};

// One row per container. Empty refused, note and sound columns mean every operation is taken,
// nothing extra is reported, and the sound is read from the built bytes.
void TestContainers::keepsEveryContainerWhole_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QList<int>>("fields");   // modules: offset and length of each text field
    QTest::addColumn<QStringList>("refused"); // the operations the format cannot take
    QTest::addColumn<QString>("note");        // in the report of the first change
    QTest::addColumn<QByteArray>("sound");    // written as a stream: the sound a reader must find
    const QByteArray fmt = WavFormat();
    // A chunk with a 4-byte payload that follows the sound, so a change must not drop or shift it.
    const QByteArray cue = RiffChunk("cue ", Le32Bytes(0), Order::Little);
    const QByteArray bext = RiffChunk("bext", Payload(602, 9), Order::Little);
    QTest::newRow("wav") << "a.wav" << Wav(fmt + RiffChunk("data", Pcm(), Order::Little)) << "wav"
                         << QList<int>() << QStringList() << "" << QByteArray();
    QTest::newRow("wav, a chunk after the data")
        << "a.wav" << Wav(fmt + RiffChunk("data", Pcm(), Order::Little) + cue) << "wav"
        << QList<int>() << QStringList() << "" << QByteArray();
    // The reader finds no packets here. The check after the build expects exactly this row and the
    // soundless AIFF to be empty.
    QTest::newRow("wav, an empty data chunk before another chunk")
        << "a.wav" << Wav(fmt + RiffChunk("data", {}, Order::Little) + cue) << "wav" << QList<int>()
        << QStringList() << "" << QByteArray();
    // The text the report of the first change must carry for each streamed row.
    const char* mended = "sound chunk size mended";
    // Both the form and data sizes are all ones, so the strict reader refuses the file until orvo
    // mends them.
    QTest::newRow("wav streamed, sizes of all ones")
        << "a.wav" << Wav(fmt + RiffChunk("data", Pcm(), Order::Little, 0xFFFFFFFF), 0xFFFFFFFF)
        << "wav" << QList<int>() << QStringList() << mended << Pcm();
    QTest::newRow("wav streamed, sizes of nothing")
        << "a.wav" << Wav(fmt + RiffChunk("data", Pcm(), Order::Little, 0), 0) << "wav"
        << QList<int>() << QStringList() << mended << Pcm();
    QTest::newRow("wav streamed, then tagged by a program that kept its sizes")
        << "a.wav"
        << Wav(fmt + RiffChunk("data", Pcm(), Order::Little, 0xFFFFFFFF) +
                   RiffChunk("id3 ", Id3v2Tag("Old"), Order::Little),
               0xFFFFFFFF)
        << "wav" << QList<int>() << QStringList() << mended << Pcm();
    // The odd 2001-byte sound needs a pad byte, and the huge recorded sizes still overrun the
    // file.
    QTest::newRow("wav recorded, odd sound behind a bext chunk")
        << "a.wav"
        << Wav(bext + fmt + RiffChunk("data", Pcm(2001), Order::Little, 0x7FFFF000), 0x7FFFF024)
        << "wav" << QList<int>() << QStringList() << mended << Pcm(2001);
    const QByteArray comm = AiffCommon(1000);
    QTest::newRow("aiff") << "a.aiff" << Aiff(comm + Ssnd(Pcm())) << "aiff" << QList<int>()
                          << QStringList() << "" << QByteArray();
    // The expected sound includes the eight leading SSND bytes, because ReadForm hashes the whole
    // payload.
    QTest::newRow("aiff streamed, sizes of all ones")
        << "a.aiff" << Aiff(comm + Ssnd(Pcm(), 0xFFFFFFFF), "AIFF", 0xFFFFFFFF) << "aiff"
        << QList<int>() << QStringList() << mended << QByteArray(8, '\0') + Pcm();
    // A form size of 4 covers only the form type.
    QTest::newRow("aifc streamed, sizes of nothing")
        << "a.aifc" << Aiff(comm + Ssnd(Pcm(), 0), "AIFC", 4) << "aiff" << QList<int>()
        << QStringList() << mended << QByteArray(8, '\0') + Pcm();
    QTest::newRow("aiff without a sound chunk")
        << "a.aif" << Aiff(AiffCommon(0)) << "aiff" << QList<int>() << QStringList() << ""
        << QByteArray();
    // The comment block the last, as converters mux it; or padding after it.
    QTest::newRow("ogg flac, the comment last")
        << "a.oga" << OggFlac({FlacMetadata(0x84, VorbisComment())}) << "ogg flac" << QList<int>()
        << QStringList() << "" << QByteArray();
    QTest::newRow("ogg flac, padding last")
        << "a.oga"
        << OggFlac({FlacMetadata(4, VorbisComment()), FlacMetadata(0x81, QByteArray(64, '\0'))})
        << "ogg flac" << QList<int>() << QStringList() << "" << QByteArray();
    QTest::newRow("wma") << "a.wma" << Wma(5) << "wma" << QList<int>() << QStringList() << ""
                         << QByteArray();
    QTest::newRow("tta") << "a.tta" << Tta() << "tta" << QList<int>() << QStringList() << ""
                         << QByteArray();
    // Every module row refuses only the free-form field.
    const QStringList noFreeFields{"free field"};
    for (const auto& [name, module] :
         {std::pair{"a.mod", Mod()}, std::pair{"a.s3m", S3m()}, std::pair{"a.xm", Xm()},
          std::pair{"a.it", It(false)}, std::pair{"b.it", It(true)}})
        QTest::newRow(name) << name << module.bytes << "module" << Flat(module.fields)
                            << noFreeFields << "" << QByteArray();
}

// Every operation in turn, in memory and through pieces; after each, the same packets, and an
// undo that gives back the bytes before.
void TestContainers::keepsEveryContainerWhole() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, kind);
    QFETCH(QList<int>, fields);
    QFETCH(QStringList, refused);
    QFETCH(QString, note);
    QFETCH(QByteArray, sound);
    Sound built;
    // For a streamed row, the expected packets are cut from the given sound in pieces of 512, as
    // ReadForm does. The assertion below proves the unchanged file does not already read as that
    // sound.
    if (sound.isEmpty()) {
        built = ReadSound(kind, bytes, fields, bytes.size());
    } else { // before the change, a strict reader finds no such sound
        built.ok = true;
        AddPackets(built, sound, 512);
        QVERIFY(ReadSound(kind, bytes, fields, bytes.size()).packets != built.packets);
    }
    QVERIFY(built.ok);
    // An empty packet list is expected only for the file without a sound chunk and the empty data
    // chunk, so every other row proves the reader found audio.
    QCOMPARE(built.packets.isEmpty(),
             name == "a.aif" || QTest::currentDataTag() ==
                                    QByteArray("wav, an empty data chunk before another chunk"));
    // Each path starts from a fresh copy of the built bytes in its own Scratch.
    for (const bool onCopy : {false, true}) {
        Scratch s;
        s.write(name, bytes);
        const QString f = s.path(name);
        const WritePath path(onCopy);
        for (const Operation& op : kOperations) {
            // Kept both to show a refused operation left the file untouched and to compare against
            // after an undo.
            const QByteArray before = ReadAll(f);
            const RunResult r = Run(QStringList(op.args) << f);
            // A refusal must exit with 1 and name the file followed by a colon in the error.
            if (refused.contains(op.name)) {
                QVERIFY2(r.status == 1 &&
                             r.err.find(name.toStdString() + ": ") != std::string::npos,
                         r.err.c_str());
                QCOMPARE(ReadAll(f), before);
                continue;
            }
            QVERIFY2(r.status == 0, (std::string(op.name) + ": " + r.err).c_str());
            // Only after the first change. An empty note is found at position 0, so rows without a
            // note pass that check.
            if (op.name == kOperations[0].name) {
                QVERIFY2(r.out.find("changed") != std::string::npos, r.out.c_str());
                QCOMPARE(r.out.find(note.toStdString()) != std::string::npos, true);
                QCOMPARE(TagField(f, "TITLE"), QString("First"));
            }
            // The built size, not the current one, tells ReadModule which field reached the end.
            const Sound now = ReadSound(kind, ReadAll(f), fields, bytes.size());
            QVERIFY2(now.ok, op.name);
            // For streamed rows this proves the sizes were mended, since the strict reader refused
            // the file before the change.
            QVERIFY2(now.packets == built.packets, op.name);
            // The change can be taken back byte for byte, and made again the same.
            const QByteArray after = ReadAll(f);
            // The undo is run without a file argument.
            QVERIFY2(Run({"--undo"}).status == 0, op.name);
            QVERIFY2(ReadAll(f) == before, op.name);
            // Doing the change again must reproduce the same bytes, which leaves the file as after
            // for the next operation.
            QVERIFY2(Run(QStringList(op.args) << f).status == 0, op.name);
            QVERIFY2(ReadAll(f) == after, op.name);
        }
        // The last operation removed the tag, so no title survives.
        QCOMPARE(TagField(f, "TITLE"), QString());
    }
}

void TestContainers::refusesWhatItCannotKeepWhole_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    // The message expected whenever orvo cannot locate the audio to check it.
    const char* notFound = "orvo cannot find the audio of this file to check that it stays intact";
    // TagLib 1.13 cannot read the 64-bit sizes.
    QByteArray rf64 = Wav(WavFormat() + RiffChunk("data", Pcm(), Order::Little, 0xFFFFFFFF));
    // RIFF becomes RF64, and a ds64 chunk carrying 64-bit sizes is inserted after the form type at
    // offset 12.
    rf64.replace(0, 4, "RF64");
    rf64.insert(12, RiffChunk("ds64",
                              Le64Bytes(quint64(rf64.size() + 28 - 8)) + Le64Bytes(2000) +
                                  Le64Bytes(0) + Le32Bytes(0),
                              Order::Little));
    QTest::newRow("rf64") << "a.wav" << rf64 << notFound;
    // Two streams: TagLib takes the other stream's header for the comment.
    const QByteArray a = OggFlac({FlacMetadata(0x84, VorbisComment())});
    const QByteArray b = OggFlac({FlacMetadata(0x84, VorbisComment())}, 0x55667788);
    // The two streams' pages are interleaved: each first page, then the rest of each stream.
    const qsizetype second = a.indexOf("OggS", 1), secondB = b.indexOf("OggS", 1);
    QTest::newRow("multiplexed ogg")
        << "a.oga" << a.left(second) + b.left(secondB) + a.mid(second) + b.mid(secondB)
        << "the Ogg file carries several streams at once";
    Module it = It(false);
    // The 32-bit field at offset 56 is set to 470.
    it.bytes.replace(56, 4, Le32Bytes(470)); // the message over the first sample's data
    QTest::newRow("it, the message over a sample") << "a.it" << it.bytes << notFound;
    QByteArray wma = Wma(3);
    // The Header Object's size grows by 100, so the Data Object is looked for 100 bytes too late.
    wma.replace(16, 8, Le64Bytes(qFromLittleEndian<quint64>(wma.constData() + 16) + 100));
    QTest::newRow("wma, header size into the data")
        << "a.wma" << wma << "the tag's size field points into the audio";
    QByteArray tta = Tta();
    tta[22] = char(tta[22] + 1); // the first frame's length, under the seek table's checksum
    QTest::newRow("tta, seek table damaged") << "a.tta" << tta << notFound;
}

// The Scratch is written once, so the second path also runs on the original bytes, and both runs
// must leave them unchanged.
void TestContainers::refusesWhatItCannotKeepWhole() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    Scratch s;
    s.write(name, bytes);
    const QString f = s.path(name);
    for (const bool onCopy : {false, true}) {
        const WritePath path(onCopy);
        const RunResult r = Run({"--title", "T", "--comment", "c", f});
        QCOMPARE(r.status, 1);
        // The reason must follow the file name and a colon.
        QVERIFY2(r.err.find(name.toStdString() + ": " + reason.toStdString()) != std::string::npos,
                 r.err.c_str());
        QCOMPARE(ReadAll(f), bytes);
    }
}

void TestContainers::checksTheFormAfterTheWrite_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<AudioVerdict>("verdict");
    const QByteArray fmt = WavFormat(), pcm = Pcm();
    const QByteArray id3 = RiffChunk("ID3 ", Payload(30, 3), Order::Little);
    const QByteArray cue = RiffChunk("cue ", Le32Bytes(0), Order::Little);
    const QByteArray data = RiffChunk("data", pcm, Order::Little);
    const QByteArray wav = Wav(fmt + data + cue);
    QTest::newRow("a tag chunk added")
        << wav << Wav(fmt + data + cue + id3) << AudioVerdict::Intact;
    QTest::newRow("a tag chunk before the sound")
        << wav << Wav(fmt + id3 + data + cue) << AudioVerdict::Intact;
    // As TagLib leaves a streamed file: the tag in front of the sound, the form ending there.
    const QByteArray streamedData = RiffChunk("data", pcm, Order::Little, 0xFFFFFFFF);
    // After the change, the form's size ends right after the tag chunk, before the sound, as a
    // streamed file is left.
    QTest::newRow("streamed, the form ends before the sound")
        << Wav(fmt + streamedData, 0xFFFFFFFF)
        << Wav(fmt + id3 + streamedData, 4 + fmt.size() + id3.size()) << AudioVerdict::Streamed;
    // The form ends 2 bytes before the end of the data chunk.
    QTest::newRow("the form's size cuts the sound")
        << wav << Wav(fmt + data + cue + id3, 4 + fmt.size() + data.size() - 2)
        << AudioVerdict::ContainerBroken;
    // The form claims 100 bytes past the cue chunk, but the id3 chunk after it holds only 8 + 30 =
    // 38, so the claim overruns the file by 62.
    QTest::newRow("the form claims more than the file")
        << wav << Wav(fmt + data + cue + id3, 4 + fmt.size() + data.size() + cue.size() + 100)
        << AudioVerdict::ContainerBroken;
    QTest::newRow("a chunk lost") << wav << Wav(fmt + data + id3) << AudioVerdict::ContainerBroken;
    QTest::newRow("a chunk changed")
        << wav << Wav(fmt + data + RiffChunk("cue ", Le32Bytes(1), Order::Little))
        << AudioVerdict::ContainerBroken;
    // The INFO list may move behind the sound and change its text while the verdict stays intact.
    QTest::newRow("an INFO list replaced")
        << Wav(fmt +
               RiffChunk("LIST", "INFO" + RiffChunk("INAM", "a", Order::Little), Order::Little) +
               data)
        << Wav(fmt + data +
               RiffChunk("LIST", "INFO" + RiffChunk("INAM", "bb", Order::Little), Order::Little))
        << AudioVerdict::Intact;
    const QByteArray noSound = Aiff(AiffCommon(0));
    QTest::newRow("aiff without sound, a tag added")
        << noSound << Aiff(AiffCommon(0) + RiffChunk("ID3 ", Payload(20, 4), Order::Big))
        << AudioVerdict::Intact;
    // A sound chunk appearing where there was none counts as broken, not as a tag change.
    QTest::newRow("aiff without sound, a sound chunk appears")
        << noSound << Aiff(AiffCommon(0) + Ssnd(Pcm(10))) << AudioVerdict::ContainerBroken;
}

void TestContainers::checksTheFormAfterTheWrite() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(AudioVerdict, verdict);
    // The layout is chosen by the original's first four bytes. CheckContainer sees the original
    // bytes, the new size, and a reader over the new bytes.
    const AudioLayout layout = before.startsWith("FORM") ? AudioLayout::Aiff : AudioLayout::Wav;
    QCOMPARE(orvo::CheckContainer(layout, BytesOf(before), quint64(after.size()),
                                  orvo::ReaderOf(BytesOf(after))),
             verdict);
}

void TestContainers::mendsOnlyStreamedSizes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("mended"); // empty: left as it is
    const QByteArray fmt = WavFormat(), pcm = Pcm(2001);
    // Both the data size and the form's default size are exact, so nothing is mended.
    const QByteArray whole = Wav(fmt + RiffChunk("data", pcm, Order::Little, pcm.size()));
    QTest::newRow("whole") << whole << QByteArray();
    // Both sizes at 0x10000 overrun, and mending must give exactly the whole file, form size
    // included.
    QTest::newRow("runs past the end")
        << Wav(fmt + RiffChunk("data", pcm, Order::Little, 0x10000), 0x10000) << whole;
    QTest::newRow("claims nothing, sound follows")
        << Wav(fmt + RiffChunk("data", pcm, Order::Little, 0), 0) << whole;
    // An empty data chunk followed by another chunk is not taken for a streamed size.
    QTest::newRow("empty, a chunk follows") << Wav(fmt + RiffChunk("data", {}, Order::Little) +
                                                   RiffChunk("cue ", Le32Bytes(0), Order::Little))
                                            << QByteArray();
    const QByteArray tag = RiffChunk("id3 ", Payload(33, 5), Order::Little);
    // The data size is mended to the sound's length, and the form's size to cover the appended
    // tag.
    QTest::newRow("runs past the end, a tag chunk appended")
        << Wav(fmt + RiffChunk("data", pcm, Order::Little, 0xFFFFFFFF) + tag, 0xFFFFFFFF)
        << Wav(fmt + RiffChunk("data", pcm, Order::Little, pcm.size()) + tag);
    // Only the sound chunk's size is mended. A LIST chunk that overruns is left as it is.
    QTest::newRow("not the sound chunk runs past the end")
        << Wav(fmt + RiffChunk("data", pcm, Order::Little) +
               RiffChunk("LIST", Pcm(30), Order::Little, 999))
        << QByteArray();
    const QByteArray ssnd = QByteArray(8, '\0') + pcm;
    QTest::newRow("aiff runs past the end")
        << Aiff(AiffCommon(1000) + RiffChunk("SSND", ssnd, Order::Big, 0xFFFFFFFF), "AIFF",
                0xFFFFFFFF)
        << Aiff(AiffCommon(1000) + RiffChunk("SSND", ssnd, Order::Big, ssnd.size()));
}

void TestContainers::mendsOnlyStreamedSizes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, mended);
    QByteArray out = bytes;
    // Each patch overwrites bytes of its own length at its offset, so the file's length never
    // changes.
    for (const orvo::FilePatch& p :
         orvo::MendStreamedSizes(quint64(bytes.size()), orvo::ReaderOf(BytesOf(bytes))))
        out.replace(
            qsizetype(p.offset), qsizetype(p.bytes.size()),
            QByteArray(reinterpret_cast<const char*>(p.bytes.data()), qsizetype(p.bytes.size())));
    // An empty mended column means the patches must change nothing.
    QCOMPARE(out, mended.isEmpty() ? bytes : mended);
}

void TestContainers::provesTheOggFlacChain_data() {
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<AudioVerdict>("verdict");
    QTest::addColumn<bool>("mendable"); // the "last" flag is missing and can be set again
    QTest::newRow("as it was") << OggFlac({FlacMetadata(0x84, VorbisComment())})
                               << AudioVerdict::Intact << false;
    QTest::newRow("the comment changed")
        << OggFlac({FlacMetadata(0x84, VorbisComment("TITLE=x"))}) << AudioVerdict::Intact << false;
    // Flagging no block last leaves a chain a decoder cannot follow, and the flag can be set
    // again.
    QTest::newRow("no block flagged last")
        << OggFlac({FlacMetadata(4, VorbisComment())}) << AudioVerdict::Changed << true;
    QByteArray longer = OggFlac({FlacMetadata(0x84, VorbisComment())});
    // The comment's page body starts at 28 (27 header bytes and one lacing value). Byte 3 of the
    // body is the low byte of the block's length, which then claims one byte more than the packet.
    longer[longer.indexOf("OggS", 1) + 28 + 3] =
        char(longer[longer.indexOf("OggS", 1) + 28 + 3] + 1);
    QTest::newRow("a block claims more than its packet")
        << longer << AudioVerdict::Changed << false;
}

// A change of the comment must leave a chain that a decoder follows to the frames; the flag
// that TagLib clears is the one orvo sets again, with the page's checksum.
void TestContainers::provesTheOggFlacChain() {
    QFETCH(QByteArray, after);
    QFETCH(AudioVerdict, verdict);
    QFETCH(bool, mendable);
    // Every row is compared against the same original, whose comment block is flagged last.
    const QByteArray before = OggFlac({FlacMetadata(0x84, VorbisComment())});
    QCOMPARE(orvo::CompareAudio(AudioLayout::Ogg, BytesOf(before), BytesOf(after)), verdict);
    const auto patches =
        orvo::MendOggFlacChain(quint64(after.size()), orvo::ReaderOf(BytesOf(after)));
    // Patches are expected only for the missing last flag. A block longer than its packet gets
    // none.
    QCOMPARE(!patches.empty(), mendable);
    QByteArray out = after;
    for (const orvo::FilePatch& p : patches)
        out.replace(
            qsizetype(p.offset), qsizetype(p.bytes.size()),
            QByteArray(reinterpret_cast<const char*>(p.bytes.data()), qsizetype(p.bytes.size())));
    // Mending must restore the original byte for byte, which includes the page's checksum.
    if (mendable)
        QCOMPARE(out, before);
}

void TestContainers::oggFlacDecodesAfterEveryChange_data() {
    QTest::addColumn<QStringList>("encoding");
    QTest::addColumn<bool>("commentLast");
    // Without padding or a seek table, the comment is the last metadata block.
    QTest::newRow("the comment last") << QStringList{"--no-padding", "--no-seektable"} << true;
    QTest::newRow("seek table and padding after the comment") << QStringList{} << false;
}

// The FLAC tools encode a file as Ogg FLAC; after each change their decoder must still read it,
// and give the samples it was made of.
void TestContainers::oggFlacDecodesAfterEveryChange() {
    QFETCH(QStringList, encoding);
    QFETCH(bool, commentLast);
    // The test is skipped, not failed, when the flac program cannot be found.
    if (QStandardPaths::findExecutable("flac").isEmpty())
        QSKIP("the program flac is not installed (scripts/common.sh installs it)");
    const auto flac = [](const QStringList& args) {
        QProcess p;
        p.start("flac", QStringList{"-s", "-f"} << args);
        // Each run is waited for up to 60 seconds. A crash or a non-zero exit counts as failure.
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    };
    const QByteArray pcm = Payload(32000, 11);
    for (const bool onCopy : {false, true}) {
        Scratch s;
        s.write("in.wav", Wav(WavFormat() + RiffChunk("data", pcm, Order::Little)));
        QVERIFY(
            flac(QStringList{"--ogg"} << encoding << "-o" << s.path("a.oga") << s.path("in.wav")));
        const QByteArray encoded = ReadAll(s.path("a.oga"));
        // The second page holds the comment block alone, so its header byte sits right after the
        // 27-byte page header and the single lacing value.
        const qsizetype second = encoded.indexOf("OggS", 1); // the comment's page, one segment
        // The low seven bits give block type 4 for the comment, and the top bit must match what
        // the encoding options leave.
        QCOMPARE(encoded[second + 28] & 0x7F, 4);
        QCOMPARE(bool(encoded[second + 28] & 0x80), commentLast);
        const WritePath path(onCopy);
        // Each operation runs on the result of the previous one, and each result must still
        // decode.
        for (const Operation& op : kOperations) {
            const RunResult r = Run(QStringList(op.args) << s.path("a.oga"));
            QVERIFY2(r.status == 0, (std::string(op.name) + ": " + r.err).c_str());
            QVERIFY2(flac({"-d", "-o", s.path("out.wav"), s.path("a.oga")}), op.name);
            // The decoder writes its own WAV header, so only the tail is compared with the
            // samples.
            QVERIFY2(ReadAll(s.path("out.wav")).endsWith(pcm), op.name);
        }
    }
}

// Returns a new test object, owned by the caller.
QObject* MakeContainersTest() {
    return new TestContainers;
}

#include "tst_containers.moc"
