// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tabcontrol.h"

#include <QEvent>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QTabBar>

namespace orvo {

TabControl::TabControl(const QStringList& captions, QWidget* parent)
    : QWidget(parent), bar_(new QTabBar(this)) {
    for (int tab = 0; tab < kTabCount; ++tab) {
        pages_[tab] = new QWidget(this);
        pages_[tab]->setVisible(tab == 0);
        bar_->addTab(captions.value(tab));
    }
    // The pane frame is drawn in paintEvent, so the strip draws no base line of its own. Tabs keep
    // their natural widths instead of stretching across the control.
    bar_->setDrawBase(false);
    bar_->setExpanding(false);
    bar_->raise(); // the pages lie under the strip, which must keep the clicks
    connect(bar_, &QTabBar::currentChanged, this, &TabControl::ShowPage);
}

int TabControl::currentTab() const {
    return bar_->currentIndex();
}

void TabControl::setCurrentTab(int tab) {
    bar_->setCurrentIndex(tab);
}

// Ignores -1 and the tab already shown. The new page is shown before the old one is hidden.
// Example: going from tab 0 to tab 2 shows page 2, hides page 0 and emits tabChanged(0).
void TabControl::ShowPage(int tab) {
    const int previous = shown_;
    if (tab < 0 || tab == previous)
        return;
    pages_[tab]->show();
    pages_[previous]->hide();
    shown_ = tab;
    Q_EMIT tabChanged(previous);
}

bool TabControl::event(QEvent* event) {
    // The strip asks for a new height when its font or style changes.
    if (event->type() == QEvent::LayoutRequest)
        LayoutPane();
    return QWidget::event(event);
}

void TabControl::resizeEvent(QResizeEvent*) {
    LayoutPane();
}

// The strip spans the full width at its hinted height, and every page gets the whole rectangle,
// strip area included. The repaint is needed because the frame's top depends on the strip height.
void TabControl::LayoutPane() {
    bar_->setGeometry(0, 0, width(), bar_->sizeHint().height());
    for (QWidget* page : pages_)
        page->setGeometry(rect());
    update();
}

void TabControl::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    // The frame starts one pixel above the strip's bottom, so the tabs overlap the frame's top
    // edge.
    frame.rect = rect().adjusted(0, bar_->height() - 1, 0, 0);
    frame.tabBarSize = bar_->size();
    frame.shape = QTabBar::RoundedNorth;
    painter.drawPrimitive(QStyle::PE_FrameTabWidget, frame);
}

} // namespace orvo
