// The fields of a tag as orvo names them: by their scheme letter.
#pragma once

#include <map>

#include <QString>

namespace orvo {

// Values by scheme letter.
using Fields = std::map<char, QString>;

// A field the user set on the command line; `letter` is the scheme letter (A L T Y G C).
struct FieldValue {
    char letter;
    QString value;
};

} // namespace orvo
