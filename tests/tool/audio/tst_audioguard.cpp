// SPDX-License-Identifier: GPL-3.0-or-later
// The audio guard: a change whose new file would hold other audio is refused, whatever TagLib
// makes of damaged tags, and a normal change of every format it checks still goes through.
#include <QTest>

#include <QtEndian>

#include <taglib/apetag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/vorbisfile.h>

#include "tests/tool/audio/containerbytes.h"
#include "tests/tool/toolfixture.h"
#include "tool/audio/guard.h"
#include "tool/runs/tagrun.h"

using namespace orvotest;
using orvo::AudioLayout;
using orvo::AudioVerdict;

Q_DECLARE_METATYPE(orvo::AudioVerdict)

namespace {

const char* const kSizeField = "the tag's size field points into the audio; not written";

QByteArray FromTag(const TagLib::ByteVector& v) {
    return QByteArray(v.data(), qsizetype(v.size()));
}

// What the audio found in a file's bytes alone tells: a tag's size field reaches into the
// audio, or the audio is there to be kept intact, or none is found.
AudioVerdict VerdictOnBytes(AudioLayout layout, const QByteArray& bytes) {
    const orvo::AudioRanges audio = orvo::FindAudio(layout, BytesOf(bytes));
    if (audio.sizeFieldIntoAudio)
        return AudioVerdict::SizeField;
    return audio.found ? AudioVerdict::Intact : AudioVerdict::NotFound;
}

// Runs orvo on files changed in memory, or on copies as files too large for memory are.
class WritePath {
public:
    explicit WritePath(bool onCopy) { orvotest::SetInMemoryLimit(onCopy ? 0 : kDefault); }
    ~WritePath() { orvotest::SetInMemoryLimit(kDefault); }

private:
    static constexpr long long kDefault = 1LL << 20;
};

// ---- MP3 ----

constexpr int kFrame = 288; // each frame of tone.mp3: MPEG-2.5 layer III, 32 kbit/s, 8 kHz

// An MP3 long enough for a tag to claim thousands of bytes of it: the fixture's first frame
// (its Info frame), then its other frames over and over.
QByteArray LongMp3() {
    const QByteArray tone = ReadAll(FixturePath("tone.mp3"));
    return tone.left(kFrame) + tone.mid(kFrame).repeated(16);
}

QByteArray Id3v2Tag(const QByteArray& picture = {}) {
    TagLib::ID3v2::Tag tag;
    tag.setTitle("Title");
    if (!picture.isEmpty()) {
        auto* frame = new TagLib::ID3v2::AttachedPictureFrame;
        frame->setMimeType("image/jpeg");
        frame->setPicture(TagLib::ByteVector(picture.constData(), unsigned(picture.size())));
        tag.addFrame(frame);
    }
    return FromTag(tag.render());
}

// The long MP3 behind an ID3v2 tag whose header claims `more` bytes more than the tag holds
// and carries the extra `flags`.
QByteArray WithDamagedId3v2(int more, char flags) {
    QByteArray tag = Id3v2Tag();
    quint32 size = 0;
    for (int i = 6; i < 10; ++i)
        size = size << 7 | quint8(tag[i]);
    size += quint32(more);
    for (int i = 9; i >= 6; --i, size >>= 7)
        tag[i] = char(size & 0x7F);
    tag[5] = char(tag[5] | flags);
    return tag + LongMp3();
}

// ---- APE tags ----

QByteArray ApeTag() {
    TagLib::APE::Tag tag;
    tag.setTitle("Title");
    tag.setArtist("Artist");
    return FromTag(tag.render());
}

// Fields of the footer, which ends a tag: size at 12, item count at 16, flags at 20.
void SetFooterField(QByteArray& bytes, int field, quint32 value) {
    qToLittleEndian(value, bytes.data() + bytes.size() - 32 + field);
}

// The fixture with an APE tag whose footer claims half the file.
QByteArray WithDamagedApeFooter(const QString& ext) {
    QByteArray bytes = ReadAll(FixturePath("tone." + ext)) + ApeTag();
    SetFooterField(bytes, 12, quint32(bytes.size() / 2));
    return bytes;
}

// ---- Ogg ----

QByteArray OggPage(const QList<QByteArray>& packets, quint32 sequence, qint64 granule, char flags) {
    return OggPageOf(packets, 0x0a1b2c3d, sequence, granule, flags);
}

// One logical stream: each header packet on a page of its own, then six audio packets, two to
// a page. Ogg FLAC audio packets begin with a frame's sync code.
QByteArray OggStream(const QList<QByteArray>& headers, bool flacFrames = false) {
    QByteArray out;
    quint32 sequence = 0;
    for (const QByteArray& h : headers) {
        const char flags = sequence == 0 ? 2 : 0; // the first page begins the stream
        out += OggPage({h}, sequence++, 0, flags);
    }
    QList<QByteArray> audio;
    for (int i = 0; i < 6; ++i) {
        QByteArray packet(flacFrames ? "\xFF\xF8\x69\x08" : "\xF8", flacFrames ? 4 : 1);
        for (int k = 0; k < 120; ++k)
            packet += char(k * (i + 3));
        audio << packet;
    }
    for (int i = 0; i < audio.size(); i += 2)
        out += OggPage(audio.mid(i, 2), sequence++, 960 * (i + 2), i + 2 == audio.size() ? 4 : 0);
    return out;
}

QByteArray VorbisCommentBody(const QByteArray& field = {}) {
    QByteArray body(4, '\0');
    qToLittleEndian(quint32(6), body.data());
    body += "vendor";
    body += QByteArray(4, '\0');
    if (!field.isEmpty()) {
        qToLittleEndian(quint32(1), body.data() + body.size() - 4);
        QByteArray length(4, '\0');
        qToLittleEndian(quint32(field.size()), length.data());
        body += length + field;
    }
    return body;
}

QByteArray OpusFile() {
    QByteArray head("OpusHead\x01\x01\x38\x01\x80\xBB\0\0\0\0\0", 19);
    return OggStream({head, "OpusTags" + VorbisCommentBody()});
}

// `extraHeaders`: the header's count of header packets after the comment.
QByteArray SpeexHead(qint32 extraHeaders = 0) {
    QByteArray head = QByteArray("Speex   ") + QByteArray("1.2").leftJustified(20, '\0');
    for (const qint32 v : {1, 80, 8000, 0, 4, 1, -1, 160, 0, 1, extraHeaders, 0, 0}) {
        QByteArray field(4, '\0');
        qToLittleEndian(v, field.data());
        head += field;
    }
    return head;
}

QByteArray SpeexFile(qint32 extraHeaders = 0) {
    return OggStream({SpeexHead(extraHeaders), VorbisCommentBody()});
}

// A metadata block of FLAC: type (with the "last" flag) and 24-bit length, then the data.
QByteArray FlacBlock(char type, const QByteArray& data) {
    QByteArray block(4, '\0');
    qToBigEndian(quint32(data.size()), block.data());
    block[0] = type;
    return block + data;
}

QByteArray OggFlacFile(const QByteArray& field, bool commentLast) {
    QByteArray streamInfo(34, '\0');
    streamInfo[1] = streamInfo[3] = 16;                 // block sizes
    streamInfo[10] = 0x01, streamInfo[11] = char(0xF4); // 8000 Hz,
    streamInfo[12] = char(0xF0);                        // 1 channel, 16 bits
    QByteArray first = QByteArray("\x7F"
                                  "FLAC\x01\x00\x00",
                                  8) +
                       char(commentLast ? 1 : 2) + "fLaC" + FlacBlock(0, streamInfo);
    QList<QByteArray> headers{first,
                              FlacBlock(commentLast ? char(0x84) : 4, VorbisCommentBody(field))};
    if (!commentLast)
        headers << FlacBlock(char(0x81), QByteArray(64, '\0'));
    return OggStream(headers, true);
}

QByteArray VorbisWithComment(const QByteArray& ogg, const QString& comment) {
    TagLib::ByteVectorStream stream(TagLib::ByteVector(ogg.constData(), unsigned(ogg.size())));
    TagLib::Ogg::Vorbis::File file(&stream, false);
    file.tag()->setComment(TagLib::String(comment.toStdString(), TagLib::String::UTF8));
    file.save();
    return FromTag(*stream.data());
}

// ---- MP4, WAV, AIFF, made by hand ----

QByteArray Atom(const char* type, const QByteArray& payload) {
    QByteArray atom(4, '\0');
    qToBigEndian(quint32(payload.size() + 8), atom.data());
    return atom + type + payload;
}

QByteArray Mp4File(bool moovFirst) {
    const QByteArray ftyp = Atom("ftyp", QByteArray("M4A \0\0\0\0M4A mp42isom", 20));
    QByteArray mvhd(100, '\0');
    qToBigEndian(quint32(1000), mvhd.data() + 12); // time scale
    qToBigEndian(quint32(1000), mvhd.data() + 16); // duration
    const QByteArray moov = Atom("moov", Atom("mvhd", mvhd));
    QByteArray samples;
    for (int i = 0; i < 1000; ++i)
        samples += char(i * 7);
    const QByteArray mdat = Atom("mdat", samples);
    return moovFirst ? ftyp + moov + mdat : ftyp + mdat + moov;
}

QByteArray Pcm() {
    QByteArray pcm;
    for (int i = 0; i < 2000; ++i)
        pcm += char(i * 13);
    return pcm;
}

// A RIFF (little-endian) or IFF (big-endian) chunk.
QByteArray Chunk(const char* id, const QByteArray& payload, bool bigEndian) {
    QByteArray size(4, '\0');
    bigEndian ? qToBigEndian(quint32(payload.size()), size.data())
              : qToLittleEndian(quint32(payload.size()), size.data());
    return id + size + payload + QByteArray(payload.size() % 2, '\0');
}

QByteArray WavFile() {
    // PCM, 1 channel, 8000 Hz, 16000 bytes a second, 2 bytes a frame, 16 bits
    const QByteArray fmt("\x01\x00\x01\x00\x40\x1F\0\0\x80\x3E\0\0\x02\x00\x10\x00", 16);
    return Chunk("RIFF", "WAVE" + Chunk("fmt ", fmt, false) + Chunk("data", Pcm(), false), false);
}

QByteArray AiffFile() {
    // 1 channel, 1000 frames, 16 bits, 8000 Hz as an 80-bit float
    const QByteArray comm("\x00\x01\x00\x00\x03\xE8\x00\x10\x40\x0B\xFA\0\0\0\0\0\0\0", 18);
    const QByteArray ssnd = QByteArray(8, '\0') + Pcm();
    return Chunk("FORM", "AIFF" + Chunk("COMM", comm, true) + Chunk("SSND", ssnd, true), true);
}

} // namespace

