// SPDX-License-Identifier: GPL-3.0-or-later
// What a tag change keeps: the parts of a field that a new value does not speak to, every frame
// that no option names, the ID3v2 version; and that the report lists what changes.
#include <QTest>

#include <algorithm>
#include <map>

#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/popularimeterframe.h>
#include <taglib/relativevolumeframe.h>
#include <taglib/textidentificationframe.h>
#include <taglib/unknownframe.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

#include "app/controltable.h"
#include "tests/tool/toolfixture.h"
#include "tool/runs/tagrun.h"
#include "tool/tags/id3v1genres.h"

using namespace orvotest;
using TagLib::String;

namespace {

QByteArray Local(const QString& path) {
    return path.toLocal8Bit();
}

void AddText(TagLib::ID3v2::Tag* tag, const char* id, const char* text,
             String::Type encoding = String::Latin1) {
    auto* frame = new TagLib::ID3v2::TextIdentificationFrame(id, encoding);
    frame->setText(text);
    tag->addFrame(frame);
}

// An MP3 with an ID3v2 tag of `version` (3 or 4) made by `fill`.
template <typename Fill>
QString TaggedMp3(const Scratch& s, const QString& name, int version, Fill fill) {
    const QString path = s.add("mp3", name);
    TagLib::MPEG::File mp3(Local(path).constData());
    fill(mp3);
    mp3.save(TagLib::MPEG::File::AllTags, TagLib::File::StripOthers,
             version == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4);
    return path;
}

// A file of `kind` whose tag holds track 3 of 12 and a full date, as other programs write them.
QString NumberedFile(const Scratch& s, const QString& kind, const QString& stem) {
    if (kind.startsWith("ID3v2")) {
        return TaggedMp3(s, stem + ".mp3", kind.endsWith('3') ? 3 : 4, [](auto& mp3) {
            AddText(mp3.ID3v2Tag(true), "TRCK", "3/12");
            AddText(mp3.ID3v2Tag(), "TDRC", "2001-05-12");
            mp3.ID3v1Tag(true)->setTrack(3);
            mp3.ID3v1Tag()->setYear(2001);
        });
    }
    if (kind == "FLAC") {
        const QString path = s.add("flac", stem + ".flac");
        TagLib::FLAC::File flac(Local(path).constData());
        flac.xiphComment(true)->addField("TRACKNUMBER", "3/12");
        flac.xiphComment()->addField("DATE", "2001-05-12");
        flac.save();
        return path;
    }
    const QString path = s.add("wv", stem + ".wv");
    TagLib::WavPack::File wv(Local(path).constData());
    wv.APETag(true)->addValue("Track", "3/12");
    wv.APETag()->addValue("Year", "2001-05-12");
    wv.save();
    return path;
}

unsigned Id3v2Version(const QString& path) {
    TagLib::MPEG::File mp3(Local(path).constData());
    return mp3.hasID3v2Tag() ? mp3.ID3v2Tag()->header()->majorVersion() : 0;
}

// A frame by what tells it apart from others of its kind: its ID, and a comment's description.
QString FrameKey(TagLib::ID3v2::Frame* frame) {
    QString key = QString::fromLatin1(frame->frameID().data(), int(frame->frameID().size()));
    if (auto* comment = dynamic_cast<TagLib::ID3v2::CommentsFrame*>(frame))
        key += ":" + QString::fromStdString(comment->description().to8Bit(true));
    return key;
}

// The frames of a file's ID3v2 tag as they would be written, but for those named in `except`.
QList<QByteArray> RenderedFrames(const QString& path, const QStringList& except) {
    TagLib::MPEG::File mp3(Local(path).constData());
    QList<QByteArray> frames;
    for (TagLib::ID3v2::Frame* frame : mp3.ID3v2Tag()->frameList()) {
        if (except.contains(FrameKey(frame)))
            continue;
        const TagLib::ByteVector bytes = frame->render();
        frames << QByteArray(bytes.data(), int(bytes.size()));
    }
    std::sort(frames.begin(), frames.end());
    return frames;
}

// An ID3v2.2 tag, which TagLib reads but cannot write, in front of the MP3 fixture: title,
// track, year, a picture and a date frame (TDA) that ID3v2.4 no longer has.
QByteArray Id3v22File() {
    const auto frame = [](const char* id, const QByteArray& data) {
        const int n = int(data.size());
        return QByteArray(id, 3) + char(n >> 16) + char(n >> 8 & 0xff) + char(n & 0xff) + data;
    };
    QByteArray frames = frame("TT2", QByteArray("\0Title", 6)) +
                        frame("TRK", QByteArray("\0"
                                                "3/12",
                                                5)) +
                        frame("TYE", QByteArray("\0"
                                                "2001",
                                                5)) +
                        frame("TDA", QByteArray("\0"
                                                "1205",
                                                5)) +
                        frame("PIC", QByteArray("\0PNG\3\0picture", 13));
    frames += QByteArray(32, '\0'); // padding
    const int n = int(frames.size());
    const QByteArray header = QByteArray("ID3\2\0\0", 6) + char(n >> 21 & 0x7f) +
                              char(n >> 14 & 0x7f) + char(n >> 7 & 0x7f) + char(n & 0x7f);
    return header + frames + ReadAll(FixturePath("tone.mp3"));
}

QStringList Lines(const std::string& out) {
    return QString::fromStdString(out).split('\n', Qt::SkipEmptyParts);
}

// The lines of a report that tell what changes in a file.
QStringList Notes(const std::string& out) {
    return Lines(out).filter(QRegularExpression("^  "));
}

// A copy of `file` of the same name in a folder of its own.
QString CopyOf(const Scratch& s, const QString& file) {
    QDir().mkpath(s.path("copy"));
    const QString copy = s.path("copy/" + QFileInfo(file).fileName());
    QFile::copy(file, copy);
    return copy;
}

// Runs orvo as on files too large for memory. Their report always comes from TagLib reading
// the file before and after, while that of the usual MP3 file is found from its bytes: both
// must tell the same.
RunResult RunAsLarge(const QStringList& args) {
    orvotest::SetInMemoryLimit(0);
    const RunResult r = Run(args);
    orvotest::SetInMemoryLimit(1LL << 20);
    return r;
}

} // namespace

