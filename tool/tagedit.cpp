/*
 * Applies a tag change or a tag removal to a file already opened with TagLib. ApplyTagChange asks
 * WriteTargets which tags to write for the file's format, with the main tag first and then the
 * other tags the file already has. It sets each lettered field on every one of those tags, then
 * each free field, and notes every value that differs from the main tag's old one. Unless told not
 * to, it saves. RemoveTags strips either every tag or only ID3v2, picking the removal call by
 * format, and saves.
 */
#include "tagedit.h"

#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/oggfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

#include "scheme.h"

namespace orvo {

namespace {

using TagLib::String;

// Both directions go through UTF-8, since to8Bit(true) yields UTF-8 and fromStdString reads it
// back as UTF-8, so non-ASCII text survives the round trip.
String ToTag(const QString& s) {
    return String(s.toStdString(), String::UTF8);
}
QString FromTag(const String& s) {
    return QString::fromStdString(s.to8Bit(true));
}

// The main tag first, then the others the file already has. A main tag that had to be created
// starts with what the others hold, so that creating it loses nothing.
std::vector<TagLib::Tag*> Targets(TagLib::Tag* main, bool created,
                                  std::initializer_list<TagLib::Tag*> others) {
    std::vector<TagLib::Tag*> t{main};
    for (TagLib::Tag* other : others)
        if (other)
            t.push_back(other);
    // duplicate with overwrite false only fills fields the main tag leaves empty, and a new main
    // tag has all of them empty. For example, an MP3 with only ID3v1 gets a fresh ID3v2 filled
    // from the ID3v1 first. With both APE and ID3v1 present, t[1] is the APE tag.
    if (created && t.size() > 1)
        TagLib::Tag::duplicate(t[1], main, false);
    return t;
}

// The tags that a tag change writes, the main one first.
std::vector<TagLib::Tag*> WriteTargets(TagLib::File& f, const TagChange& c) {
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(&f)) {
        // This has to be read before ID3v2Tag(true), because that call creates the tag and
        // hasID3v2Tag would then always answer true.
        const bool created = !mpeg->hasID3v2Tag();
        return Targets(mpeg->ID3v2Tag(true), created,
                       {mpeg->hasAPETag() ? mpeg->APETag() : nullptr,
                        mpeg->hasID3v1Tag() ? mpeg->ID3v1Tag() : nullptr});
    }
    if (auto* mpc = dynamic_cast<TagLib::MPC::File*>(&f)) {
        const bool hadApe = mpc->hasAPETag();
        // In this case only ID3v1 is written, and it is created if missing. Any free field then
        // fails in ApplyFreeFields with the hint about --ape2.
        if (!hadApe && !c.ape2) // without --ape2, Musepack files keep or get ID3v1
            return {mpc->ID3v1Tag(true)};
        return Targets(mpc->APETag(true), !hadApe,
                       {mpc->hasID3v1Tag() ? mpc->ID3v1Tag() : nullptr});
    }
    if (auto* wv = dynamic_cast<TagLib::WavPack::File*>(&f)) {
        const bool created = !wv->hasAPETag();
        return Targets(wv->APETag(true), created, {wv->hasID3v1Tag() ? wv->ID3v1Tag() : nullptr});
    }
    if (auto* ape = dynamic_cast<TagLib::APE::File*>(&f)) {
        const bool created = !ape->hasAPETag();
        return Targets(ape->APETag(true), created,
                       {ape->hasID3v1Tag() ? ape->ID3v1Tag() : nullptr});
    }
    if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(&f)) {
        const bool created = !flac->hasXiphComment();
        return Targets(flac->xiphComment(true), created,
                       {flac->hasID3v2Tag() ? flac->ID3v2Tag() : nullptr,
                        flac->hasID3v1Tag() ? flac->ID3v1Tag() : nullptr});
    }
    // When this tag is none of the classes IsKnownTag checks, ApplyFreeFields routes free fields
    // through SetFileProperty instead.
    if (f.tag())
        return {f.tag()};
    return {};
}

// Unknown letters are ignored. Year and track go through toUInt, so text that is not a number
// stores 0.
void SetField(TagLib::Tag* tag, char letter, const QString& value) {
    const String v = ToTag(value);
    switch (letter) {
    case 'A':
        tag->setArtist(v);
        break;
    case 'L':
        tag->setAlbum(v);
        break;
    case 'T':
        tag->setTitle(v);
        break;
    case 'G':
        tag->setGenre(v);
        break;
    case 'C':
        tag->setComment(v);
        break;
    case 'Y':
        tag->setYear(value.toUInt());
        break;
    case 'N':
        tag->setTrack(value.toUInt());
        break;
    default:
        break;
    }
}