class TestAudioGuard : public QObject {
    Q_OBJECT

private slots:
    void refusesWhenATagSizeFieldPointsIntoTheAudio_data();
    void refusesWhenATagSizeFieldPointsIntoTheAudio();
    void writesEveryFormatItChecks_data();
    void writesEveryFormatItChecks();
    void refusesFormatsItCannotCheck();
    void findsTheMpegFramesThemselves_data();
    void findsTheMpegFramesThemselves();
    void believesAnApeTagOnlyWhenItsItemsFillIt_data();
    void believesAnApeTagOnlyWhenItsItemsFillIt();
    void flacFramesMustFollowTheMetadata_data();
    void flacFramesMustFollowTheMetadata();
    void comparesOggPacketsNotPages_data();
    void comparesOggPacketsNotPages();
    void oggHeadsBeforeKeptAudioPages_data();
    void oggHeadsBeforeKeptAudioPages();
    void oggPagesFollowNewHeaderPages_data();
    void oggPagesFollowNewHeaderPages();
    void oggSavedByItsHeaderPagesAsInMemory_data();
    void oggSavedByItsHeaderPagesAsInMemory();
};

void TestAudioGuard::refusesWhenATagSizeFieldPointsIntoTheAudio_data() {
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("onCopy");
    for (const bool onCopy : {false, true}) {
        const char* path = onCopy ? ", on a copy" : "";
        for (const char* ext : {"mp3", "wv", "mpc", "ape"})
            QTest::addRow("%s, APE footer claims half the file%s", ext, path)
                << ext << WithDamagedApeFooter(ext) << onCopy;
        QTest::addRow("mp3, ID3v2 size 5000 bytes too large%s", path)
            << "mp3" << WithDamagedId3v2(5000, 0) << onCopy;
        QTest::addRow("mp3, ID3v2 footer flag without a footer%s", path)
            << "mp3" << WithDamagedId3v2(0, 0x10) << onCopy;
    }
}