class TestFields : public QObject {
    Q_OBJECT

private slots:
    void everyFieldReachesEveryFormat_data();
    void everyFieldReachesEveryFormat();
    void numbersKeepWhatTheValueDoesNotSpeakTo_data();
    void numbersKeepWhatTheValueDoesNotSpeakTo();
    void untouchedFramesStayByteForByte_data();
    void untouchedFramesStayByteForByte();
    void versionChangesAreListed_data();
    void versionChangesAreListed();
    void id3v1CommentMakesRoomForTheTrack();
    void everyGenreOfTheWindowHasItsId3v1Number();
    void id3v1GetsTheGenreNumber_data();
    void id3v1GetsTheGenreNumber();
};

// Each field from its option (the track number from a name) into the main tag of each format,
// where TagLib must find it under its property name, and back out by its letter into a name.
void TestFields::everyFieldReachesEveryFormat_data() {
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("stem"); // of the file before
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("named"); // the stem the letter's scheme gives
    struct Row {
        const char* option;
        const char* property;
        const char* letter;
        const char* value;
    };
    const Row rows[] = {
        {"--artist", "ARTIST", "A", "An Artist"}, {"--album", "ALBUM", "L", "An Album"},
        {"--title", "TITLE", "T", "A Title"},     {nullptr, "TRACKNUMBER", "N", "7"},
        {"--year", "DATE", "Y", "1999"},          {"--genre", "GENRE", "G", "Rock"},
        {"--comment", "COMMENT", "C", "A Note"}};
    for (const char* ext : {"mp3", "ogg", "flac", "mpc", "wv", "ape"}) {
        for (const Row& row : rows) {
            QStringList args = row.option ? QStringList{row.option, row.value}
                                          : QStringList{"--auto", "--scheme", row.letter};
            if (QString(ext) == "mpc")
                args << "--ape2";
            const QString named = row.option ? row.value : "07";
            QTest::addRow("%s, %s", ext, row.property)
                << ext << args << (row.option ? "song" : row.value) << row.property << row.value
                << row.letter << named;
        }
    }
}

void TestFields::everyFieldReachesEveryFormat() {
    QFETCH(QString, ext);
    QFETCH(QStringList, args);
    QFETCH(QString, stem);
    QFETCH(QString, property);
    QFETCH(QString, value);
    QFETCH(QString, letter);
    QFETCH(QString, named);
    Scratch s;
    const QString f = s.add(ext, stem + "." + ext);
    const RunResult r = Run(args << f);
    QVERIFY2(r.status == 0, r.err.c_str());
    QCOMPARE(TagField(f, property.toLatin1().constData()), value);
    const RunResult renamed = Run({"--rentag", "--scheme", letter, f});
    QVERIFY2(renamed.status == 0, renamed.err.c_str());
    QVERIFY2(QFile::exists(s.path(named + "." + ext)), renamed.out.c_str());
}

