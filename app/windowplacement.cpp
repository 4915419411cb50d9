// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/windowplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace orvo {

void SetAlwaysOnTop(QWidget* window, int onTop) {
    Qt::WindowFlags flags = window->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, onTop != 0);
    if (QWindow* handle = window->windowHandle()) {
        // QWidget::setWindowFlags would hide the window and show it anew, which flickers and
        // may lose its place; telling the existing native window changes only the stacking.
        window->overrideWindowFlags(flags);
        handle->setFlags(flags);
    } else {
        window->setWindowFlags(flags);
    }
}

void CenterWindow(QWidget* window) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return; // nowhere to centre on: the window stays where it is
    const QRect whole = screen->geometry();
    const QSize outer = window->frameGeometry().size();
    window->move(whole.x() + whole.width() / 2 - outer.width() / 2,
                 whole.y() + whole.height() / 2 - outer.height() / 2);
}

} // namespace orvo