void TestAudioGuard::refusesWhenATagSizeFieldPointsIntoTheAudio() {
    QFETCH(QString, ext);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, onCopy);
    Scratch s;
    s.write("damaged." + ext, bytes);
    const QString damaged = s.path("damaged." + ext);
    const QString good = s.add("mp3", "good.mp3");
    const WritePath path(onCopy);
    QList<QStringList> changes = {{"--artist", "X"}, {"--remove"}, {"--artist", "X", "--test"}};
    if (bytes.startsWith("ID3"))
        changes << QStringList{"--removeid3v2"};
    for (const QStringList& change : changes) {
        const RunResult r = Run(QStringList(change) << damaged << good);
        QCOMPARE(r.status, 1);
        QCOMPARE(QString::fromStdString(r.err),
                 "orvo: " + Shown(damaged) + ": " + kSizeField + "\n");
        // The run goes on with the other file.
        QVERIFY2(QString::fromStdString(r.out).contains(Shown(good) + ": "), r.out.c_str());
        QVERIFY2(r.out.find(" 1 failed") != std::string::npos, r.out.c_str());
        QCOMPARE(ReadAll(damaged), bytes);
    }
    QCOMPARE(QDir(s.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void TestAudioGuard::writesEveryFormatItChecks_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("extra");
    for (const char* ext : {"mp3", "ogg", "flac", "wv", "ape"})
        QTest::newRow(ext) << QString("a.") + ext << ReadAll(FixturePath(QString("tone.") + ext))
                           << QStringList{};
    QTest::newRow("mpc") << "a.mpc" << ReadAll(FixturePath("tone.mpc")) << QStringList{"--ape2"};
    QTest::newRow("mp3 with ID3v2, APE and ID3v1 tags")
        << "b.mp3" << Id3v2Tag() + LongMp3() + ApeTag() + FromTag(TagLib::ID3v1::Tag().render())
        << QStringList{};
    QTest::newRow("opus") << "a.opus" << OpusFile() << QStringList{};
    QTest::newRow("speex") << "a.spx" << SpeexFile() << QStringList{};
    QTest::newRow("ogg flac") << "a.oga" << OggFlacFile({}, false) << QStringList{};
    QTest::newRow("m4a, moov before mdat") << "a.m4a" << Mp4File(true) << QStringList{};
    QTest::newRow("m4a, moov after mdat") << "b.m4a" << Mp4File(false) << QStringList{};
    QTest::newRow("wav") << "a.wav" << WavFile() << QStringList{};
    QTest::newRow("aiff") << "a.aiff" << AiffFile() << QStringList{};
}

// A long comment moves the audio: Ogg headers take more pages, MP4's moov grows before mdat.
void TestAudioGuard::writesEveryFormatItChecks() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, extra);
    for (const bool onCopy : {false, true}) {
        Scratch s;
        s.write(name, bytes);
        const QString f = s.path(name);
        const WritePath path(onCopy);
        RunResult r =
            Run(QStringList{"--artist", "X", "--comment", QString(9000, 'c')} << extra << f);
        QVERIFY2(r.status == 0, r.err.c_str());
        QVERIFY2(r.out.find("1 changed") != std::string::npos, r.out.c_str());
        QCOMPARE(TagField(f, "ARTIST"), QString("X"));
        r = Run({"--remove", f});
        QVERIFY2(r.status == 0, r.err.c_str());
        QVERIFY2(r.out.find("removed: ") != std::string::npos &&
                     r.out.find("tag tag") == std::string::npos,
                 r.out.c_str());
        QCOMPARE(TagField(f, "ARTIST"), QString());
    }
}