void TestFields::numbersKeepWhatTheValueDoesNotSpeakTo_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("stem");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("track");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("note"); // a line of the report; empty: the file is unchanged
    const QStringList fromName = {"--auto", "--scheme", "N - T"};
    for (const char* kind : {"ID3v2.4", "ID3v2.3", "FLAC", "WavPack"}) {
        QTest::addRow("%s, same track number", kind) << kind << "03 - Song" << fromName << "3/12"
                                                     << "2001-05-12"
                                                     << "title: \"\" -> \"Song\"";
        QTest::addRow("%s, new track number", kind) << kind << "05 - Song" << fromName << "5/12"
                                                    << "2001-05-12"
                                                    << "track number: \"3/12\" -> \"5/12\"";
        QTest::addRow("%s, same year", kind)
            << kind << "song" << QStringList{"--year", "2001"} << "3/12"
            << "2001-05-12"
            << "";
        QTest::addRow("%s, different year", kind)
            << kind << "song" << QStringList{"--year", "2002"} << "3/12"
            << "2002"
            << "year: \"2001-05-12\" -> \"2002\"";
    }
}

void TestFields::numbersKeepWhatTheValueDoesNotSpeakTo() {
    QFETCH(QString, kind);
    QFETCH(QString, stem);
    QFETCH(QStringList, args);
    QFETCH(QString, track);
    QFETCH(QString, date);
    QFETCH(QString, note);
    Scratch s;
    const QString f = NumberedFile(s, kind, stem);
    const QString copy = CopyOf(s, f);
    const QByteArray before = ReadAll(f);
    const RunResult r = Run(QStringList(args) << f);
    QCOMPARE(r.status, 0);
    QCOMPARE(Notes(RunAsLarge(args << copy).out), Notes(r.out));
    QCOMPARE(TagField(f, "TRACKNUMBER"), track);
    QCOMPARE(TagField(f, "DATE"), date);
    if (note.isEmpty()) {
        QVERIFY2(r.out.find(": unchanged") != std::string::npos, r.out.c_str());
        QCOMPARE(ReadAll(f), before);
    } else {
        QVERIFY2(Lines(r.out).contains("  " + note), r.out.c_str());
    }
    if (kind.startsWith("ID3v2")) {
        QCOMPARE(Id3v2Version(f), kind.endsWith('3') ? 3u : 4u);
        // ID3v1 holds numbers only, kept in step.
        TagLib::MPEG::File mp3(Local(f).constData());
        QCOMPARE(mp3.ID3v1Tag()->track(), track.section('/', 0, 0).toUInt());
        QCOMPARE(mp3.ID3v1Tag()->year(), date.left(4).toUInt());
    }
}

void TestFields::untouchedFramesStayByteForByte_data() {
    QTest::addColumn<int>("version");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("named"); // the frames the options speak to
    QTest::addColumn<QString>("note");
    QTest::newRow("ID3v2.4, artist") << 4 << QStringList{"--artist", "New"} << QStringList{"TPE1"}
                                     << "artist: \"Old\" -> \"New\"";
    QTest::newRow("ID3v2.3, artist") << 3 << QStringList{"--artist", "New"} << QStringList{"TPE1"}
                                     << "artist: \"Old\" -> \"New\"";
    // Only the comment without a description is the comment field; another stays.
    QTest::newRow("ID3v2.4, no comment")
        << 4 << QStringList{"--comment", ""} << QStringList{"COMM:"} << "comment: \"main\" -> \"\"";
}

