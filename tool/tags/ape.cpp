/*
 * Fills the APEv2 row of the tag-kind table. A tag counts as APEv2 by its dynamic type, and number
 * and free items are read and written through the tag's item map. Keys are looked up upper-cased,
 * and an item already present is rewritten under its own spelling.
 */
#include "tool/tags/ape.h"

#include <taglib/apetag.h>

#include "tool/tags/tagtext.h"

namespace orvo {

namespace {

using TagLib::String;
using TagLib::APE::Tag;

bool IsApe(const TagLib::Tag& tag) {
    return dynamic_cast<const Tag*>(&tag) != nullptr;
}

std::string Name(const TagLib::Tag&) {
    return "APEv2";
}

TagLib::PropertyMap Properties(const TagLib::Tag& tag) {
    return static_cast<const Tag&>(tag).properties();
}

// Items are found whatever their case; an existing one keeps its own.
String NumberText(TagLib::Tag& tag, const Field& field) {
    const String key = String(field.apeItem).upper();
    const TagLib::APE::ItemListMap& map = static_cast<Tag&>(tag).itemListMap();
    // A missing item reads as an empty string; a present one gives its first value.
    return map.contains(key) ? FirstOf(map[key].values()) : String();
}

void SetNumberText(TagLib::Tag& tag, const Field& field, const String& v) {
    auto& ape = static_cast<Tag&>(tag);
    const String upper = String(field.apeItem).upper();
    const TagLib::APE::ItemListMap& map = ape.itemListMap();
    // An item spelled "Track" keeps that spelling when set. An empty value removes it; any other
    // replaces its values.
    const String key = map.contains(upper) ? map[upper].key() : String(field.apeItem);
    if (v.isEmpty())
        ape.removeItem(key);
    else
        ape.addValue(key, v, true);
}

bool SetFreeField(TagLib::Tag& tag, const QString& item, const QString& value, FreeFieldSet& set,
                  std::string& error) {
    auto& ape = static_cast<Tag&>(tag);
    const String key = ToTag(item);
    // A key the APE tag rejects fails the field with a message and is never written.
    if (!Tag::checkKey(key)) {
        error = "\"" + item.toStdString() + "\" cannot name an APE item";
        return false;
    }
    const auto& map = ape.itemListMap();
    const bool present = map.contains(key.upper());
    if (present)
        set.old = FromTag(map[key.upper()].toString());
    const String name = present ? map[key.upper()].key() : key;
    // The tag is touched only when the value differs; set records the old value and whether it
    // changed.
    if ((set.changed = FreeFieldDiffers(value, present, set.old)))
        value.isEmpty() ? ape.removeItem(name) : ape.addValue(name, ToTag(value), true);
    return true;
}

} // namespace

const TagKind kApeKind = {IsApe,   Name,    Properties,      NumberText,   SetNumberText,
                          nullptr, nullptr, FreeFields::Own, SetFreeField, nullptr};

} // namespace orvo
