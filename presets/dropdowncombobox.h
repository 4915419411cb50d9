// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QComboBox>

namespace orvo {

// The editable drop-down combo box of the main window: the user types any text or picks an
// entry, and entries stay in the order they were added.
// - Typing leaves no entry selected, also when the typed text equals an entry and the edit ends
//   (Qt would select that entry then), so "-" cannot remove an entry the user has typed over.
// - Enter adds nothing to the list, and the text is never completed from the entries.
// - droppingDown() is emitted just before the list opens, so the list can be fitted to the
//   entries it holds at that moment.
class DropDownComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DropDownComboBox(QWidget* parent = nullptr);

    void showPopup() override;

Q_SIGNALS:
    void droppingDown();

private:
    void ForgetSelection();
    void KeepTypedText(const QString& typed);

    int indexBeforeEditEnds_ = -1;
};

} // namespace orvo