void TestFields::untouchedFramesStayByteForByte() {
    QFETCH(int, version);
    QFETCH(QStringList, args);
    QFETCH(QStringList, named);
    QFETCH(QString, note);
    Scratch s;
    const QString f = TaggedMp3(s, "rich.mp3", version, [version](auto& mp3) {
        TagLib::ID3v2::Tag* tag = mp3.ID3v2Tag(true);
        AddText(tag, "TPE1", "Old");
        AddText(tag, "TALB", "Album", String::UTF16);
        AddText(tag, "TRCK", "3/12");
        AddText(tag, "TPOS", "1/2");
        AddText(tag, "TDRC", "2001-05-12T10:20");
        auto* picture = new TagLib::ID3v2::AttachedPictureFrame;
        picture->setMimeType("image/png");
        picture->setPicture(TagLib::ByteVector("picture bytes"));
        tag->addFrame(picture);
        auto* lyrics = new TagLib::ID3v2::UnsynchronizedLyricsFrame(String::UTF16);
        lyrics->setLanguage("eng");
        lyrics->setText("la la la");
        tag->addFrame(lyrics);
        auto* rating = new TagLib::ID3v2::PopularimeterFrame;
        rating->setEmail("someone@example.org");
        rating->setRating(196);
        rating->setCounter(7);
        tag->addFrame(rating);
        tag->addFrame(new TagLib::ID3v2::UserTextIdentificationFrame(
            "REPLAYGAIN_TRACK_GAIN", TagLib::StringList("-6.50 dB")));
        for (const char* description : {"", "Source"}) {
            auto* comment = new TagLib::ID3v2::CommentsFrame;
            comment->setLanguage("eng");
            comment->setDescription(description);
            comment->setText(*description ? "second" : "main");
            tag->addFrame(comment);
        }
        if (version == 3) { // relative volume as ID3v2.3 has it, which ID3v2.4 no longer does
            TagLib::ByteVector rvad("RVAD");
            rvad.append(TagLib::ByteVector::fromUInt(4));
            rvad.append(TagLib::ByteVector(2, '\0'));
            rvad.append(TagLib::ByteVector("\3\20\1\2", 4));
            tag->addFrame(new TagLib::ID3v2::UnknownFrame(rvad));
        }
    });
    const QList<QByteArray> before = RenderedFrames(f, named);
    QVERIFY(before.size() >= 10);
    const QString copy = CopyOf(s, f);
    const RunResult r = Run(QStringList(args) << f);
    QCOMPARE(r.status, 0);
    QCOMPARE(Notes(RunAsLarge(args << copy).out), Notes(r.out));
    // Nothing but the field asked for is reported, because nothing else changed.
    QCOMPARE(Lines(WithoutUndoLine(r.out)),
             QStringList({Shown(f) + ": changed", "  " + note,
                          "1 file: 1 changed, 0 unchanged, 0 failed"}));
    QCOMPARE(Id3v2Version(f), unsigned(version));
    QCOMPARE(RenderedFrames(f, named), before);
    QCOMPARE(TagField(f, "COMMENT:SOURCE"), QString("second"));
}

void TestFields::versionChangesAreListed_data() {
    QTest::addColumn<int>("version"); // of the tag the file has
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<unsigned>("written");
    QTest::addColumn<QStringList>("notes");
    QTest::newRow("ID3v2.4 with --oldtype")
        << 4 << QStringList{"--oldtype"} << 3u
        << QStringList{"ID3v2.4 tag written as ID3v2.3",
                       "DATE: \"2001-05-12 10:20:30\" -> \"2001-05-12 10:20\"",
                       "MOOD: \"calm\" -> \"\"", "RVA2: 1 -> 0"};
    QTest::newRow("ID3v2.2, a field set")
        << 2 << QStringList{"--artist", "X"} << 4u
        << QStringList{"artist: \"\" -> \"X\"", "ID3v2.2 tag written as ID3v2.4",
                       "UNKNOWN/TDA: 1 -> 0"};
    QTest::newRow("ID3v2.2 with --oldtype")
        << 2 << QStringList{"--oldtype"} << 3u
        << QStringList{"ID3v2.2 tag written as ID3v2.3", "UNKNOWN/TDA: 1 -> 0"};
    QTest::newRow("ID3v2.3 with --oldtype") << 3 << QStringList{"--oldtype"} << 3u << QStringList{};
}

