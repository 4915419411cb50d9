// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/dropdowncombobox.h"

#include <QLineEdit>

namespace orvo {

DropDownComboBox::DropDownComboBox(QWidget* parent) : QComboBox(parent) {
    // QComboBox selects the entry that matches the text when the edit ends (Enter, focus out).
    // Its own handler is connected when the line edit is set, so one slot of ours runs before it
    // and one after it, to take such a selection back.
    auto* edit = new QLineEdit(this);
    connect(edit, &QLineEdit::editingFinished, this,
            [this] { indexBeforeEditEnds_ = currentIndex(); });
    setLineEdit(edit);
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
        if (indexBeforeEditEnds_ < 0 && currentIndex() >= 0)
            KeepTypedText(edit->text());
    });
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    connect(edit, &QLineEdit::textEdited, this, &DropDownComboBox::ForgetSelection);
}

void DropDownComboBox::showPopup() {
    Q_EMIT droppingDown();
    QComboBox::showPopup();
}

void DropDownComboBox::ForgetSelection() {
    if (currentIndex() >= 0)
        KeepTypedText(lineEdit()->text());
}

// Clearing the selection also clears the edit field, so the text is put back in place.
void DropDownComboBox::KeepTypedText(const QString& typed) {
    QLineEdit* edit = lineEdit();
    const int cursor = edit->cursorPosition();
    setCurrentIndex(-1);
    edit->setText(typed);
    edit->setCursorPosition(cursor);
}

} // namespace orvo
