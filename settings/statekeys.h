// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Helpers shared by the geometry, layout and value steps; not part of the public interface.

#include "settings/form.h"
#include "settings/formstate.h"
#include "settings/inifile.h"

namespace orvo::statekeys {

inline QString FormData() {
    return QString::fromUtf16(kFormDataSection);
}
inline QString ControlData() {
    return QString::fromUtf16(kControlDataSection);
}

// F.C, or F.C(i) for a member of a control array.
inline QString KeyStem(const QString& formName, const FormControl& control) {
    QString stem = formName + u'.' + control.Name();
    if (const std::optional<int> index = control.Index())
        stem += u'(' + QString::number(*index) + u')';
    return stem;
}

// F.C without the index, as the explorer controls' keys use it.
inline QString PlainStem(const QString& formName, const FormControl& control) {
    return formName + u'.' + control.Name();
}

// The savers write straight into the file they were given; the outcome is not looked at.
inline void WriteKey(const QString& fileName, const QString& section, const QString& key,
                     const QString& text) {
    IniFile(fileName).Write(section, key, text);
}

inline QString ReadKey(const QString& fileName, const QString& section, const QString& key) {
    return ReadIniValue(section, key, fileName);
}

} // namespace orvo::statekeys
