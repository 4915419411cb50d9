// SPDX-License-Identifier: GPL-3.0-or-later
// What a write keeps of an old ID3v2 tag built byte by byte as other programs leave them (a frame
// of no data, an extended header, unsynchronisation, frames TagLib rewrites in its own way):
// every frame the options do not name comes through with its data, or the file is left as it
// is and the frame named; a removal leaves no frame.
#include <QTest>

#include <QRegularExpression>
#include <QtEndian>

#include <taglib/apetag.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

#include "tests/tool/audio/containerbytes.h"
#include "tests/tool/toolfixture.h"

using namespace orvotest;

namespace {

struct Frame {
    QByteArray id;
    QByteArray content; // as a reader gets it: flags undone
};
using Frames = QList<Frame>;

QByteArray Synchsafe(quint32 n) {
    return QByteArray(1, char(n >> 21 & 0x7f)) + char(n >> 14 & 0x7f) + char(n >> 7 & 0x7f) +
           char(n & 0x7f);
}

// A frame as a tag of `version` stores it; `stored` in place of the content when given.
QByteArray Stored(int version, const Frame& f, quint16 flags = 0, const QByteArray& stored = {}) {
    const QByteArray data = stored.isNull() ? f.content : stored;
    QByteArray flagBytes(2, '\0');
    qToBigEndian(flags, flagBytes.data());
    return f.id +
           (version == 4 ? Synchsafe(quint32(data.size())) : Be32Bytes(quint32(data.size()))) +
           flagBytes + data;
}

QByteArray Tag(int version, char flags, const QByteArray& body) {
    const QByteArray padded = body + QByteArray(64, '\0');
    return QByteArray("ID3") + char(version) + '\0' + flags + Synchsafe(quint32(padded.size())) +
           padded;
}

QByteArray Latin1Text(const char* text) {
    return QByteArray(1, '\0') + text;
}

// The frames every case holds around its own: text, a picture of a few KB, a rating.
Frames Usual() {
    QByteArray picture = QByteArray("\0image/png\0\3\0", 13);
    for (int i = 0; i < 3000; ++i)
        picture += char(i * 7);
    return {{"TPE1", Latin1Text("Old")},
            {"TIT2", Latin1Text("Title")},
            {"TALB", QByteArray("\1\xff\xfe"
                                "A\0l\0b\0u\0m\0",
                                13)},
            {"TRCK", Latin1Text("3/12")},
            {"TPOS", Latin1Text("1/2")},
            {"APIC", picture},
            {"POPM", QByteArray("someone@example.org\0\xc4\0\0\0\7", 25)}};
}

QByteArray StoredAll(int version, const Frames& frames) {
    QByteArray body;
    for (const Frame& f : frames)
        body += Stored(version, f);
    return body;
}

// The frames of a tag as TagLib writes it (no unsynchronisation, no extended header).
Frames WrittenFrames(const QByteArray& file, int& version) {
    Frames frames;
    version = file.startsWith("ID3") ? file[3] : 0;
    if (!version)
        return frames;
    const auto* p = reinterpret_cast<const uchar*>(file.constData());
    const auto size7 = [p](int at) {
        return p[at] << 21 | p[at + 1] << 14 | p[at + 2] << 7 | p[at + 3];
    };
    const int end = std::min(10 + size7(6), int(file.size()));
    for (int at = 10; at + 10 <= end && file[at] != '\0';) {
        const int n = std::min(
            version == 4 ? size7(at + 4) : int(qFromBigEndian<quint32>(p + at + 4)), end - at - 10);
        frames.append({file.mid(at, 4), file.mid(at + 10, n)});
        at += 10 + n;
    }
    return frames;
}

QString Ids(const Frames& frames) {
    QStringList ids;
    for (const Frame& f : frames)
        ids << QString::fromLatin1(f.id);
    return ids.join(' ');
}

// Every frame of `old` but those of `named` lies in `now`, whole; in a tag written as another
// version, a frame of text may be encoded anew.
void VerifyKept(const Frames& old, const QStringList& named, Frames now, bool converted) {
    for (const Frame& f : old) {
        if (named.contains(QString::fromLatin1(f.id)))
            continue;
        const bool text = f.id.startsWith('T') || f.id == "APIC" || f.id == "USLT";
        const auto found = std::find_if(now.begin(), now.end(), [&](const Frame& n) {
            return n.id == f.id && ((converted && text) || n.content == f.content);
        });
        QVERIFY2(found != now.end(), qPrintable(f.id + " missing from " + Ids(now)));
        now.erase(found);
    }
}

struct Operation {
    QStringList args;
    QStringList named; // the frames the options speak to
    QString note;      // what the report tells of it; %1 is the tag's version
};

const std::map<QString, Operation>& Operations() {
    static const std::map<QString, Operation> ops = {
        {"new field", {{"--genre", "Rock"}, {"TCON"}, "genre: \"\" -> \"Rock\""}},
        {"changed field", {{"--artist", "New"}, {"TPE1"}, "artist: \"Old\" -> \"New\""}},
        {"free field", {{"-t", "STYLE=calm"}, {}, "STYLE: \"\" -> \"calm\""}},
        {"old tag type",
         {{"--oldtype", "--title", "Other"}, {"TIT2"}, "title: \"Title\" -> \"Other\""}},
        {"remove", {{"--remove"}, {}, "removed: ID3v2.%1 tag"}},
        {"remove ID3v2", {{"--removeid3v2"}, {}, "removed: ID3v2.%1 tag"}},
    };
    return ops;
}

// The lines of a report that tell what changed, in order.
QStringList Notes(const std::string& out) {
    QStringList notes = QString::fromStdString(out).split('\n').filter(QRegularExpression("^  "));
    notes.sort();
    return notes;
}

QByteArray FromTag(const TagLib::ByteVector& v) {
    return QByteArray(v.data(), int(v.size()));
}

// A chunk of odd length is followed by a byte of padding.
QByteArray Pad(const QByteArray& chunk) {
    return QByteArray(chunk.size() % 2, '\0');
}

// A WAV file of a second of silence with `chunks` after its sound.
QByteArray Wav(const QByteArray& chunks) {
    const QByteArray body = QByteArray("WAVE") + "fmt " + Le32Bytes(16) +
                            QByteArray("\1\0\1\0\x40\x1f\0\0\x80\x3e\0\0\2\0\x10\0", 16) + "data" +
                            Le32Bytes(16000) + QByteArray(16000, '\x11') + chunks;
    return "RIFF" + Le32Bytes(quint32(body.size())) + body;
}

// An AIFF file likewise.
QByteArray Aiff(const QByteArray& chunks) {
    const QByteArray comm("\0\1\0\0\x1f\x40\0\x10\x40\x0b\xfa\0\0\0\0\0\0\0", 18);
    const QByteArray body = QByteArray("AIFF") + "COMM" + Be32Bytes(18) + comm + "SSND" +
                            Be32Bytes(8 + 16000) + QByteArray(8, '\0') + QByteArray(16000, '\x11') +
                            chunks;
    return "FORM" + Be32Bytes(quint32(body.size())) + body;
}

QByteArray ApeTag() {
    TagLib::APE::Tag tag;
    tag.setTitle("Old");
    tag.addValue("MOOD", "calm");
    return FromTag(tag.render());
}

QByteArray Id3v1Tag() {
    TagLib::ID3v1::Tag tag;
    tag.setTitle("Old");
    return FromTag(tag.render());
}

// The checksum of every Ogg page, anew after bytes of a page changed.
QByteArray WithOggChecksums(QByteArray file) {
    for (int at = 0; file.mid(at, 4) == "OggS";) {
        const auto* p = reinterpret_cast<const uchar*>(file.constData()) + at;
        int size = 27 + p[26];
        for (int i = 0; i < p[26]; ++i)
            size += p[27 + i];
        file.replace(at + 22, 4, QByteArray(4, '\0'));
        file.replace(at + 22, 4, Le32Bytes(OggChecksum(file.mid(at, size))));
        at += size;
    }
    return file;
}

// An item as a Vorbis comment or an APE tag holds it.
struct Item {
    QByteArray key;
    QByteArray value;
};
using Items = QList<Item>;

// A Vorbis comment that TagLib cannot write so: a key in small letters with no value, and a
// legacy COVERART picture. TagLib writes stand-ins of the same length, then they are put in.
QByteArray VorbisFile(const QString& ext, const Scratch& s, Items& items) {
    const QByteArray cover = QByteArray("\x89PNG\r\n\x1a\n picture").toBase64();
    items = {{"ARTIST", "Old"},
             {"TITLE", "Title"},
             {"REPLAYGAIN_TRACK_GAIN", "-6.50 dB"},
             {"empty", ""},
             {"COVERART", cover}};
    const QString path = s.add(ext, "v." + ext);
    const QByteArray local = path.toLocal8Bit();
    auto fill = [&cover](TagLib::Ogg::XiphComment* c) {
        c->addField("ARTIST", "Old");
        c->addField("TITLE", "Title");
        c->addField("REPLAYGAIN_TRACK_GAIN", "-6.50 dB");
        c->addField("EMPT", "Y");
        c->addField("COVERARX", TagLib::String(cover.constData()));
    };
    if (ext == "flac") {
        TagLib::FLAC::File f(local.constData());
        fill(f.xiphComment(true));
        f.save();
    } else {
        TagLib::Ogg::Vorbis::File f(local.constData());
        fill(f.tag());
        f.save();
    }
    QByteArray bytes = ReadAll(path);
    bytes.replace("EMPT=Y", "empty=").replace("COVERARX=", "COVERART=");
    return ext == "ogg" ? WithOggChecksums(bytes) : bytes;
}

QByteArray ApeItem(const Item& item, quint32 flags = 0) {
    return Le32Bytes(quint32(item.value.size())) + Le32Bytes(flags) + item.key + '\0' + item.value;
}

// An APE tag of footer only, as some taggers write it.
QByteArray ApeTagOf(const QByteArray& items, int count) {
    return items + "APETAGEX" + Le32Bytes(2000) + Le32Bytes(quint32(items.size() + 32)) +
           Le32Bytes(quint32(count)) + QByteArray(12, '\0');
}

// Whether `file` holds the item as a Vorbis comment (the key in capitals, as TagLib writes it)
// or an APE tag holds it.
bool Holds(const QByteArray& file, const Item& item, const QString& ext) {
    if (ext == "wv") {
        const int at = int(file.indexOf(item.key + '\0' + item.value));
        return at >= 8 && file.mid(at - 8, 4) == Le32Bytes(quint32(item.value.size()));
    }
    const QByteArray entry = item.key.toUpper() + '=' + item.value;
    return file.contains(Le32Bytes(quint32(entry.size())) + entry);
}

struct Case {
    QByteArray name;
    int version;
    QByteArray tag;
    Frames frames;
    QString dropped, refused;
};

// The tags of ID3v2.`v` that other programs leave and TagLib would lose frames of.
std::vector<Case> CasesOf(int v) {
    std::vector<Case> cases;
    const QByteArray name = "ID3v2." + QByteArray::number(v);
    // TagLib stops at the frame of no data and would drop all that follows.
    Frames frames = Usual();
    QByteArray body = Stored(v, frames[0]) + Stored(v, {"MCDI", {}}) + StoredAll(v, frames.mid(1));
    cases.push_back(
        {name + ", a frame of no data before the others", v, Tag(v, 0, body), frames, "MCDI", {}});
    body = StoredAll(v, frames) + Stored(v, {"PRIV", {}});
    cases.push_back({name + ", an empty PRIV last", v, Tag(v, 0, body), frames, "PRIV", {}});
    // TagLib reads an ID3v2.3 extended header's size as ID3v2.4 has it, and finds no frame.
    const QByteArray extended =
        v == 3 ? Be32Bytes(6) + QByteArray(6, '\0') : Synchsafe(6) + QByteArray("\1\0", 2);
    cases.push_back({name + ", an extended header",
                     v,
                     Tag(v, 0x40, extended + StoredAll(v, frames)),
                     frames,
                     {},
                     {}});
    // TagLib writes a PRIV without data with its owner as data, and leaves out an empty USLT.
    Frames odd = frames;
    odd.append({"PRIV", QByteArray("owner.example\0", 14)});
    odd.append({"USLT", QByteArray("\0eng\0", 5)});
    odd.append({"TXXX", QByteArray("\0Source\0somewhere", 17)});
    odd.append({"COMM", QByteArray("\0engSource\0second", 17)});
    cases.push_back(
        {name + ", frames TagLib rewrites", v, Tag(v, 0, StoredAll(v, odd)), odd, {}, {}});
    // A frame holding 0xFF followed by a zero, and a synchronisation pattern.
    Frames synced = frames;
    synced.append({"PRIV", QByteArray("sync\0\xff\x00\xff\xe0", 9)});
    if (v == 3) {
        const QByteArray whole = StoredAll(v, synced);
        QByteArray unsynced;
        for (int i = 0; i < whole.size(); ++i) {
            unsynced += whole[i];
            if (uchar(whole[i]) == 0xff &&
                (i + 1 == whole.size() || whole[i + 1] == '\0' || uchar(whole[i + 1]) >= 0xe0))
                unsynced += '\0';
        }
        cases.push_back(
            {name + ", unsynchronised", v, Tag(v, char(0x80), unsynced), synced, {}, {}});
    } else {
        // Per frame: unsynchronisation and a data length indicator.
        body = StoredAll(v, frames) +
               Stored(v, synced.back(), 0x0003,
                      Synchsafe(9) + QByteArray("sync\0\xff\0\0\xff\0\xe0", 11));
        cases.push_back({name + ", a frame unsynchronised with its length",
                         v,
                         Tag(v, 0, body),
                         synced,
                         {},
                         {}});
    }
    // A frame that claims more than the tag holds: what it held is not known.
    body = StoredAll(v, frames) + "TXXX" + Be32Bytes(5000) + QByteArray(2, '\0') +
           QByteArray("\0a\0b", 4);
    Frames cut = frames;
    cut.append(Frame{"TXXX", QByteArray("\0a\0b", 4)});
    cases.push_back({name + ", a frame cut short", v, Tag(v, 0, body), cut, {}, "TXXX"});
    // A compressed frame cannot be written back with its flags.
    body = StoredAll(v, frames) + Stored(v, {"TXXX", {}}, v == 3 ? 0x0080 : 0x0009,
                                         QByteArray("\0\0\0\x10xxxxzlib data", 17));
    Frames packed = frames;
    packed.append({"TXXX", QByteArray("\0\0\0\x10xxxxzlib data", 17)});
    cases.push_back({name + ", a compressed frame", v, Tag(v, 0, body), packed, {}, "TXXX"});
    return cases;
}

} // namespace

