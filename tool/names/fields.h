// The fields of a tag as orvo names them: one row each, known by their scheme letter, with every
// name a field goes by on the command line, in reports and in the kinds of tag.
#pragma once

#include <map>
#include <span>
#include <string_view>

#include <QString>

namespace orvo {

// Values by scheme letter.
using Fields = std::map<char, QString>;

// A field the user set on the command line; `letter` is the scheme letter (A L T Y G C).
struct FieldValue {
    char letter;
    QString value;
};

// One field. The keys of a kind of tag are there only where orvo reaches the field by its key
// rather than through TagLib's common accessors: the track number and the year, which each tag
// keeps as text of its own, and the ID3v2 frames that the report compares as bytes.
struct Field {
    char letter;          // in name schemes
    const char* option;   // on the command line; null when there is none
    const char* name;     // in reports and messages
    const char* sortKey;  // for playlists
    const char* property; // TagLib's property name, the same in every kind of tag
    bool number;          // track number and year: digits, written keeping what a value omits
    const char* id3v2Frame;
    const char* xiphKey;      // a Vorbis comment's usual name
    const char* xiphOtherKey; // the name TagLib reads when the usual one is missing
    const char* apeItem;
    const char* mp4Atom;
    // Where an ID3v1 tag keeps the field. The track number has no place of its own (size 0):
    // it takes the last two bytes of the comment when the first of them is zero.
    int id3v1At;
    int id3v1Size;
};

// Every field, in the order the window shows them.
std::span<const Field> AllFields();

// Nothing when no field goes by that letter, option, property name or sort key.
const Field* FieldByLetter(char letter);
const Field* FieldByOption(std::string_view option);
const Field* FieldByProperty(std::string_view property);
const Field* FieldBySortKey(std::string_view key);

// Whether a property name comes before another in reports: the fields in the order the window
// shows them, then free fields and other properties by name.
bool PropertyBefore(std::string_view a, std::string_view b);

// The row of a letter that must be a field's; a program error otherwise.
const Field& FieldOf(char letter);

bool IsNumberField(char letter);

} // namespace orvo
