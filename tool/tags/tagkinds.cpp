#include "tool/tags/tagkinds.h"

#include <taglib/id3v1tag.h>

#include "tool/tags/ape.h"
#include "tool/tags/id3v1genres.h"
#include "tool/tags/id3v2.h"
#include "tool/tags/mp4.h"
#include "tool/tags/xiph.h"

namespace orvo {

namespace {

// ID3v1 keeps 30 Latin-1 characters, a year of four digits and genres from its list; it holds
// numbers only and no free fields. Kept beside a richer tag, it simply has no room for these.

bool IsId3v1(const TagLib::Tag& tag) {
    return dynamic_cast<const TagLib::ID3v1::Tag*>(&tag) != nullptr;
}

std::string Id3v1Name(const TagLib::Tag&) {
    return "ID3v1";
}

TagLib::PropertyMap Id3v1Properties(const TagLib::Tag& tag) {
    return static_cast<const TagLib::ID3v1::Tag&>(tag).properties();
}

TagLib::ByteVector Id3v1Render(const TagLib::Tag& tag) {
    return static_cast<const TagLib::ID3v1::Tag&>(tag).render();
}

// By its number from the list of genres; a name of the window's list that TagLib spells another
// way keeps its number too.
void Id3v1SetGenre(TagLib::Tag& tag, const TagLib::String& genre) {
    static_cast<TagLib::ID3v1::Tag&>(tag).setGenreNumber(Id3v1GenreNumber(genre));
}

const TagKind kId3v1Kind = {IsId3v1, Id3v1Name,   Id3v1Properties,  nullptr, nullptr,
                            nullptr, Id3v1Render, FreeFields::None, nullptr, Id3v1SetGenre};

// The tags of the formats TagLib knows only in general, through its common accessors.

bool IsAny(const TagLib::Tag&) {
    return true;
}

std::string AnyName(const TagLib::Tag&) {
    return "tag";
}

TagLib::PropertyMap AnyProperties(const TagLib::Tag& tag) {
    return tag.properties();
}

const TagKind kAnyKind = {IsAny,   AnyName, AnyProperties,           nullptr, nullptr,
                          nullptr, nullptr, FreeFields::ThroughFile, nullptr, nullptr};

const TagKind* const kKinds[] = {&kId3v2Kind, &kId3v1Kind, &kApeKind,
                                 &kXiphKind,  &kMp4Kind,   &kAnyKind};

} // namespace

const TagKind& KindOf(const TagLib::Tag& tag) {
    for (const TagKind* kind : kKinds)
        if (kind->is(tag))
            return *kind;
    return kAnyKind;
}

} // namespace orvo