class TestKeptFrames : public QObject {
    Q_OBJECT

private slots:
    void everyOldFrameComesThrough_data();
    void everyOldFrameComesThrough();
    void framesInOtherFormatsComeThrough_data() { everyOldFrameComesThrough_data(); }
    void framesInOtherFormatsComeThrough();
    void removingLeavesNoTag_data();
    void removingLeavesNoTag();
    void aNewTagIsNamedOnce();
    void anId3v2TagInFrontOfApeAudioIsTold();
    void everyOldItemComesThrough_data();
    void everyOldItemComesThrough();
};

void TestKeptFrames::everyOldFrameComesThrough_data() {
    QTest::addColumn<int>("version");
    QTest::addColumn<QByteArray>("tag");
    QTest::addColumn<Frames>("frames");   // as a reader must see them
    QTest::addColumn<QString>("dropped"); // a frame of no data, left out and reported
    QTest::addColumn<QString>("refused"); // a frame that cannot be kept: the file stays

    std::vector<Case> cases = CasesOf(3);
    for (Case& c : CasesOf(4))
        cases.push_back(std::move(c));
    // Some writers give ID3v2.4 frames a plain size, as ID3v2.3 has it.
    QByteArray plainSizes;
    for (const Frame& f : Usual())
        plainSizes += f.id + Be32Bytes(quint32(f.content.size())) + QByteArray(2, '\0') + f.content;
    cases.push_back(
        {"ID3v2.4, frame sizes as ID3v2.3 has them", 4, Tag(4, 0, plainSizes), Usual(), {}, {}});
    for (const Case& c : cases)
        for (const auto& [op, operation] : Operations())
            QTest::newRow((c.name + ": " + op.toLatin1()).constData())
                << c.version << c.tag << c.frames << c.dropped << c.refused;
}

