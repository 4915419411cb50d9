// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/presetcombos.h"

#include "presets/presetfile.h"
#include "presets/presetlists.h"

#include <QComboBox>

namespace orvo {

// Reads every entry by its index, so the edit text is left out.
QStringList PresetEntries(const QComboBox* combo) {
    QStringList entries;
    entries.reserve(combo->count());
    for (int i = 0; i < combo->count(); ++i)
        entries.append(combo->itemText(i));
    return entries;
}

void AppendPresetEntries(QComboBox* combo, const QStringList& entries) {
    if (entries.isEmpty())
        return;
    // Both are taken before addItems, because adding to an empty box makes Qt select the first new
    // entry and show its text. For example, an empty editable box showing the typed "abc" at index
    // -1 would jump to index 0; both values are then put back.
    const int index = combo->currentIndex();
    const QString text = combo->currentText();
    combo->addItems(entries);
    // The box is restored only when the index moved, so a box whose selection survived the append
    // keeps its edit text untouched.
    if (combo->currentIndex() != index) {
        combo->setCurrentIndex(index);
        if (combo->isEditable())
            combo->setEditText(text);
    }
}

bool LoadPresetList(const QString& path, QComboBox* combo) {
    QStringList entries;
    const bool found = ReadPresetEntries(path, &entries);
    // A missing, empty or unreadable file leaves entries empty, and the append then returns at
    // once, so the box is unchanged.
    AppendPresetEntries(combo, entries);
    return found;
}

bool SavePresetList(const QString& path, const QComboBox* combo, QString* error) {
    return WritePresetEntries(path, PresetEntries(combo), error);
}

// cmbPreset and cmbNew both read Schemes.cfg, so each gets its own copy of the same entries. A row
// whose combo box is not on the form is skipped, and read failures are not reported.
void LoadPresetLists(const QString& folder, QWidget* form, const QString& shippedFolder) {
    for (const PresetList& list : kPresetLists) {
        const QString file = QString::fromLatin1(list.fileName);
        if (auto* combo = form->findChild<QComboBox*>(QString::fromLatin1(list.comboName)))
            LoadPresetList(PresetFileToLoad(folder, shippedFolder, file), combo);
    }
}

bool SavePresetLists(const QString& folder, const QWidget* form, QStringList* errors) {
    bool ok = true;
    for (const PresetList& list : kPresetLists) {
        const auto* combo = form->findChild<const QComboBox*>(QString::fromLatin1(list.comboName));
        // Rows with saved false are skipped, so Schemes.cfg is written once, from cmbPreset. A
        // failed write does not stop the loop; ok only records it.
        if (!list.saved || !combo)
            continue;
        const QString path = PresetFilePath(folder, QString::fromLatin1(list.fileName));
        QString error;
        if (!SavePresetList(path, combo, &error)) {
            ok = false;
            if (errors)
                errors->append(path + QStringLiteral(": ") + error);
        }
    }
    return ok;
}

} // namespace orvo
