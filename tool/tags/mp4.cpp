/*
 * Makes MP4 tags one row of the tag-kind table, kMp4Kind, built from the small functions here.
 * Each function except IsMp4 casts the generic TagLib tag to an MP4 tag without checking, so it
 * may be called only on a tag that IsMp4 accepts.
 */
#include "tool/tags/mp4.h"

#include <string_view>

#include <taglib/mp4tag.h>

#include "tool/tags/tagtext.h"

namespace orvo {

namespace {

using TagLib::String;
using TagLib::MP4::Tag;

// The track number is an atom of two numbers, the number and the total; others are text.
constexpr std::string_view kTrackAtom = "trkn";

bool IsMp4(const TagLib::Tag& tag) {
    return dynamic_cast<const Tag*>(&tag) != nullptr;
}

std::string Name(const TagLib::Tag&) {
    return "MP4";
}

TagLib::PropertyMap Properties(const TagLib::Tag& tag) {
    return static_cast<const Tag&>(tag).properties();
}

String NumberText(TagLib::Tag& tag, const Field& field) {
    auto& mp4 = static_cast<Tag&>(tag);
    if (!mp4.contains(field.mp4Atom))
        return {};
    if (field.mp4Atom != kTrackAtom)
        return FirstOf(mp4.item(field.mp4Atom).toStringList());
    const auto [number, total] = mp4.item(field.mp4Atom).toIntPair();
    // The atom holds two integers. For example (3, 12) gives "3/12", (3, 0) gives "3", and a
    // number of 0 or less gives empty text whatever the total.
    return number <= 0  ? String()
           : total <= 0 ? String::number(number)
                        : String::number(number) + "/" + String::number(total);
}

void SetNumberText(TagLib::Tag& tag, const Field& field, const String& v) {
    auto& mp4 = static_cast<Tag&>(tag);
    const String name = field.mp4Atom;
    const QString text = FromTag(v);
    if (v.isEmpty())
        mp4.removeItem(name);
    else if (field.mp4Atom != kTrackAtom)
        mp4.setItem(name, TagLib::MP4::Item(TagLib::StringList(v)));
    else
        mp4.setItem(name, TagLib::MP4::Item(int(text.section('/', 0, 0).toUInt()),
                                            int(text.section('/', 1, 1).toUInt())));
}

// A free field is a free-form atom under the usual mean.
bool SetFreeField(TagLib::Tag& tag, const QString& item, const QString& value, FreeFieldSet& set,
                  std::string&) {
    auto& mp4 = static_cast<Tag&>(tag);
    // The item name is appended to a fixed free-form prefix, so the item "MOOD" becomes
    // "----:com.apple.iTunes:MOOD".
    const String atom = "----:com.apple.iTunes:" + ToTag(item);
    const bool present = mp4.contains(atom);
    if (present)
        set.old = FromTag(mp4.item(atom).toStringList().toString());
    // The atom is touched only when FreeFieldDiffers says so, and an empty value removes it. This
    // never fails, so the error text is left as it was.
    if ((set.changed = FreeFieldDiffers(value, present, set.old)))
        value.isEmpty() ? mp4.removeItem(atom)
                        : mp4.setItem(atom, TagLib::MP4::Item(TagLib::StringList(ToTag(value))));
    return true;
}

} // namespace

const TagKind kMp4Kind = {IsMp4,   Name,    Properties,      NumberText,   SetNumberText,
                          nullptr, nullptr, FreeFields::Own, SetFreeField, nullptr};

} // namespace orvo