void TestKeptFrames::everyOldFrameComesThrough() {
    QFETCH(int, version);
    QFETCH(QByteArray, tag);
    QFETCH(Frames, frames);
    QFETCH(QString, dropped);
    QFETCH(QString, refused);
    const QString op = QString(QTest::currentDataTag()).section(": ", 1);
    const Operation& operation = Operations().at(op);
    const bool removes = op.startsWith("remove");
    const QByteArray audio = ReadAll(FixturePath("tone.mp3"));
    for (const long long limit : {1LL << 20, 0LL}) { // in memory and through pieces
        Scratch s;
        s.write("a.mp3", tag + audio);
        SetInMemoryLimit(limit);
        const RunResult r = Run(QStringList(operation.args) << s.path("a.mp3"));
        SetInMemoryLimit(1LL << 20);
        const QByteArray after = ReadAll(s.path("a.mp3"));
        QVERIFY2(after.endsWith(audio), "the audio came through");
        if (!refused.isEmpty() && !removes) {
            QCOMPARE(r.status, 1);
            QVERIFY2(QString::fromStdString(r.err).contains(
                         "a frame of the old tag could not be kept: " + refused),
                     r.err.c_str());
            QCOMPARE(after, tag + audio);
            continue;
        }
        QVERIFY2(r.status == 0, r.err.c_str());
        int written = 0;
        const Frames now = WrittenFrames(after, written);
        if (removes) {
            QCOMPARE(after, audio);
            QCOMPARE(Notes(r.out), QStringList{"  " + operation.note.arg(version)});
            continue;
        }
        QCOMPARE(written, op == "old tag type" ? 3 : version);
        // The report tells the change asked for, the frame of no data and the conversion; it
        // compares with the tag the file held, not with what TagLib read of it.
        QStringList notes{"  " + operation.note};
        if (!dropped.isEmpty())
            notes << "  an empty " + dropped + " frame, which holds nothing, left out";
        if (written != version)
            notes << "  ID3v2.4 tag written as ID3v2.3";
        notes.sort();
        QCOMPARE(Notes(r.out), notes);
        VerifyKept(frames, operation.named, now, written != version);
        if (QTest::currentTestFailed())
            return;
    }
}

