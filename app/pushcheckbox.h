// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCheckBox>

namespace orvo {

// A check box drawn as a push button that stays pressed while checked. It remains a check box
// (value 0 or 1, stateChanged on every change), so the code that saves and restores check boxes
// treats it like every other one.
class PushCheckBox : public QCheckBox {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void initButtonOption(class QStyleOptionButton* option) const;
};

} // namespace orvo
