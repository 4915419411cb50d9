// SPDX-License-Identifier: GPL-3.0-or-later
// Text between Qt and TagLib, shared by the kinds of tag.
#pragma once

#include <QString>

#include <taglib/tstring.h>
#include <taglib/tstringlist.h>

namespace orvo {

inline TagLib::String ToTag(const QString& s) {
    return TagLib::String(s.toStdString(), TagLib::String::UTF8);
}

inline QString FromTag(const TagLib::String& s) {
    return QString::fromStdString(s.to8Bit(true));
}

inline TagLib::String FirstOf(const TagLib::StringList& values) {
    return values.isEmpty() ? TagLib::String() : values.front();
}

} // namespace orvo