// The same tags in the ID3 chunk of a WAV file and in front of TrueAudio, which TagLib always
// writes as ID3v2.4.
void TestKeptFrames::framesInOtherFormatsComeThrough() {
    QFETCH(int, version);
    QFETCH(QByteArray, tag);
    QFETCH(Frames, frames);
    QFETCH(QString, refused);
    const QString op = QString(QTest::currentDataTag()).section(": ", 1);
    const Operation& operation = Operations().at(op);
    struct Container {
        QString name;
        QByteArray file, bare; // with the tag, without it
        QByteArray sound;      // where it must stay
    };
    const QByteArray tta = Tta();
    const Container containers[] = {
        {"a.wav", Wav("id3 " + Le32Bytes(quint32(tag.size())) + tag + Pad(tag)), Wav({}),
         Wav({}).mid(12, 24 + 8 + 16000)},
        {"a.tta", tag + tta, tta, tta},
    };
    for (const Container& c : containers) {
        for (const long long limit : {1LL << 20, 0LL}) { // in memory and through pieces
            Scratch s;
            s.write(c.name, c.file);
            SetInMemoryLimit(limit);
            const RunResult r = Run(QStringList(operation.args) << s.path(c.name));
            SetInMemoryLimit(1LL << 20);
            const QByteArray after = ReadAll(s.path(c.name));
            QVERIFY2(after.contains(c.sound), qPrintable(c.name));
            if (op == "remove ID3v2" && c.name.endsWith("wav")) {
                QCOMPARE(after, c.file); // only MP3, FLAC and TrueAudio carry one of their own
            } else if (op.startsWith("remove")) {
                QVERIFY2(r.status == 0, r.err.c_str());
                QCOMPARE(after, c.bare);
            } else if (!refused.isEmpty()) {
                QCOMPARE(r.status, 1);
                QVERIFY2(QString::fromStdString(r.err).contains(
                             "a frame of the old tag could not be kept: " + refused),
                         r.err.c_str());
                QCOMPARE(after, c.file);
            } else {
                QVERIFY2(r.status == 0, r.err.c_str());
                int written = 0;
                const Frames now =
                    WrittenFrames(after.mid(after.indexOf(QByteArray("ID3\4\0", 5))), written);
                QCOMPARE(written, 4);
                VerifyKept(frames, operation.named, now, written != version);
            }
            if (QTest::currentTestFailed())
                return;
        }
    }
}