QString GetField(const TagLib::Tag* tag, char letter) {
    switch (letter) {
    case 'A':
        return FromTag(tag->artist());
    case 'L':
        return FromTag(tag->album());
    case 'T':
        return FromTag(tag->title());
    case 'G':
        return FromTag(tag->genre());
    case 'C':
        return FromTag(tag->comment());
    case 'Y':
        // A year or track of 0 reads back as empty text, so setting "" on an unset field produces
        // no note.
        return tag->year() ? QString::number(tag->year()) : QString();
    case 'N':
        return tag->track() ? QString::number(tag->track()) : QString();
    default:
        return {};
    }
}

// Free fields: the ID3v2 user text frame, the Vorbis comment field, the APE item, the MP4
// free-form atom; other tags through TagLib's property names. Returns the old value, or an
// error when the tag holds no free fields.
bool SetFreeField(TagLib::Tag* tag, const QString& item, const QString& value, QString& old,
                  std::string& error) {
    const String key = ToTag(item);
    const String v = ToTag(value);
    if (auto* id3 = dynamic_cast<TagLib::ID3v2::Tag*>(tag)) {
        using Frame = TagLib::ID3v2::UserTextIdentificationFrame;
        if (Frame* frame = Frame::find(id3, key)) {
            // The user text frame holds its description first and its values after it, so index 1
            // is the first value. The frame is removed and added again, which replaces the value
            // instead of appending to it.
            old = FromTag(frame->fieldList().size() > 1 ? frame->fieldList()[1] : String());
            id3->removeFrame(frame);
        }
        if (!value.isEmpty())
            id3->addFrame(new Frame(key, TagLib::StringList(v), String::UTF8));
    } else if (auto* xiph = dynamic_cast<TagLib::Ogg::XiphComment*>(tag)) {
        const auto& map = xiph->fieldListMap();
        // Keys are upper-cased for both the lookup and the write, so "mood" and "MOOD" name the
        // same field. addField with replace true drops the earlier values of that field.
        if (map.contains(key.upper()))
            old = FromTag(map[key.upper()].toString());
        value.isEmpty() ? xiph->removeFields(key.upper()) : xiph->addField(key.upper(), v, true);
    } else if (auto* ape = dynamic_cast<TagLib::APE::Tag*>(tag)) {
        // The key is checked before anything is touched, so a rejected name leaves the tag
        // unchanged.
        if (!TagLib::APE::Tag::checkKey(key)) {
            error = "\"" + item.toStdString() + "\" cannot name an APE item";
            return false;
        }
        const auto& map = ape->itemListMap();
        if (map.contains(key.upper()))
            old = FromTag(map[key.upper()].toString());
        value.isEmpty() ? ape->removeItem(key) : ape->addValue(key, v, true);
    } else if (auto* mp4 = dynamic_cast<TagLib::MP4::Tag*>(tag)) {
        // The free-form atom is named under the iTunes mean with the key exactly as given, so its
        // case is kept.
        const String atom = "----:com.apple.iTunes:" + key;
        if (mp4->contains(atom))
            old = FromTag(mp4->item(atom).toStringList().toString());
        value.isEmpty() ? mp4->removeItem(atom)
                        : mp4->setItem(atom, TagLib::MP4::Item(TagLib::StringList(v)));
    } else if (dynamic_cast<TagLib::ID3v1::Tag*>(tag)) {
        error = "an ID3v1 tag holds no free fields";
        return false;
    } else {
        error = "this format holds no free fields";
        return false;
    }
    return true;
}

std::string Note(const QString& what, const QString& from, const QString& to) {
    return (what + ": \"" + from + "\" -> \"" + to + "\"").toStdString();
}

// This always writes ID3v2 and writes APE and ID3v1 only where the file had them. StripNone leaves
// any tag not in the mask in the file, DoNotDuplicate keeps each tag's own content, and oldType
// selects ID3v2.3 over 2.4.
bool SaveMpeg(TagLib::MPEG::File& mpeg, const TagChange& c) {
    int tags = TagLib::MPEG::File::ID3v2;
    if (mpeg.hasAPETag())
        tags |= TagLib::MPEG::File::APE;
    if (mpeg.hasID3v1Tag())
        tags |= TagLib::MPEG::File::ID3v1;
    return mpeg.save(tags, TagLib::File::StripNone,
                     c.oldType ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4,
                     TagLib::File::DoNotDuplicate);
}

// Formats without a tag class of their own take free fields through TagLib's property names.
bool SetFileProperty(TagLib::File& file, const QString& item, const QString& value,
                     std::vector<std::string>& notes, std::string& error) {
    const String key = ToTag(item).upper();
    TagLib::PropertyMap props = file.properties();
    // A missing key reads as empty text, so a new field is noted as changed from "".
    const QString old = FromTag(props[key].toString());
    if (value.isEmpty())
        props.erase(key);
    else
        props.replace(key, ToTag(value));
    // setProperties returns what it could not store; anything returned means the format refused
    // the key, and the change stops before any save.
    if (!file.setProperties(props).isEmpty()) {
        error = "this format cannot hold the field \"" + item.toStdString() + "\"";
        return false;
    }
    if (old != value)
        notes.push_back(Note(item, old, value));
    return true;
}

