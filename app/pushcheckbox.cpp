// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/pushcheckbox.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace orvo {

// Builds a push button's style option from the check box's own state. Features None gives a plain
// frame, neither default nor flat. The button is sunken while held down or checked, so a checked
// box looks pressed, and On or Off follows the check state for the style.
void PushCheckBox::initButtonOption(QStyleOptionButton* option) const {
    option->initFrom(this);
    option->text = text();
    option->icon = icon();
    option->iconSize = iconSize();
    option->features = QStyleOptionButton::None;
    if (isDown() || isChecked())
        option->state |= QStyle::State_Sunken;
    option->state |= isChecked() ? QStyle::State_On : QStyle::State_Off;
}

// Measures the caption with its mnemonic and lets the style add a push button's margins, so the
// box is sized like a button and not like an indicator plus text.
QSize PushCheckBox::sizeHint() const {
    QStyleOptionButton option;
    initButtonOption(&option);
    const QSize text = fontMetrics().size(Qt::TextShowMnemonic, option.text);
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, text, this);
}

// Draws the complete push button control in place of the check box indicator.
void PushCheckBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initButtonOption(&option);
    painter.drawControl(QStyle::CE_PushButton, option);
}

bool PushCheckBox::hitButton(const QPoint& pos) const {
    // The whole face is the button, not just an indicator and its text.
    return rect().contains(pos);
}

} // namespace orvo