// Every format TagLib reads has a row of its own now; one it may read some day without a row
// is not written until orvo knows where its audio lies.
void TestAudioGuard::refusesFormatsItCannotCheck() {
    const QByteArray bytes = Pcm();
    QCOMPARE(orvo::CompareAudio(AudioLayout::Unknown, BytesOf(bytes), BytesOf(bytes)),
             AudioVerdict::NotChecked);
    QCOMPARE(QString(orvo::RefusalReason(AudioVerdict::NotChecked)),
             QString("orvo cannot check that the audio of this format stays intact; not written"));
}

void TestAudioGuard::findsTheMpegFramesThemselves_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("begin");
    QTest::addColumn<int>("end");
    const QByteArray mp3 = LongMp3();
    // Three frames in a row are a stray run in a picture, not yet the audio.
    const QByteArray picture = "\xFF\xD8\xFF\xE0 picture \xFF\xFB\x90\x64 more " +
                               mp3.mid(kFrame, 3 * kFrame) + " end of picture";
    const QByteArray tag = Id3v2Tag(picture);
    QTest::newRow("frames in an ID3v2 picture")
        << tag + mp3 << int(tag.size()) << int(tag.size() + mp3.size());
    QByteArray broken = mp3;
    broken.replace(40 * kFrame, 4, QByteArray(4, '\0'));
    QTest::newRow("a broken frame in the middle") << broken << 0 << int(mp3.size());
    QTest::newRow("APE and ID3v1 tags at the end")
        << mp3 + ApeTag() + FromTag(TagLib::ID3v1::Tag().render()) << 0 << int(mp3.size());
    QTest::newRow("data after the frames") << mp3 + QByteArray(500, 'x') << 0 << int(mp3.size());
}

