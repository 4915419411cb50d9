// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/tags/commontag.h"

#include <algorithm>
#include <cstdlib>

namespace orvo {

namespace {

using TagLib::String;
using TagLib::Tag;

// TagLib's accessors of each field: the text ones, or for a number field the number ones.
struct Accessors {
    char letter;
    String (Tag::*text)() const;
    void (Tag::*setText)(const String&);
    unsigned (Tag::*number)() const;
    void (Tag::*setNumber)(unsigned);
};

// clang-format off
const Accessors kAccessors[] = {
    {'A', &Tag::artist,  &Tag::setArtist,  nullptr,     nullptr},
    {'L', &Tag::album,   &Tag::setAlbum,   nullptr,     nullptr},
    {'T', &Tag::title,   &Tag::setTitle,   nullptr,     nullptr},
    {'N', nullptr,       nullptr,          &Tag::track, &Tag::setTrack},
    {'Y', nullptr,       nullptr,          &Tag::year,  &Tag::setYear},
    {'G', &Tag::genre,   &Tag::setGenre,   nullptr,     nullptr},
    {'C', &Tag::comment, &Tag::setComment, nullptr,     nullptr},
};
// clang-format on

const Accessors& Of(const Field& field) {
    const auto it = std::find_if(std::begin(kAccessors), std::end(kAccessors),
                                 [&field](const Accessors& a) { return a.letter == field.letter; });
    if (it == std::end(kAccessors) || (field.number ? !it->number : !it->text))
        std::abort(); // a field of the table without its accessors
    return *it;
}

} // namespace

String CommonText(const Tag& tag, const Field& field) {
    return (tag.*Of(field).text)();
}

unsigned CommonNumber(const Tag& tag, const Field& field) {
    return (tag.*Of(field).number)();
}

void SetCommonText(Tag& tag, const Field& field, const String& text) {
    (tag.*Of(field).setText)(text);
}

void SetCommonNumber(Tag& tag, const Field& field, unsigned number) {
    (tag.*Of(field).setNumber)(number);
}

} // namespace orvo
