// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QUrl>

#include <array>
#include <functional>

class QLabel;
class QPushButton;

namespace orvo {

// The two credit blocks' web pages and e-mail addresses; build settings (app/CMakeLists.txt).
struct AboutLinks {
    QString frontendWeb;
    QString frontendMail;
    QString toolWeb;
    QString toolMail;
};
AboutLinks BuildAboutLinks();

// The About window frmAbout: the product's name and version and the two credit blocks with their
// links. It is made anew at every opening, placed in the middle of the screen, and top-most when
// the main window's "On Top" is checked. Pointing at a link highlights it until the pointer next
// crosses the window's background.
class AboutWindow : public QDialog {
    Q_OBJECT
public:
    using LinkOpener = std::function<void(const QUrl& target)>;

    explicit AboutWindow(bool onTop, QWidget* parent = nullptr,
                         const AboutLinks& links = BuildAboutLinks());

    // The label array lblDescription, by index 0 to 4.
    QLabel* description(int index) const { return descriptions_.at(index); }
    QLabel* versionLabel() const { return version_; }
    QPushButton* okButton() const { return ok_; }
    // What a click on link label index opens; empty for index 2.
    QUrl linkTarget(int index) const;

    void setLinkOpener(LinkOpener open) { openLink_ = std::move(open); }

protected:
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static bool isLink(int index) { return index != 2; }
    void CreateControls();
    void Highlight(QLabel* label);
    void ResetHighlights();
    int indexOf(QObject* label) const;

    AboutLinks links_;
    std::array<QLabel*, 5> descriptions_{};
    QLabel* version_ = nullptr;
    QPushButton* ok_ = nullptr;
    LinkOpener openLink_;
};

} // namespace orvo