void TestAudioGuard::findsTheMpegFramesThemselves() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, begin);
    QFETCH(int, end);
    const orvo::AudioRanges audio = orvo::FindAudio(AudioLayout::Mpeg, BytesOf(bytes));
    QVERIFY(audio.found);
    QVERIFY(!audio.sizeFieldIntoAudio);
    QCOMPARE(audio.ranges.size(), size_t(1));
    QCOMPARE(audio.ranges[0].first, size_t(begin));
    QCOMPARE(audio.ranges[0].second, size_t(end));
}

void TestAudioGuard::believesAnApeTagOnlyWhenItsItemsFillIt_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<AudioVerdict>("verdict");
    // Before version 3.98 Monkey's Audio tells no length of its own: the tag alone tells
    // where the audio ends.
    QByteArray old = ReadAll(FixturePath("tone.ape"));
    qToLittleEndian(quint16(3970), old.data() + 4);
    const QByteArray tag = ApeTag();
    QTest::newRow("whole tag") << old + tag << AudioVerdict::Intact;
    QByteArray bytes = old + tag.mid(32);
    SetFooterField(bytes, 20, 0);
    QTest::newRow("tag without a header") << bytes << AudioVerdict::Intact;
    QTest::newRow("header flagged but missing") << old + tag.mid(32) << AudioVerdict::SizeField;
    bytes = old + tag;
    SetFooterField(bytes, 16, 3);
    QTest::newRow("one item more counted") << bytes << AudioVerdict::SizeField;
    bytes = old + tag;
    SetFooterField(bytes, 12, quint32(tag.size() - 32 + 4));
    QTest::newRow("size four bytes too large") << bytes << AudioVerdict::SizeField;
}

void TestAudioGuard::believesAnApeTagOnlyWhenItsItemsFillIt() {
    QFETCH(QByteArray, bytes);
    QFETCH(AudioVerdict, verdict);
    QCOMPARE(VerdictOnBytes(AudioLayout::MonkeysAudio, bytes), verdict);
}

