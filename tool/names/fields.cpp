/*
 * A fixed table holds one row per tag field, and every lookup scans it in order with std::find_if,
 * returning a pointer into that static table or null when no row matches. The row order is also
 * the display order, which PropertyBefore turns into a rank.
 */
#include "tool/names/fields.h"

#include <algorithm>
#include <cstdlib>

namespace orvo {

namespace {

// clang-format off
const Field kFields[] = {
//   letter option       name            sortKey    property       number id3v2   xiph           xiphOther   ape      mp4        id3v1
    {'A', "--artist",  "artist",       "artist",  "ARTIST",      false, "TPE1", nullptr,       nullptr,    nullptr, nullptr,   33, 30},
    {'L', "--album",   "album",        "album",   "ALBUM",       false, "TALB", nullptr,       nullptr,    nullptr, nullptr,   63, 30},
    {'T', "--title",   "title",        "title",   "TITLE",       false, "TIT2", nullptr,       nullptr,    nullptr, nullptr,    3, 30},
    {'N', nullptr,     "track number", "track",   "TRACKNUMBER", true,  "TRCK", "TRACKNUMBER", "TRACKNUM", "Track", "trkn",     0,  0},
    {'Y', "--year",    "year",         "year",    "DATE",        true,  "TDRC", "DATE",        "YEAR",     "Year",  "\251day", 93,  4},
    {'G', "--genre",   "genre",        "genre",   "GENRE",       false, "TCON", nullptr,       nullptr,    nullptr, nullptr,  127,  1},
    {'C', "--comment", "comment",      "comment", "COMMENT",     false, "COMM", nullptr,       nullptr,    nullptr, nullptr,   97, 28},
};
// clang-format on

template <typename Match> const Field* Find(Match match) {
    // The pointer stays valid for the whole program, since it points into the static table.
    const auto it = std::find_if(std::begin(kFields), std::end(kFields), match);
    return it == std::end(kFields) ? nullptr : &*it;
}

// A null column, such as the track number's option, never matches any text.
bool Equal(const char* a, std::string_view b) {
    return a && b == a;
}

} // namespace

std::span<const Field> AllFields() {
    return kFields;
}

const Field* FieldByLetter(char letter) {
    return Find([letter](const Field& f) { return f.letter == letter; });
}

const Field* FieldByOption(std::string_view option) {
    return Find([option](const Field& f) { return Equal(f.option, option); });
}

const Field* FieldByProperty(std::string_view property) {
    return Find([property](const Field& f) { return Equal(f.property, property); });
}

const Field* FieldBySortKey(std::string_view key) {
    return Find([key](const Field& f) { return Equal(f.sortKey, key); });
}

bool PropertyBefore(std::string_view a, std::string_view b) {
    const auto rank = [](std::string_view property) {
        const Field* field = FieldByProperty(property);
        // The rank is the row's index; any other property gets size(kFields), here 7, so it sorts
        // after every field. Example: "ARTIST" has rank 0 and "TITLE" rank 2, so ARTIST comes
        // first, and two unknown properties compare by name.
        return field ? field - std::begin(kFields) : std::size(kFields);
    };
    const auto ra = rank(a), rb = rank(b);
    return ra != rb ? ra < rb : a < b;
}

// A letter with no row, such as 'X', aborts the program instead of returning null.
const Field& FieldOf(char letter) {
    const Field* field = FieldByLetter(letter);
    if (!field)
        std::abort();
    return *field;
}

// Unknown letters give false; only rows with `number` set, 'N' and 'Y', give true.
bool IsNumberField(char letter) {
    const Field* field = FieldByLetter(letter);
    return field && field->number;
}

} // namespace orvo
