// File name schemes: the letters A L N T Y C G X for artist, album, track number, title, year,
// comment, genre and a part to disregard; every other character stands for itself.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QRegularExpression>
#include <QString>

#include "tool/names/fields.h"

namespace orvo {

enum class SchemeUse {
    Parse,   // reading fields out of existing names
    NewName, // building a new file name
    NewPath  // building a new name whose separators make subfolders (--move)
};

// Checks that `scheme` can serve `use`; sets `error` to one clear line when it cannot.
bool CheckScheme(const QString& scheme, SchemeUse use, std::string& error);

bool IsFieldLetter(QChar c);
bool IsYearText(const QString& text);
bool IsFreeFieldName(const QString& name);

// Reads fields out of names by one scheme. Track numbers and years are runs of digits; other
// fields are at least one character, and the fields end at the scheme's next literal text.
class NameParser {
public:
    explicit NameParser(const QString& scheme);
    const QString& scheme() const { return scheme_; }
    // `stemPath` is the file's path without its extension; a scheme with folder separators
    // also reads the names of as many parent folders.
    std::optional<Fields> match(const std::string& stemPath) const;

private:
    QString scheme_;
    QRegularExpression re_;
    std::vector<char> groups_;
    int depth_ = 0;
};

struct DetectedScheme {
    QString scheme;
    Fields fields;
};

// Tries the common schemes and takes the one that reads the most of the name as literal text and
// numbers, with the fewest fields of free text. A name that begins with a number of up to three
// digits and a blank, a dot or a dash has that number as its track ("1-01": disc 1, track 01).
std::optional<DetectedScheme> DetectScheme(const std::string& stemPath);

// The fields that a file's name gives (`stemPath` is its path without the extension): read by
// `parser` when there is one, else by the first common scheme that fits, which `detected` then
// names. Nothing, with `error` set, when the name gives none.
std::optional<Fields> FieldsFromName(const std::string& stemPath,
                                     const std::optional<NameParser>& parser, QString& detected,
                                     std::string& error);

// Builds a name from `scheme`; each field letter is replaced by its value. Returns nothing and
// sets `missing` when a letter used has no value.
std::optional<QString> FormatScheme(const QString& scheme, const Fields& values, char& missing);

// The name of a field letter for messages ("artist").
const char* FieldName(char letter);

} // namespace orvo