void TestAudioGuard::flacFramesMustFollowTheMetadata_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<AudioVerdict>("verdict");
    const QByteArray flac = ReadAll(FixturePath("tone.flac"));
    QTest::newRow("intact") << flac << AudioVerdict::Intact;
    QTest::newRow("behind an ID3v2 tag") << Id3v2Tag() + flac << AudioVerdict::Intact;
    // The fixture's blocks: STREAMINFO, SEEKTABLE, VORBIS_COMMENT (length at 65..67), and the
    // last, PADDING of 8192 bytes (length at 109..111). A wrong length of the padding still leads
    // through blocks to a last one; only the missing frame header there shows the damage.
    const struct {
        const char* name;
        int at;
        int delta;
    } damages[] = {{"comment block one byte short", 67, -1},
                   {"padding 256 bytes short", 110, -1},
                   {"padding 16 bytes too long", 111, 16}};
    for (const auto& d : damages) {
        QByteArray damaged = flac;
        damaged[d.at] = char(quint8(damaged[d.at]) + d.delta);
        QTest::newRow(d.name) << damaged << AudioVerdict::SizeField;
    }
}

void TestAudioGuard::flacFramesMustFollowTheMetadata() {
    QFETCH(QByteArray, bytes);
    QFETCH(AudioVerdict, verdict);
    QCOMPARE(VerdictOnBytes(AudioLayout::Flac, bytes), verdict);
}

void TestAudioGuard::comparesOggPacketsNotPages_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<AudioVerdict>("verdict");
    const QByteArray vorbis = ReadAll(FixturePath("tone.ogg"));
    // A page holds at most 255 segments of 255 bytes.
    const QByteArray longer = VorbisWithComment(vorbis, QString(70000, 'c'));
    QTest::newRow("comment grows by pages") << vorbis << longer << AudioVerdict::Intact;
    QByteArray changed = longer;
    changed[changed.size() - 10] = char(changed[changed.size() - 10] ^ 1);
    QTest::newRow("an audio byte differs") << vorbis << changed << AudioVerdict::Changed;
    changed = longer;
    changed[changed.lastIndexOf("OggS") + 6] ^= 1;
    QTest::newRow("a granule position differs") << vorbis << changed << AudioVerdict::Changed;
    // The setup header shares the second page with the comment and ends where the third begins.
    changed = vorbis;
    const qsizetype third = vorbis.indexOf("OggS", vorbis.indexOf("OggS", 1) + 1);
    changed[third - 1] = char(changed[third - 1] ^ 1);
    QTest::newRow("the setup header differs") << vorbis << changed << AudioVerdict::Changed;
    QTest::newRow("Ogg FLAC comment changes")
        << OggFlacFile({}, true) << OggFlacFile(QByteArray(300, 'x'), true) << AudioVerdict::Intact;
    // The comment block is the second page's only packet: its type follows the page's header.
    changed = OggFlacFile({}, true);
    changed[changed.indexOf("OggS", 1) + 28] = 4;
    QTest::newRow("Ogg FLAC comment loses its last-block flag")
        << OggFlacFile({}, true) << changed << AudioVerdict::Changed;
}

void TestAudioGuard::comparesOggPacketsNotPages() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(AudioVerdict, verdict);
    if (QTest::currentDataTag() == QByteArray("comment grows by pages"))
        QVERIFY(after.count("OggS") > before.count("OggS"));
    QCOMPARE(orvo::CompareAudio(AudioLayout::Ogg, BytesOf(before), BytesOf(after)), verdict);
}

namespace {

// The Ogg checksum of a page, its checksum field as zeros, set into the page.
void SealOggPage(QByteArray& d, qsizetype at, qsizetype size) {
    for (int i = 22; i < 26; ++i)
        d[at + i] = 0;
    qToLittleEndian(OggChecksum(d.mid(at, size)), d.data() + at + 22);
}

qsizetype PageSize(const QByteArray& d, qsizetype at) {
    const int segments = uchar(d[at + 26]);
    qsizetype body = 0;
    for (int i = 0; i < segments; ++i)
        body += uchar(d[at + 27 + i]);
    return 27 + segments + body;
}

} // namespace

void TestAudioGuard::oggHeadsBeforeKeptAudioPages_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("intact");
    QTest::newRow("the same") << "" << true;
    QTest::newRow("comment changed") << "comment" << true;
    QTest::newRow("setup changed") << "setup" << false;
    QTest::newRow("checksum wrong") << "checksum" << false;
    QTest::newRow("page numbered anew") << "sequence" << false;
    QTest::newRow("other stream") << "serial" << false;
    QTest::newRow("a page short") << "short" << false;
}

