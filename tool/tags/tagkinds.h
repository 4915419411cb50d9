// The kinds of tag orvo reads and writes, one row each: how a kind shows its fields, where it
// keeps track numbers and dates as text, and how it holds free fields. The code of each kind
// lies in a file of its own (id3v2.cpp, xiph.cpp, ape.cpp, mp4.cpp).
#pragma once

#include <string>

#include <QString>

#include <taglib/tag.h>
#include <taglib/tbytevector.h>
#include <taglib/tpropertymap.h>

#include "tool/names/fields.h"

namespace orvo {

// What setting a free field found: the value the tag held, and whether it held another.
struct FreeFieldSet {
    QString old;
    bool changed = false;
};

enum class FreeFields {
    Own,         // in frames or items of the tag's own
    None,        // none at all (ID3v1)
    ThroughFile, // through TagLib's property names of the file (tags TagLib knows in general)
};

struct TagKind {
    // Whether `tag` is of this kind.
    bool (*is)(const TagLib::Tag& tag);
    // The kind as the tag view names it: "ID3v2.4", "APEv2" ...
    std::string (*name)(const TagLib::Tag& tag);
    TagLib::PropertyMap (*properties)(const TagLib::Tag& tag);
    // The text of a number field as the tag keeps it ("3/12", "2001-05-12"), and setting it;
    // an empty text removes it. Null: the tag keeps numbers only.
    TagLib::String (*numberText)(TagLib::Tag& tag, const Field& field);
    void (*setNumberText)(TagLib::Tag& tag, const Field& field, const TagLib::String& text);
    // Removes the comment field. Null: TagLib's setter does.
    void (*removeComment)(TagLib::Tag& tag);
    // The tag's bytes, for a kind that may not hold every value it is given; its bytes tell
    // whether setting a field changed it. Null: every set that differs changes the tag.
    TagLib::ByteVector (*render)(const TagLib::Tag& tag);
    FreeFields freeFields;
    // Sets a free field (Own only); an empty value removes it. An existing frame or item keeps
    // its place and encoding. False, with `error` set, when the tag cannot hold it.
    bool (*setFreeField)(TagLib::Tag& tag, const QString& item, const QString& value,
                         FreeFieldSet& set, std::string& error);
    // Sets the genre, for a kind whose setter would lose names that players spell their own
    // way. Null: TagLib's setter.
    void (*setGenre)(TagLib::Tag& tag, const TagLib::String& genre);
};

// The kind of `tag`; every tag has one, at worst that of tags TagLib knows in general.
const TagKind& KindOf(const TagLib::Tag& tag);

// Whether a free field's new value differs from what the tag holds (`present`: `old`).
inline bool FreeFieldDiffers(const QString& value, bool present, const QString& old) {
    return value.isEmpty() ? present : !present || old != value;
}

} // namespace orvo
