/*
 * Supplies the TagKind row for Vorbis comments. Each function is reached only after IsXiph
 * matched, which the static casts rely on. Number fields are read from the usual key, or else the
 * other key, and written back under the usual key alone. Free fields live under upper-cased keys
 * and are replaced whole.
 */
#include "tool/tags/xiph.h"

#include <taglib/xiphcomment.h>

#include "tool/tags/tagtext.h"

namespace orvo {

namespace {

using TagLib::String;
using TagLib::Ogg::XiphComment;

bool IsXiph(const TagLib::Tag& tag) {
    return dynamic_cast<const XiphComment*>(&tag) != nullptr;
}

std::string Name(const TagLib::Tag&) {
    return "Vorbis comment";
}

TagLib::PropertyMap Properties(const TagLib::Tag& tag) {
    return static_cast<const XiphComment&>(tag).properties();
}

// A comment may use the other name, which TagLib reads when the usual one is missing.
String NumberText(TagLib::Tag& tag, const Field& field) {
    const TagLib::Ogg::FieldListMap& map = static_cast<XiphComment&>(tag).fieldListMap();
    if (map.contains(field.xiphKey))
        return FirstOf(map[field.xiphKey]);
    return map.contains(field.xiphOtherKey) ? FirstOf(map[field.xiphOtherKey]) : String();
}

// As TagLib's own setters do: the usual name holds the value, the other goes.
void SetNumberText(TagLib::Tag& tag, const Field& field, const String& v) {
    auto& xiph = static_cast<XiphComment&>(tag);
    // The other key is removed first, so no old value under it can be read back after the usual
    // key is set or emptied.
    xiph.removeFields(field.xiphOtherKey);
    if (v.isEmpty())
        xiph.removeFields(field.xiphKey);
    else
        xiph.addField(field.xiphKey, v, true);
}

bool SetFreeField(TagLib::Tag& tag, const QString& item, const QString& value, FreeFieldSet& set,
                  std::string&) {
    auto& xiph = static_cast<XiphComment&>(tag);
    // Keys are matched upper-cased, so item "mood" finds and writes "MOOD".
    const String key = ToTag(item).upper();
    const auto& map = xiph.fieldListMap();
    const bool present = map.contains(key);
    if (present)
        set.old = FromTag(map[key].toString());
    // The tag is left alone when the value matches; otherwise addField with replace set drops
    // every earlier value under the key.
    if ((set.changed = FreeFieldDiffers(value, present, set.old)))
        value.isEmpty() ? xiph.removeFields(key) : xiph.addField(key, ToTag(value), true);
    return true;
}

} // namespace

const TagKind kXiphKind = {IsXiph,  Name,    Properties,      NumberText,   SetNumberText,
                           nullptr, nullptr, FreeFields::Own, SetFreeField, nullptr};

} // namespace orvo