// Before audio pages kept byte for byte, new header pages may stand only where they carry every
// header packet but the comment as it was, in as many pages, numbered on from 0.
void TestAudioGuard::oggHeadsBeforeKeptAudioPages() {
    QFETCH(QString, edit);
    QFETCH(bool, intact);
    const QByteArray file = ReadAll(FixturePath("tone.ogg"));
    const std::optional<uint64_t> start = orvo::OggAudioStart(BytesOf(file));
    QVERIFY(start && *start > 0 && *start < uint64_t(file.size()));
    QCOMPARE(file.mid(qsizetype(*start), 4), QByteArray("OggS"));
    const QByteArray head = file.left(qsizetype(*start));
    QByteArray after = head;
    const qsizetype second = PageSize(head, 0), last = head.size() - 1;
    qsizetype lastPage = 0;
    while (lastPage + PageSize(head, lastPage) < head.size())
        lastPage += PageSize(head, lastPage);
    const qsizetype commentAt = second + 27 + uchar(head[second + 26]) + 10;
    if (edit == "comment")
        after[commentAt] = char(after[commentAt] ^ 1);
    else if (edit == "setup")
        after[last] = char(after[last] ^ 1);
    else if (edit == "sequence")
        after[lastPage + 18] = char(after[lastPage + 18] + 1);
    else if (edit == "serial")
        after[lastPage + 14] = char(after[lastPage + 14] ^ 1);
    else if (edit == "short")
        after.truncate(lastPage);
    for (qsizetype at = 0; at < after.size(); at += PageSize(after, at))
        SealOggPage(after, at, PageSize(after, at));
    if (edit == "checksum")
        after[lastPage + 22] = char(after[lastPage + 22] ^ 1);
    QCOMPARE(orvo::CompareOggHeads(BytesOf(head), BytesOf(after)) == AudioVerdict::Intact, intact);
}

void TestAudioGuard::oggPagesFollowNewHeaderPages_data() {
    QTest::addColumn<quint32>("shift");
    QTest::newRow("as many header pages") << 0u;
    QTest::newRow("one more") << 1u;
    QTest::newRow("seventeen more") << 17u;
    QTest::newRow("one fewer") << 0xFFFFFFFFu;
}

// The pages after the header pages are numbered on from the new ones, each with the checksum its
// new bytes need; a page whose checksum was wrong stays wrong, and a page after the stream's last
// is left as it was.
void TestAudioGuard::oggPagesFollowNewHeaderPages() {
    QFETCH(quint32, shift);
    const QByteArray file = ReadAll(FixturePath("tone.ogg"));
    const std::optional<uint64_t> start = orvo::OggHeadersEnd(BytesOf(file));
    QVERIFY(start);
    const QByteArray head = file.left(qsizetype(*start));
    qsizetype lastHeadPage = 0;
    while (lastHeadPage + PageSize(head, lastHeadPage) < head.size())
        lastHeadPage += PageSize(head, lastHeadPage);
    QByteArray newHead = head;
    qToLittleEndian(qFromLittleEndian<quint32>(head.constData() + lastHeadPage + 18) + shift,
                    newHead.data() + lastHeadPage + 18);
    // The fixture's one audio page four times over, numbered on, the last one the stream's last.
    const QByteArray audioPage = file.mid(qsizetype(*start));
    QByteArray rest;
    QList<qsizetype> pages;
    for (quint32 k = 0; k < 4; ++k) {
        pages << rest.size();
        QByteArray page = audioPage;
        page[5] = char(k == 3 ? 4 : 0);
        qToLittleEndian(qFromLittleEndian<quint32>(audioPage.constData() + 18) + k,
                        page.data() + 18);
        SealOggPage(page, 0, page.size());
        rest += page;
    }
    const qsizetype damaged = pages[1];
    const qsizetype inBody = damaged + audioPage.size() - 1;
    rest[inBody] = char(rest[inBody] ^ 0x10); // its checksum no longer fits
    const QByteArray after = audioPage;       // a page past the stream's last
    rest += after;
    const auto sumOf = [](const QByteArray& d, qsizetype at) {
        QByteArray page = d.mid(at, PageSize(d, at));
        const quint32 stored = qFromLittleEndian<quint32>(page.constData() + 22);
        page.replace(22, 4, QByteArray(4, '\0'));
        return std::pair(stored, OggChecksum(page));
    };
    QByteArray now = rest;
    for (const orvo::FilePatch& p :
         orvo::FollowOggHead(BytesOf(head), BytesOf(newHead), BytesOf(rest)))
        now.replace(
            qsizetype(p.offset), qsizetype(p.bytes.size()),
            QByteArray(reinterpret_cast<const char*>(p.bytes.data()), qsizetype(p.bytes.size())));
    for (const qsizetype at : pages) {
        const quint32 was = qFromLittleEndian<quint32>(rest.constData() + at + 18);
        QCOMPARE(qFromLittleEndian<quint32>(now.constData() + at + 18), was + shift);
        const auto [stored, sum] = sumOf(now, at);
        const auto [storedBefore, sumBefore] = sumOf(rest, at);
        QCOMPARE(stored ^ sum, storedBefore ^ sumBefore);
        QCOMPARE(stored == sum, at != damaged);
    }
    QCOMPARE(now.right(after.size()), after);
    QCOMPARE(now.size(), rest.size());
}

