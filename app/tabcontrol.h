// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <array>

class QTabBar;

namespace orvo {

// The three-tab control SSTab1: a row of tabs over one pane. Each tab has a page that covers the
// whole control, tab strip included, so that a control on a tab is placed relative to the tab
// control's top left corner; only the current tab's page is shown.
class TabControl : public QWidget {
    Q_OBJECT
public:
    explicit TabControl(const QStringList& captions, QWidget* parent = nullptr);

    static constexpr int kTabCount = 3;

    QWidget* page(int tab) const { return pages_.at(tab); }
    int currentTab() const;
    void setCurrentTab(int tab);
    QTabBar* tabBar() const { return bar_; }

Q_SIGNALS:
    // The current tab changed, by the user or the program; previousTab is the one before.
    void tabChanged(int previousTab);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ShowPage(int tab);
    void LayoutPane();

    QTabBar* bar_;
    std::array<QWidget*, kTabCount> pages_{};
    int shown_ = 0;
};

} // namespace orvo