void TestKeptFrames::removingLeavesNoTag_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("after");
    const QByteArray id3 = Tag(4, 0, StoredAll(4, Usual()));
    const QByteArray info =
        QByteArray("LIST") + Le32Bytes(16) + "INFOINAM" + Le32Bytes(4) + QByteArray("Old\0", 4);
    QTest::newRow("WAV: pictures and ratings go with the tag")
        << "a.wav" << Wav(info + "id3 " + Le32Bytes(quint32(id3.size())) + id3 + Pad(id3))
        << QStringList{"--remove"} << Wav({});
    QTest::newRow("AIFF: pictures and ratings go with the tag")
        << "a.aiff" << Aiff("ID3 " + Be32Bytes(quint32(id3.size())) + id3 + Pad(id3))
        << QStringList{"--remove"} << Aiff({});
    const QByteArray ape = ReadAll(FixturePath("tone.ape"));
    QTest::newRow("Monkey's Audio: an ID3v2 tag in front")
        << "a.ape" << id3 + ape + ApeTag() << QStringList{"--remove"} << ape;
    QTest::newRow("Monkey's Audio: only the ID3v2 tag in front")
        << "a.ape" << id3 + ape + ApeTag() << QStringList{"--removeid3v2"} << ape + ApeTag();
    const QByteArray wv = ReadAll(FixturePath("tone.wv"));
    QTest::newRow("WavPack: an ID3v1 tag before the APEv2 tag")
        << "a.wv" << wv + Id3v1Tag() + ApeTag() << QStringList{"--remove"} << wv;
    QTest::newRow("WavPack: an ID3v1 tag after the APEv2 tag")
        << "a.wv" << wv + ApeTag() + Id3v1Tag() << QStringList{"--remove"} << wv;
}

