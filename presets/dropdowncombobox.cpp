#include "dropdowncombobox.h"

#include <QLineEdit>

namespace orvo {

DropDownComboBox::DropDownComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    connect(lineEdit(), &QLineEdit::textEdited, this, &DropDownComboBox::forgetSelection);
}

void DropDownComboBox::showPopup() {
    Q_EMIT droppingDown();
    QComboBox::showPopup();
}

// Clearing the selection also clears the edit field, so the typed text is put back in place.
void DropDownComboBox::forgetSelection() {
    if (currentIndex() < 0)
        return;
    QLineEdit* edit = lineEdit();
    const QString text = edit->text();
    const int cursor = edit->cursorPosition();
    setCurrentIndex(-1);
    edit->setText(text);
    edit->setCursorPosition(cursor);
}

} // namespace orvo
