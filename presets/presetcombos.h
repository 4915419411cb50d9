// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

class QComboBox;
class QWidget;

namespace orvo {

// The entries of a combo box, first to last.
QStringList PresetEntries(const QComboBox* combo);

// Appends entries after those the combo box holds. Its text and its selected entry stay as they
// were, also when the box was empty before (Qt would otherwise select the first new entry).
void AppendPresetEntries(QComboBox* combo, const QStringList& entries);

// Appends the entries of the preset list file at path to the combo box. True when the file
// existed and held at least one byte.
bool LoadPresetList(const QString& path, QComboBox* combo);

// Replaces the file at path with the combo box's entries (not its edit text). False, with the
// reason in *error, when the file could not be written; the old file then stays as it was.
bool SavePresetList(const QString& path, const QComboBox* combo, QString* error = nullptr);

// Fills the six preset combo boxes of the form (found by name) from their files in the folder,
// in the order of kPresetLists. A file missing there is read from shippedFolder when one is
// given (PresetFileToLoad).
void LoadPresetLists(const QString& folder, QWidget* form, const QString& shippedFolder = {});

// Writes the five saved preset lists of the form to their files in the folder, in the order of
// kPresetLists. Every file is attempted; false when any failed, with one line per failure
// ("path: reason") appended to *errors.
bool SavePresetLists(const QString& folder, const QWidget* form, QStringList* errors = nullptr);

} // namespace orvo
