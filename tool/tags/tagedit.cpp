// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/tags/tagedit.h"

#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>

#include "tool/names/fields.h"
#include "tool/tags/commontag.h"
#include "tool/tags/formats.h"
#include "tool/tags/id3v2.h"
#include "tool/tags/keptframes.h"
#include "tool/tags/keptitems.h"
#include "tool/tags/tagkinds.h"
#include "tool/tags/tagtext.h"

namespace orvo {

namespace {

using TagLib::String;

// The text of a field as the tag holds it: a track number with its total ("3/12"), a date
// whole ("2001-05-12"). ID3v1 and tags TagLib knows only in general hold numbers only.
String FieldText(TagLib::Tag* tag, const Field& field) {
    if (!field.number)
        return CommonText(*tag, field);
    if (const TagKind& kind = KindOf(*tag); kind.numberText)
        return kind.numberText(*tag, field);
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

// Sets the field's text; an empty text removes it. Track numbers and dates are written as
// text where the tag keeps them so, and as numbers elsewhere.
void SetFieldText(TagLib::Tag* tag, const Field& field, const String& v) {
    const TagKind& kind = KindOf(*tag);
    if (field.number && kind.setNumberText) {
        kind.setNumberText(*tag, field, v);
    } else if (field.number) {
        qsizetype digits = 0;
        SetCommonNumber(*tag, field, LeadingNumber(FromTag(v), digits));
    } else if (kind.setGenre && field.property == std::string_view("GENRE")) {
        kind.setGenre(*tag, v);
    } else if (v.isEmpty() && kind.removeComment && field.id3v2Frame == std::string_view("COMM")) {
        kind.removeComment(*tag);
    } else {
        SetCommonText(*tag, field, v);
    }
}

// Sets `text` on `tag` where it differs; true when the tag's field changed. A tag that cannot
// hold every value may stay as it was.
bool SetIfDifferent(TagLib::Tag* tag, const Field& field, const String& old, const String& text) {
    if (old == text)
        return false;
    const TagKind& kind = KindOf(*tag);
    if (!kind.render) {
        SetFieldText(tag, field, text);
        return true;
    }
    const TagLib::ByteVector was = kind.render(*tag);
    SetFieldText(tag, field, text);
    return kind.render(*tag) != was;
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

bool ApplyFreeFields(TagLib::File& file, const std::vector<TagLib::Tag*>& targets,
                     const TagChange& c, bool& changed, FieldNotes& notes, std::string& error) {
    for (const auto& [item, value] : c.freeFields) {
        bool fieldChanged = false;
        if (KindOf(*targets.front()).freeFields == FreeFields::ThroughFile) {
            if (!SetFileProperty(file, item, value, fieldChanged, notes, error))
                return false;
            changed = changed || fieldChanged;
            continue;
        }
        bool stored = false;
        QString old;
        for (TagLib::Tag* tag : targets) {
            const TagKind& kind = KindOf(*tag);
            if (kind.freeFields != FreeFields::Own)
                continue; // ID3v1, kept beside a richer tag, simply has no room for these
            FreeFieldSet set;
            if (!kind.setFreeField(*tag, item, value, set, error))
                return false;
            if (!stored)
                old = set.old;
            stored = true;
            fieldChanged = fieldChanged || set.changed;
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

// The ID3v2 tag among a change's targets, when it is the one the file holds.
TagLib::ID3v2::Tag* Id3v2Target(const TagTargets& found, const std::optional<Id3v2Frames>& raw) {
    std::vector<TagLib::Tag*> all{found.main};
    all.insert(all.end(), found.others.begin(), found.others.end());
    for (TagLib::Tag* tag : all)
        if (raw && Id3v2Version(tag) == unsigned(raw->version))
            return static_cast<TagLib::ID3v2::Tag*>(tag);
    return nullptr;
}

} // namespace

std::set<std::string> NamedKeys(const TagChange& c) {
    std::set<std::string> keys;
    for (const FieldValue& f : c.fields)
        keys.insert(FieldOf(f.letter).property);
    for (const auto& [item, value] : c.freeFields)
        NoteFreeFieldKeys(item, keys);
    return keys;
}

bool ApplyTagChange(TagLib::File& file, const TagChange& c, FieldNotes& notes, std::string& error) {
    const TagTargets found = FormatOf(file).targets(file, c.ape2 ? NewTag::Ape : NewTag::Usual);
    // TagLib's reading of an ID3v2 tag ends at a frame of no data or an extended header: the
    // tag as the file holds it takes its place.
    const std::optional<Id3v2Frames> raw = FindId3v2Frames(file);
    TagLib::ID3v2::Tag* const id3v2 = found.created ? nullptr : Id3v2Target(found, raw);
    std::vector<std::string> dropped;
    if (id3v2)
        TakeRawFrames(*id3v2, *raw, dropped);
    const unsigned had = found.created ? 0 : Id3v2Version(found.main);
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
    if (id3v2)
        PutBackUnnamedFrames(*id3v2, *raw, WrittenId3v2Version(file, int(version)), NamedKeys(c));
    auto* xiph = dynamic_cast<TagLib::Ogg::XiphComment*>(found.main);
    if (const auto items = xiph ? FindTagItems(file) : std::nullopt)
        PutBackVorbisItems(*xiph, *items, NamedKeys(c));
    notes.lines.insert(notes.lines.end(), dropped.begin(), dropped.end());
    if (HasUnwrittenId3v2(file))
        notes.lines.push_back("the ID3v2 tag in front, which orvo cannot write in this format, "
                              "is left as it was (--removeid3v2 takes it away)");
    if (!FormatOf(file).save(file, version)) {
        error = "the new tags could not be put into the file";
        return false;
    }
    return true;
}

bool RemoveTags(TagLib::File& file, Removal removal, std::string& error) {
    if (FormatOf(file).removeTags(file, removal))
        return true;
    error = "the tags could not be taken out of the file";
    return false;
}

} // namespace orvo