void TestKeptFrames::removingLeavesNoTag() {
    QFETCH(QString, name);
    QFETCH(QByteArray, file);
    QFETCH(QStringList, args);
    QFETCH(QByteArray, after);
    for (const long long limit : {1LL << 20, 0LL}) { // in memory and through pieces
        Scratch s;
        s.write(name, file);
        SetInMemoryLimit(limit);
        const RunResult r = Run(QStringList(args) << s.path(name));
        SetInMemoryLimit(1LL << 20);
        QVERIFY2(r.status == 0, r.err.c_str());
        QCOMPARE(ReadAll(s.path(name)).toHex(), after.toHex());
    }
}

// The report names a tag kind that names a format ("AIFF tag") as it is.
void TestKeptFrames::aNewTagIsNamedOnce() {
    Scratch s;
    s.write("a.aiff", Aiff({}));
    const RunResult r = Run({"--artist", "New", s.path("a.aiff")});
    QVERIFY2(r.status == 0, r.err.c_str());
    QVERIFY2(QString::fromStdString(r.out).contains("\n  AIFF tag added\n"), r.out.c_str());
}

void TestKeptFrames::everyOldItemComesThrough_data() {
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("refused"); // an item that cannot be kept: the file stays
    for (const auto& [op, operation] : Operations()) {
        if (op == "remove ID3v2")
            continue;
        QTest::newRow(qPrintable("FLAC: " + op)) << "flac" << QString();
        QTest::newRow(qPrintable("Ogg Vorbis: " + op)) << "ogg" << QString();
        QTest::newRow(qPrintable("WavPack: " + op)) << "wv" << QString();
        QTest::newRow(qPrintable("WavPack, an empty item: " + op)) << "wv"
                                                                   << "Empty";
    }
}