void TestFields::versionChangesAreListed() {
    QFETCH(int, version);
    QFETCH(QStringList, args);
    QFETCH(unsigned, written);
    QFETCH(QStringList, notes);
    Scratch s;
    QString f;
    if (version == 2) {
        f = s.path("old.mp3");
        s.write("old.mp3", Id3v22File());
    } else {
        f = TaggedMp3(s, "a.mp3", version, [](auto& mp3) {
            TagLib::ID3v2::Tag* tag = mp3.ID3v2Tag(true);
            AddText(tag, "TIT2", "Title");
            AddText(tag, "TDRC", "2001-05-12T10:20:30");
            AddText(tag, "TMOO", "calm");
            auto* volume = new TagLib::ID3v2::RelativeVolumeFrame;
            volume->setIdentification("track");
            volume->setVolumeAdjustment(-2.5);
            tag->addFrame(volume);
        });
    }
    const QByteArray before = ReadAll(f);
    const QString copy = CopyOf(s, f);
    const RunResult test = Run(QStringList(args) << "--test" << f);
    QCOMPARE(ReadAll(f), before);
    const RunResult r = Run(QStringList(args) << f);
    QCOMPARE(r.status, 0);
    QCOMPARE(Notes(RunAsLarge(args << copy).out), Notes(r.out));
    QCOMPARE(Lines(r.out).value(0), Shown(f) + (notes.isEmpty() ? ": unchanged" : ": changed"));
    QCOMPARE(Notes(r.out), QStringList(notes).replaceInStrings(QRegularExpression("^"), "  "));
    QCOMPARE(Notes(test.out), Notes(r.out));
    QCOMPARE(Id3v2Version(f), written);
}

// ID3v1 keeps a track number in the last two bytes of a comment of up to 30: a track number
// shortens a long comment there, which the report must tell although it was not asked for.
void TestFields::id3v1CommentMakesRoomForTheTrack() {
    Scratch s;
    const QString f = TaggedMp3(s, "05 - Song.mp3", 4,
                                [](auto& mp3) { AddText(mp3.ID3v2Tag(true), "TIT2", "Song"); });
    const QByteArray comment = "thirty characters of comment!!";
    QFile id3v1(f); // as other programs write it; TagLib leaves room for a track number
    QVERIFY(id3v1.open(QIODevice::Append));
    id3v1.write("TAG" + QByteArray("Song").leftJustified(30, '\0') + QByteArray(64, '\0') +
                comment + '\xff');
    id3v1.close();
    const QString copy = CopyOf(s, f);
    const QStringList args = {"--auto", "--scheme", "N - T"};
    const RunResult r = Run(QStringList(args) << f);
    QCOMPARE(r.status, 0);
    QCOMPARE(Notes(r.out),
             QStringList({"  track number: \"\" -> \"5\"",
                          "  COMMENT: \"" + comment + "\" -> \"" + comment.left(28) + "\""}));
    QCOMPARE(Notes(RunAsLarge(QStringList(args) << copy).out), Notes(r.out));
}

// A name without a number would reach an ID3v1 tag as 255, "none"; two names on one number would
// turn one genre into another.
void TestFields::everyGenreOfTheWindowHasItsId3v1Number() {
    const QStringList& names = orvo::GenreNames();
    QCOMPARE(names.size(), 148);
    std::map<int, QString> byNumber;
    for (const QString& name : names) {
        const int number = orvo::Id3v1GenreNumber(String(name.toStdString(), String::UTF8));
        QVERIFY2(number >= 0 && number < 192, qPrintable(name));
        const auto [it, added] = byNumber.emplace(number, name);
        QVERIFY2(added, qPrintable(name + " has the number of " + it->second));
    }
}

// The ID3v1 tag gets the genre's number; the ID3v2 tag keeps the name as typed.
void TestFields::id3v1GetsTheGenreNumber_data() {
    QTest::addColumn<QString>("genre");
    QTest::addColumn<int>("number");
    QTest::newRow("TagLib's spelling") << "Rock" << 17;
    QTest::newRow("an older spelling TagLib knows") << "Jazz+Funk" << 29;
    QTest::newRow("the window's spelling") << "Psychadelic" << 67;
    QTest::newRow("a renamed genre") << "NegerPunk" << 133;
    QTest::newRow("the window's short form") << "Contemporary C" << 140;
    QTest::newRow("not in the list") << "Vaporwave" << 255;
}

void TestFields::id3v1GetsTheGenreNumber() {
    QFETCH(QString, genre);
    QFETCH(int, number);
    Scratch s;
    const QString f = TaggedMp3(s, "song.mp3", 4, [](auto& mp3) {
        AddText(mp3.ID3v2Tag(true), "TCON", "Blues");
        mp3.ID3v1Tag(true)->setGenre("Blues");
    });
    QCOMPARE(Run({"--genre", genre, f}).status, 0);
    TagLib::MPEG::File mp3(Local(f).constData());
    QCOMPARE(mp3.ID3v2Tag()->genre(), String(genre.toStdString(), String::UTF8));
    QCOMPARE(int(mp3.ID3v1Tag()->genreNumber()), number);
}

QObject* MakeFieldTest() {
    return new TestFields;
}

#include "tst_fields.moc"