void TestAudioGuard::oggSavedByItsHeaderPagesAsInMemory_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray vorbis = ReadAll(FixturePath("tone.ogg"));
    QTest::newRow("vorbis") << "a.ogg" << vorbis;
    QTest::newRow("opus") << "a.opus" << OpusFile();
    QTest::newRow("speex") << "a.spx" << SpeexFile();
    // Counts of extra header packets that overflow 32 bits once the two first are added.
    QTest::newRow("speex, 2^32 - 1 extra headers") << "c.spx" << SpeexFile(-1);
    QTest::newRow("speex, 2^32 - 2 extra headers") << "d.spx" << SpeexFile(-2);
    // A header page after the comment's ends the stream: TagLib renumbers no page after it.
    QByteArray ended = OggStream({SpeexHead(1), VorbisCommentBody(), "an extra header"});
    const qsizetype third = PageSize(ended, 0) + PageSize(ended, PageSize(ended, 0));
    ended[third + 5] = char(ended[third + 5] | 4);
    SealOggPage(ended, third, PageSize(ended, third));
    QTest::newRow("speex, the last header page ends the stream") << "e.spx" << ended;
    const qsizetype last = vorbis.lastIndexOf("OggS");
    QTest::newRow("vorbis, a page after the stream's last") << "b.ogg" << vorbis + vorbis.mid(last);
}

// Files too large for memory are saved with TagLib given their header pages alone and the pages
// after them put back: byte for byte what TagLib makes of the whole file, where the comment
// takes more pages, as many, or fewer.
void TestAudioGuard::oggSavedByItsHeaderPagesAsInMemory() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    // A page holds up to 65,025 bytes.
    const QList<QStringList> changes = {{"--comment", QString(70000, 'c')},
                                        {"--comment", QString(70100, 'd')},
                                        {"--comment", QString(140000, 'e')},
                                        {"--artist", "X"},
                                        {"--remove"}};
    Scratch s;
    s.write("memory-" + name, bytes);
    s.write("pieces-" + name, bytes);
    for (const QStringList& change : changes) {
        for (const bool onCopy : {false, true}) {
            const WritePath path(onCopy);
            const RunResult r =
                Run(QStringList(change) << s.path((onCopy ? "pieces-" : "memory-") + name));
            QVERIFY2(r.status == 0, r.err.c_str());
        }
        const QByteArray saved = ReadAll(s.path("pieces-" + name));
        QCOMPARE(saved, ReadAll(s.path("memory-" + name)));
        if (change.first() == "--comment")
            QVERIFY(saved.count("OggS") > bytes.count("OggS")); // the audio pages renumbered
    }
}

QObject* MakeAudioGuardTest() {
    return new TestAudioGuard;
}

#include "tst_audioguard.moc"
