#pragma once

#include <QComboBox>

namespace orvo {

// An editable combo box that behaves like the window's drop-down combo boxes: the user types any
// text or picks an entry; typing leaves no entry selected (so "-" cannot remove an entry the user
// has typed over); Enter adds nothing to the list and the text is never completed from the
// entries; and droppingDown() is emitted just before the list opens, so the list can be fitted to
// the entries it holds at that moment.
class DropDownComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DropDownComboBox(QWidget* parent = nullptr);

    void showPopup() override;

Q_SIGNALS:
    void droppingDown();

private:
    void forgetSelection();
};

} // namespace orvo