void TestKeptFrames::everyOldItemComesThrough() {
    QFETCH(QString, ext);
    QFETCH(QString, refused);
    const QString op = QString(QTest::currentDataTag()).section(": ", 1);
    const Operation& operation = Operations().at(op);
    Scratch s;
    Items items;
    QByteArray file;
    if (ext == "wv") {
        items = {{"Artist", "Old"},
                 {"mood", "calm"},
                 {"Cover Art (Front)", QByteArray("front.png\0\x89PNG\0\xff", 15)}};
        QByteArray tag;
        for (const Item& item : items)
            tag += ApeItem(item, item.key.startsWith("Cover") ? 2 : 0);
        if (!refused.isEmpty())
            items.append(Item{"Empty", ""});
        tag += refused.isEmpty() ? QByteArray() : ApeItem(items.back());
        file = ReadAll(FixturePath("tone.wv")) + ApeTagOf(tag, int(items.size()));
    } else {
        file = VorbisFile(ext, s, items);
    }
    for (const long long limit : {1LL << 20, 0LL}) { // in memory and through pieces
        s.write("a." + ext, file);
        SetInMemoryLimit(limit);
        const RunResult r = Run(QStringList(operation.args) << s.path("a." + ext));
        SetInMemoryLimit(1LL << 20);
        const QByteArray after = ReadAll(s.path("a." + ext));
        if (!refused.isEmpty() && op != "remove") {
            QCOMPARE(r.status, 1);
            QVERIFY2(QString::fromStdString(r.err).contains(
                         "an item of the old tag could not be kept: " + refused),
                     r.err.c_str());
            QCOMPARE(after, file);
            continue;
        }
        QVERIFY2(r.status == 0, r.err.c_str());
        for (const Item& item : items) {
            const bool named =
                (operation.named.contains("TPE1") && item.key.toUpper() == "ARTIST") ||
                (operation.named.contains("TIT2") && item.key.toUpper() == "TITLE");
            QVERIFY2(Holds(after, item, ext) == (op != "remove" && !named), item.key.constData());
        }
    }
}

// TagLib neither reads nor writes it: a change leaves it, and says so.
void TestKeptFrames::anId3v2TagInFrontOfApeAudioIsTold() {
    Scratch s;
    const QByteArray id3 = Tag(4, 0, StoredAll(4, Usual()));
    s.write("a.ape", id3 + ReadAll(FixturePath("tone.ape")) + ApeTag());
    const RunResult r = Run({"--artist", "New", s.path("a.ape")});
    QVERIFY2(r.status == 0, r.err.c_str());
    QVERIFY(ReadAll(s.path("a.ape")).startsWith(id3));
    QVERIFY2(QString::fromStdString(r.out).contains("the ID3v2 tag in front, which orvo cannot "
                                                    "write in this format, is left as it was"),
             r.out.c_str());
}

QObject* MakeKeptFrameTest() {
    return new TestKeptFrames;
}

#include "tst_keptframes.moc"
