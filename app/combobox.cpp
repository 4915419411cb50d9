#include "combobox.h"

namespace orvo {

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // A typed genre or sort key must stay as typed, not be completed to a list entry.
    setCompleter(nullptr);
}

void ComboBox::showPopup() {
    Q_EMIT aboutToShowPopup();
    QComboBox::showPopup();
}

} // namespace orvo
