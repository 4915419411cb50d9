// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/form.h"

#include <QString>
#include <QVariant>

namespace orvo {

// Section names of the settings file.
inline constexpr char16_t kFormDataSection[] = u"Form Data";
inline constexpr char16_t kControlDataSection[] = u"Control Data";

// Keeps a window's state between runs in an INI file. Saving writes each key as it goes into the
// file named (already resolved: an empty name is not replaced here); restoring reads each key
// with ReadIniValue. A value that cannot be read, converted or applied is skipped silently.

// "Form Data": F.Left, F.Top, F.Height, F.Width (normal state only), F.Tag and F.WindowState
// ("2" when maximized, else empty). A minimized form writes nothing.
void SaveFormGeometry(const Form& form, const QString& fileName);

// Restores the keys SaveFormGeometry writes, in that order. The four geometry keys are 32-bit
// whole numbers; a text that is no number or out of range ends the step there. A stored state
// of any text maximizes the form. A window that would lie wholly off every screen is moved onto
// the primary screen, keeping its size.
void LoadFormGeometry(Form& form, const QString& fileName);

// List view column widths, cool bar bands and sliding divider geometry, in "Control Data".
void SaveControlLayout(Form& form, const QString& fileName);
void LoadControlLayout(Form& form, const QString& fileName);

// One ".Value" key per check box, option button, text box, combo box, scroll bar, slider,
// folder and file control, plus the explorer controls' folder and pattern keys. Text boxes keep
// their text only when saveTexts is true and they show no password character.
void SaveControlValues(Form& form, const QString& fileName, bool saveTexts);

// Applies the stored values in control order through SetProperty, so each control's change
// reactions run in that order. An option button not stored as exactly "True" is cleared.
void LoadControlValues(Form& form, const QString& fileName);

// The one value of a control that SaveControlValues keeps under ".Value": a check box's, option
// button's, scroll bar's or slider's Value, a text box's or combo box's Text, a folder or drive
// control's folder or drive. Invalid for a type that keeps none. A window that reads or writes a
// control's value for a purpose of its own goes through these, so the value has one rule.
QVariant ControlValue(const FormControl& control);
bool SetControlValue(FormControl& control, const QVariant& value);

// Geometry, then layout, then values; an empty file name stands for the settings file.
void SaveFormState(Form& form, const QString& fileName, bool saveTexts);

// With reset true, deletes the file and restores nothing. Otherwise geometry, layout and values
// in this order; a step that fails ends there and the next one still runs. Never throws.
void LoadFormState(Form& form, const QString& fileName, bool reset);

} // namespace orvo
