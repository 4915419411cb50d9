// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/presetediting.h"

#include "base/text.h"
#include "presets/dropdowncombobox.h"
#include "presets/presetcombos.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>

#include <algorithm>

namespace orvo {

namespace {

// A null name, as in an unused second target slot, gives no combo box instead of a lookup.
QComboBox* Combo(QWidget* form, const char* name) {
    return name ? form->findChild<QComboBox*>(QString::fromLatin1(name)) : nullptr;
}

} // namespace

void AddPreset(const QComboBox* source, const QList<QComboBox*>& targets) {
    // The text is trimmed once, so every target gets the same entry even when the source is one of
    // the targets.
    const QString entry = TrimBlanks(source->currentText());
    for (QComboBox* target : targets)
        AppendPresetEntries(target, {entry});
}

void RemovePresetAt(QComboBox* list, int a) {
    if (a < 0 || a >= list->count())
        return;
    // Entry a-1 is selected before entry a goes, so the removal never takes away the selected
    // entry. For a = 0 this is -1, which clears the selection, and itemText(-1) gives an empty
    // text.
    list->setCurrentIndex(a - 1);
    // Selecting shows the entry's text; with nothing selected the edit field is empty. Setting it
    // here also covers a box whose selection did not change but whose text was edited.
    if (list->isEditable())
        list->setEditText(list->itemText(a - 1));
    list->removeItem(a);
}

void ClickAddPreset(QWidget* form, const AddPresetButton& button) {
    const QComboBox* source = Combo(form, button.sourceName);
    if (!source)
        return;
    QList<QComboBox*> targets;
    for (const char* name : button.targetNames) {
        if (QComboBox* target = Combo(form, name))
            targets.append(target);
    }
    AddPreset(source, targets);
}

void ClickRemovePreset(QWidget* form, const RemovePresetButton& button) {
    const QComboBox* source = Combo(form, button.sourceName);
    if (!source || source->currentIndex() < 0)
        return;
    // The index is read once before the loop, because removing from the source itself changes its
    // currentIndex. For cmdRmvPreset, cmbPreset would read a-1 by the time cmbNew is handled.
    const int a = source->currentIndex();
    for (const RemoveTarget& target : button.targets) {
        QComboBox* list = Combo(form, target.comboName);
        if (!list)
            continue;
        // This checks only that the list has some entry selected, not that the selected entry is
        // at position a.
        if (target.when == RemoveWhen::HasSelection && list->currentIndex() < 0)
            continue;
        RemovePresetAt(list, a);
    }
}

void FitDropDownWidth(QComboBox* combo) {
    const QFontMetrics metrics(combo->font());
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(combo->itemText(i)));
    // The list gets a floor of 30 pixels beyond the text; a widest entry of 170 pixels gives a
    // minimum width of 200.
    combo->view()->setMinimumWidth(widest + 30);
}

void ConnectPresetEditing(QWidget* form) {
    // The generic action lets each loop pass its own lambda type. form is the context object, so
    // the connections end when the form is destroyed.
    const auto connectClick = [form](const char* name, auto action) {
        if (auto* button = form->findChild<QAbstractButton*>(QString::fromLatin1(name)))
            QObject::connect(button, &QAbstractButton::clicked, form, action);
    };
    for (const AddPresetButton& button : kAddPresetButtons)
        connectClick(button.buttonName, [form, &button] { ClickAddPreset(form, button); });
    for (const RemovePresetButton& button : kRemovePresetButtons)
        connectClick(button.buttonName, [form, &button] { ClickRemovePreset(form, button); });
    for (const char* name : kFittedDropDowns) {
        // A plain QComboBox of that name is not found, since only the subclass emits droppingDown.
        auto* combo = form->findChild<DropDownComboBox*>(QString::fromLatin1(name));
        if (combo)
            QObject::connect(combo, &DropDownComboBox::droppingDown, combo,
                             [combo] { FitDropDownWidth(combo); });
    }
}

} // namespace orvo