bool IsKnownTag(const TagLib::Tag* tag) {
    return dynamic_cast<const TagLib::ID3v2::Tag*>(tag) ||
           dynamic_cast<const TagLib::ID3v1::Tag*>(tag) ||
           dynamic_cast<const TagLib::APE::Tag*>(tag) ||
           dynamic_cast<const TagLib::Ogg::XiphComment*>(tag) ||
           dynamic_cast<const TagLib::MP4::Tag*>(tag);
}

bool ApplyFreeFields(TagLib::File& file, const std::vector<TagLib::Tag*>& targets,
                     const TagChange& c, std::vector<std::string>& notes, std::string& error) {
    for (const auto& [item, value] : c.freeFields) {
        // Whether free fields go through properties is decided by the main tag alone, not by the
        // other targets.
        if (!IsKnownTag(targets.front())) {
            if (!SetFileProperty(file, item, value, notes, error))
                return false;
            continue;
        }
        bool stored = false;
        QString old;
        // Every target except ID3v1 gets the same value, and the noted old value comes from the
        // first one stored, the main tag. For an MP3 with ID3v2 and APE, both are written and the
        // note quotes the ID3v2 value.
        for (TagLib::Tag* tag : targets) {
            if (dynamic_cast<TagLib::ID3v1::Tag*>(tag))
                continue; // kept beside a richer tag, it simply has no room for these
            std::string err;
            QString previous;
            if (!SetFreeField(tag, item, value, previous, err)) {
                error = err;
                return false;
            }
            if (!stored)
                old = previous;
            stored = true;
        }
        // Only ID3v1 targets were found, which is the case of a Musepack file written without
        // --ape2.
        if (!stored) {
            error = "an ID3v1 tag holds no free fields (Musepack files get APEv2 with --ape2)";
            return false;
        }
        if (old != value)
            notes.push_back(Note(item, old, value));
    }
    return true;
}

} // namespace

bool ApplyTagChange(TagLib::File& file, const TagChange& c, std::vector<std::string>& notes,
                    std::string& error, bool save) {
    const std::vector<TagLib::Tag*> targets = WriteTargets(file, c);
    if (targets.empty()) {
        error = "this format has no tag that orvo can write";
        return false;
    }
    for (const FieldValue& f : c.fields) {
        // The old value is read from the main tag before any tag is written. Setting a title of
        // "A" over "A" therefore writes every tag but adds no note.
        const QString old = GetField(targets.front(), f.letter);
        for (TagLib::Tag* tag : targets)
            SetField(tag, f.letter, f.value);
        if (old != f.value)
            notes.push_back(Note(FieldName(f.letter), old, f.value));
    }
    if (!ApplyFreeFields(file, targets, c, notes, error))
        return false;
    auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(&file);
    // When save is false, the tags are changed only in the opened file object and writing it is
    // left to the caller.
    if (save && !(mpeg ? SaveMpeg(*mpeg, c) : file.save())) {
        error = "TagLib could not save the tags";
        return false;
    }
    return true;
}

bool RemoveTags(TagLib::File& file, bool id3v2Only, std::string& error) {
    bool saved = true;
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(&file)) {
        saved = mpeg->strip(id3v2Only ? int(TagLib::MPEG::File::ID3v2)
                                      : int(TagLib::MPEG::File::AllTags));
    } else if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(&file)) {
        // A full removal also drops the embedded pictures; with id3v2Only they stay.
        flac->strip(id3v2Only ? int(TagLib::FLAC::File::ID3v2) : int(TagLib::FLAC::File::AllTags));
        if (!id3v2Only)
            flac->removePictures();
        saved = flac->save();
    } else if (id3v2Only) {
        return true; // only MP3 and FLAC files carry ID3v2 tags that TagLib can remove
    } else if (auto* mpc = dynamic_cast<TagLib::MPC::File*>(&file)) {
        mpc->strip();
        saved = mpc->save();
    } else if (auto* wv = dynamic_cast<TagLib::WavPack::File*>(&file)) {
        wv->strip();
        saved = wv->save();
    } else if (auto* ape = dynamic_cast<TagLib::APE::File*>(&file)) {
        ape->strip();
        saved = ape->save();
    } else if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(&file)) {
        saved = mp4->strip();
    } else if (auto* xiph = dynamic_cast<TagLib::Ogg::XiphComment*>(file.tag())) {
        xiph->removeAllFields();
        xiph->removeAllPictures();
        saved = file.save();
    } else if (file.tag()) {
        // An empty property map clears every field that TagLib exposes as a property for this
        // format.
        file.setProperties(TagLib::PropertyMap());
        saved = file.save();
    }
    // A file with no tag at all keeps saved true and counts as done, since there was nothing to
    // remove.
    if (!saved)
        error = "TagLib could not remove the tags";
    return saved;
}

} // namespace orvo
