#pragma once

#include <QComboBox>

namespace orvo {

// An editable drop-down combo box: the user may type any text or pick an entry. Entries stay in
// the order they were added; typing neither adds entries nor completes the text. It announces
// that its list is about to open, so that the list can be widened to its entries first.
class ComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ComboBox(QWidget* parent = nullptr);

    void showPopup() override;

Q_SIGNALS:
    void aboutToShowPopup();
};

} // namespace orvo
