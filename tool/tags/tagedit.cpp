#include "tool/tags/tagedit.h"

#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/commentsframe.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/oggfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>
#include <taglib/unknownframe.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

#include "tool/names/fields.h"
#include "tool/tags/commontag.h"
#include "tool/tags/formats.h"

namespace orvo {

namespace {

using TagLib::String;

String ToTag(const QString& s) {
    return String(s.toStdString(), String::UTF8);
}
QString FromTag(const String& s) {
    return QString::fromStdString(s.to8Bit(true));
}

String FirstOf(const TagLib::StringList& values) {
    return values.isEmpty() ? String() : values.front();
}

constexpr std::string_view kMp4TrackAtom = "trkn";

// The comment frames that the comment field stands for: those without a description, as
// TagLib reads it; when every one has a description, all of them.
TagLib::ID3v2::FrameList CommentFrames(TagLib::ID3v2::Tag* tag) {
    TagLib::ID3v2::FrameList plain;
    for (TagLib::ID3v2::Frame* frame : tag->frameList("COMM"))
        if (auto* comm = dynamic_cast<TagLib::ID3v2::CommentsFrame*>(frame);
            comm && comm->description().isEmpty())
            plain.append(frame);
    return plain.isEmpty() ? tag->frameList("COMM") : plain;
}

// The text of a field as the tag holds it: a track number with its total ("3/12"), a date
// whole ("2001-05-12"). ID3v1 and tags TagLib knows only in general hold numbers only.
String FieldText(TagLib::Tag* tag, const Field& field) {
    if (!field.number)
        return CommonText(*tag, field);
    if (auto* id3 = dynamic_cast<TagLib::ID3v2::Tag*>(tag)) {
        const TagLib::ID3v2::FrameList& frames = id3->frameList(field.id3v2Frame);
        return frames.isEmpty() ? String() : frames.front()->toString();
    }
    if (auto* xiph = dynamic_cast<TagLib::Ogg::XiphComment*>(tag)) {
        const TagLib::Ogg::FieldListMap& map = xiph->fieldListMap();
        if (map.contains(field.xiphKey))
            return FirstOf(map[field.xiphKey]);
        return map.contains(field.xiphOtherKey) ? FirstOf(map[field.xiphOtherKey]) : String();
    }
    if (auto* ape = dynamic_cast<TagLib::APE::Tag*>(tag)) {
        const String key = String(field.apeItem).upper();
        const TagLib::APE::ItemListMap& map = ape->itemListMap();
        return map.contains(key) ? FirstOf(map[key].values()) : String();
    }
    if (auto* mp4 = dynamic_cast<TagLib::MP4::Tag*>(tag)) {
        if (field.mp4Atom != kMp4TrackAtom)
            return mp4->contains(field.mp4Atom) ? FirstOf(mp4->item(field.mp4Atom).toStringList())
                                                : String();
        if (!mp4->contains(field.mp4Atom))
            return {};
        const auto [number, total] = mp4->item(field.mp4Atom).toIntPair();
        return number <= 0  ? String()
               : total <= 0 ? String::number(number)
                            : String::number(number) + "/" + String::number(total);
    }
    const unsigned number = CommonNumber(*tag, field);
    return number ? String::number(int(number)) : String();
}

// The number a track number or date begins with, and how many digits it has.
unsigned LeadingNumber(const QString& text, qsizetype& digits) {
    digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    return text.left(digits).toUInt();
}

// The text a track number or year is written as: the number given, keeping what it does not
// speak to. The same track number keeps its text ("3/12", "03"); a new one keeps the total and
// the zero padding ("5/12"). A year equal to that of a full date keeps the date; another year
// replaces it. Other fields are written as given.
String NewText(const Field& field, const String& oldText, const String& value) {
    if (!field.number || value.isEmpty())
        return value;
    const QString old = FromTag(oldText);
    qsizetype digits = 0;
    const unsigned number = LeadingNumber(old, digits);
    if (digits == 0)
        return value;
    if (number == FromTag(value).toUInt())
        return oldText;
    if (field.letter == 'Y')
        return value;
    const QString rest = old.mid(digits);
    QString text = FromTag(value);
    if (old.startsWith('0') && digits > text.size())
        text = text.rightJustified(digits, '0');
    return ToTag(rest.trimmed().startsWith('/') ? text + rest : text);
}

// Sets a track number's or date's text where the tag keeps them as text, and as numbers in
// ID3v1 and tags TagLib knows only in general; an empty text removes it.
void SetNumberText(TagLib::Tag* tag, const Field& field, const String& v) {
    const bool remove = v.isEmpty();
    if (auto* id3 = dynamic_cast<TagLib::ID3v2::Tag*>(tag)) {
        const TagLib::ByteVector id = field.id3v2Frame;
        const TagLib::ID3v2::FrameList& frames = id3->frameList(id);
        auto* old = frames.isEmpty()
                        ? nullptr
                        : dynamic_cast<TagLib::ID3v2::TextIdentificationFrame*>(frames.front());
        if (remove) {
            id3->removeFrames(id);
        } else if (old) {
            old->setText(v); // keeps the frame's encoding
        } else {
            id3->removeFrames(id); // any frame TagLib could not read as text
            auto* frame = new TagLib::ID3v2::TextIdentificationFrame(
                id, TagLib::ID3v2::FrameFactory::instance()->defaultTextEncoding());
            frame->setText(v);
            id3->addFrame(frame);
        }
    } else if (auto* xiph = dynamic_cast<TagLib::Ogg::XiphComment*>(tag)) {
        // As TagLib's own setters do: the usual name holds the value, the other goes.
        xiph->removeFields(field.xiphOtherKey);
        if (remove)
            xiph->removeFields(field.xiphKey);
        else
            xiph->addField(field.xiphKey, v, true);
    } else if (auto* ape = dynamic_cast<TagLib::APE::Tag*>(tag)) {
        const String upper = String(field.apeItem).upper();
        const TagLib::APE::ItemListMap& map = ape->itemListMap();
        const String key = map.contains(upper) ? map[upper].key() : String(field.apeItem);
        if (remove)
            ape->removeItem(key);
        else
            ape->addValue(key, v, true);
    } else if (auto* mp4 = dynamic_cast<TagLib::MP4::Tag*>(tag)) {
        const String name = field.mp4Atom;
        const QString text = FromTag(v);
        if (remove)
            mp4->removeItem(name);
        else if (field.mp4Atom != kMp4TrackAtom)
            mp4->setItem(name, TagLib::MP4::Item(TagLib::StringList(v)));
        else
            mp4->setItem(name, TagLib::MP4::Item(int(text.section('/', 0, 0).toUInt()),
                                                 int(text.section('/', 1, 1).toUInt())));
    } else {
        qsizetype digits = 0;
        SetCommonNumber(*tag, field, LeadingNumber(FromTag(v), digits));
    }
}

// Sets the field's text; an empty text removes it.
void SetFieldText(TagLib::Tag* tag, const Field& field, const String& v) {
    auto* id3 = dynamic_cast<TagLib::ID3v2::Tag*>(tag);
    if (field.number) {
        SetNumberText(tag, field, v);
    } else if (id3 && v.isEmpty() && field.id3v2Frame == std::string_view("COMM")) {
        // TagLib would remove every comment frame, also those other programs keep under a
        // description of their own.
        for (TagLib::ID3v2::Frame* frame : CommentFrames(id3))
            id3->removeFrame(frame);
    } else {
        SetCommonText(*tag, field, v);
    }
}

// Sets `text` on `tag` where it differs; true when the tag's field changed.
bool SetIfDifferent(TagLib::Tag* tag, const Field& field, const String& old, const String& text) {
    if (old == text)
        return false;
    auto* id3v1 = dynamic_cast<TagLib::ID3v1::Tag*>(tag);
    if (!id3v1) {
        SetFieldText(tag, field, text);
        return true;
    }
    // ID3v1 keeps 30 Latin-1 characters, a year of four digits and genres from its list: what
    // it cannot hold may leave it as it was.
    const TagLib::ByteVector was = id3v1->render();
    SetFieldText(tag, field, text);
    return id3v1->render() != was;
}

// The main tag first, then the others the file already has. A main tag that had to be created
// starts with what the others hold, so that creating it loses nothing.
std::vector<TagLib::Tag*> WriteTargets(const TagTargets& targets) {
    if (!targets.main)
        return {};
    std::vector<TagLib::Tag*> t{targets.main};
    t.insert(t.end(), targets.others.begin(), targets.others.end());
    if (targets.created && t.size() > 1) {
        TagLib::Tag::duplicate(t[1], t[0], false);
        // TagLib copies track numbers and years as numbers: take their whole text.
        for (const Field& field : AllFields())
            if (field.number)
                SetIfDifferent(t[0], field, FieldText(t[0], field), FieldText(t[1], field));
    }
    return t;
}

std::string Note(const QString& what, const QString& from, const QString& to) {
    return (what + ": \"" + from + "\" -> \"" + to + "\"").toStdString();
}

// Sets one field on every target; true when any of them changed.
bool ApplyField(const std::vector<TagLib::Tag*>& targets, const FieldValue& f, FieldNotes& notes) {
    bool changed = false;
    const String value = ToTag(f.value);
    const Field& field = FieldOf(f.letter);
    for (TagLib::Tag* tag : targets) {
        const String old = FieldText(tag, field);
        const String text = NewText(field, old, value);
        const bool tagChanged = SetIfDifferent(tag, field, old, text);
        if (tag == targets.front() && tagChanged) {
            notes.lines.push_back(
                Note(field.name, FromTag(old), field.number ? FromTag(text) : f.value));
            notes.keys.insert(field.property);
        }
        changed = changed || tagChanged;
    }
    return changed;
}

// Free fields: the ID3v2 user text frame, the Vorbis comment field, the APE item, the MP4
// free-form atom; other tags through TagLib's property names. Sets `old` to the value the
// tag held and `changed` when it held another; an existing frame or item keeps its place and
// its encoding. Fails when the tag holds no free fields.
bool SetFreeField(TagLib::Tag* tag, const QString& item, const QString& value, QString& old,
                  bool& changed, std::string& error) {
    const String key = ToTag(item);
    const String v = ToTag(value);
    const auto differs = [&](bool present) {
        return value.isEmpty() ? present : !present || old != value;
    };
    if (auto* id3 = dynamic_cast<TagLib::ID3v2::Tag*>(tag)) {
        using Frame = TagLib::ID3v2::UserTextIdentificationFrame;
        Frame* frame = Frame::find(id3, key);
        if (frame)
            old = FromTag(frame->fieldList().size() > 1 ? frame->fieldList()[1] : String());
        if ((changed = differs(frame != nullptr))) {
            if (value.isEmpty())
                id3->removeFrame(frame);
            else if (frame)
                frame->setText(v);
            else
                id3->addFrame(new Frame(key, TagLib::StringList(v), String::UTF8));
        }
    } else if (auto* xiph = dynamic_cast<TagLib::Ogg::XiphComment*>(tag)) {
        const auto& map = xiph->fieldListMap();
        const bool present = map.contains(key.upper());
        if (present)
            old = FromTag(map[key.upper()].toString());
        if ((changed = differs(present)))
            value.isEmpty() ? xiph->removeFields(key.upper())
                            : xiph->addField(key.upper(), v, true);
    } else if (auto* ape = dynamic_cast<TagLib::APE::Tag*>(tag)) {
        if (!TagLib::APE::Tag::checkKey(key)) {
            error = "\"" + item.toStdString() + "\" cannot name an APE item";
            return false;
        }
        const auto& map = ape->itemListMap();
        const bool present = map.contains(key.upper());
        if (present)
            old = FromTag(map[key.upper()].toString());
        const String name = present ? map[key.upper()].key() : key;
        if ((changed = differs(present)))
            value.isEmpty() ? ape->removeItem(name) : ape->addValue(name, v, true);
    } else if (auto* mp4 = dynamic_cast<TagLib::MP4::Tag*>(tag)) {
        const String atom = "----:com.apple.iTunes:" + key;
        const bool present = mp4->contains(atom);
        if (present)
            old = FromTag(mp4->item(atom).toStringList().toString());
        if ((changed = differs(present)))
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

// The property names under which a free field shows: its name, and for an ID3v2 user text
// frame the name TagLib gives some of them ("MusicBrainz Album Id" as MUSICBRAINZ_ALBUMID).
void NoteFreeFieldKeys(const QString& item, std::set<std::string>& keys) {
    keys.insert(item.toUpper().toStdString());
    const TagLib::ID3v2::UserTextIdentificationFrame frame(ToTag(item), TagLib::StringList("-"));
    for (const auto& [key, values] : frame.asProperties())
        keys.insert(key.to8Bit(true));
}

// Formats without a tag class of their own take free fields through TagLib's property names.
bool SetFileProperty(TagLib::File& file, const QString& item, const QString& value, bool& changed,
                     FieldNotes& notes, std::string& error) {
    const String key = ToTag(item).upper();
    TagLib::PropertyMap props = file.properties();
    const bool present = props.contains(key);
    const QString old = FromTag(props[key].toString());
    changed = value.isEmpty() ? present : !present || old != value;
    if (!changed)
        return true;
    if (value.isEmpty())
        props.erase(key);
    else
        props.replace(key, ToTag(value));
    if (!file.setProperties(props).isEmpty()) {
        error = "this format cannot hold the field \"" + item.toStdString() + "\"";
        return false;
    }
    notes.lines.push_back(Note(item, old, value));
    notes.keys.insert(key.to8Bit(true));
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
                     const TagChange& c, bool& changed, FieldNotes& notes, std::string& error) {
    for (const auto& [item, value] : c.freeFields) {
        bool fieldChanged = false;
        if (!IsKnownTag(targets.front())) {
            if (!SetFileProperty(file, item, value, fieldChanged, notes, error))
                return false;
            changed = changed || fieldChanged;
            continue;
        }
        bool stored = false;
        QString old;
        for (TagLib::Tag* tag : targets) {
            if (dynamic_cast<TagLib::ID3v1::Tag*>(tag))
                continue; // kept beside a richer tag, it simply has no room for these
            std::string err;
            QString previous;
            bool tagChanged = false;
            if (!SetFreeField(tag, item, value, previous, tagChanged, err)) {
                error = err;
                return false;
            }
            if (!stored)
                old = previous;
            stored = true;
            fieldChanged = fieldChanged || tagChanged;
        }
        if (!stored) {
            error = "an ID3v1 tag holds no free fields (Musepack files get APEv2 with --ape2)";
            return false;
        }
        if (old != value) {
            notes.lines.push_back(Note(item, old, value));
            NoteFreeFieldKeys(item, notes.keys);
        }
        changed = changed || fieldChanged;
    }
    return true;
}

} // namespace

// The ID3v2 version of a tag that is ID3v2; 0 for one of another kind.
unsigned Id3v2VersionOf(const TagLib::Tag* tag) {
    auto* id3 = dynamic_cast<const TagLib::ID3v2::Tag*>(tag);
    return id3 ? id3->header()->majorVersion() : 0;
}

bool ApplyTagChange(TagLib::File& file, const TagChange& c, FieldNotes& notes, std::string& error) {
    const TagTargets found = FormatOf(file).targets(file, c.ape2 ? NewTag::Ape : NewTag::Usual);
    const unsigned had = found.created ? 0 : Id3v2VersionOf(found.main);
    const std::vector<TagLib::Tag*> targets = WriteTargets(found);
    if (targets.empty()) {
        error = "this format has no tag that orvo can write";
        return false;
    }
    // Many players read ID3v2.3 best: a tag that is ID3v2.3 stays so. TagLib cannot write
    // ID3v2.2, which becomes ID3v2.4 when it must be written.
    const unsigned version = c.oldType || had == 3 ? 3 : 4;
    bool changed = false;
    for (const FieldValue& f : c.fields)
        changed = ApplyField(targets, f, notes) || changed;
    if (!ApplyFreeFields(file, targets, c, changed, notes, error))
        return false;
    const bool converts = had != 0 && had != version;
    if (!changed && !(converts && c.oldType))
        return true; // every field is as asked: the file stays as it is
    if (!FormatOf(file).save(file, version)) {
        error = "TagLib could not save the tags";
        return false;
    }
    return true;
}

bool RemoveTags(TagLib::File& file, Removal removal, std::string& error) {
    if (FormatOf(file).removeTags(file, removal))
        return true;
    error = "TagLib could not remove the tags";
    return false;
}

} // namespace orvo
