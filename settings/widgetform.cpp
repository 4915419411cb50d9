// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/widgetform.h"

#include "settings/twips.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

namespace orvo {
namespace {

constexpr char kTagProperty[] = "Tag";

QSize FrameExtra(const QWidget* window) {
    return window->frameGeometry().size() - window->size();
}

bool IsNormal(const QWidget* window) {
    return !(window->windowState() &
             (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

// A window gets its frame only when the window system first shows it, so an outer size restored
// before that can only be set as the inner size, and the window would open larger by its frame
// (and be saved so, growing at every start). This keeps the outer size asked for until the
// window is framed in its normal state, then takes the frame off once. It gives up when someone
// else has resized the window meanwhile.
class PendingOuterSize final : public QObject {
    Q_OBJECT
public:
    static void Request(QWidget* window, Qt::Orientation edge, int pixels) {
        auto* pending = window->findChild<PendingOuterSize*>(QString(), Qt::FindDirectChildrenOnly);
        if (!pending)
            pending = new PendingOuterSize(window);
        (edge == Qt::Horizontal ? pending->outer_.rwidth() : pending->outer_.rheight()) = pixels;
        pending->inner_ = window->size();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
        case QEvent::ActivationChange:
        case QEvent::Paint:
            Settle(static_cast<QWidget*>(watched));
            break;
        default:
            break;
        }
        return false;
    }

private:
    explicit PendingOuterSize(QWidget* window) : QObject(window) {
        window->installEventFilter(this);
    }

    void Settle(QWidget* window) {
        if (!window->isVisible() || !IsNormal(window))
            return;
        if (window->size() != inner_) {
            deleteLater();
            return;
        }
        const QSize frame = FrameExtra(window);
        if (frame.isNull())
            return;
        const int width = outer_.width() >= 0 ? outer_.width() - frame.width() : inner_.width();
        const int height =
            outer_.height() >= 0 ? outer_.height() - frame.height() : inner_.height();
        window->resize(qMax(0, width), qMax(0, height));
        window->removeEventFilter(this);
        deleteLater();
    }

    QSize outer_{-1, -1}; // in pixels; -1 for an edge not asked for
    QSize inner_;         // the inner size that stands for it until the frame is known
};

} // namespace

WidgetForm::WidgetForm(QWidget* window, QString name, const QList<WidgetFormEntry>& controls)
    : window_(window), name_(std::move(name)) {
    controls_.reserve(controls.size());
    for (const WidgetFormEntry& entry : controls)
        controls_.push_back(
            std::make_unique<WidgetControl>(entry.widget, entry.typeName, entry.index));
}

// A full-screen window is kept like a maximized one: its frame is no normal-state geometry.
WindowState WidgetForm::State() const {
    const Qt::WindowStates state = window_ ? window_->windowState() : Qt::WindowNoState;
    if (state & Qt::WindowMinimized)
        return WindowState::Minimized;
    if (state & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return WindowState::Maximized;
    return WindowState::Normal;
}

void WidgetForm::SetState(WindowState state) {
    if (!window_)
        return;
    Qt::WindowStates flags = window_->windowState();
    flags &= ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    if (state == WindowState::Maximized)
        flags |= Qt::WindowMaximized;
    else if (state == WindowState::Minimized)
        flags |= Qt::WindowMinimized;
    window_->setWindowState(flags);
}

QRect WidgetForm::Geometry() const {
    return window_ ? PixelsToTwips(window_->frameGeometry()) : QRect();
}

// For a window, pos() and move() are the outer frame's corner.
void WidgetForm::SetLeft(int twips) {
    if (window_)
        window_->move(TwipsToPixels(twips), window_->pos().y());
}

void WidgetForm::SetTop(int twips) {
    if (window_)
        window_->move(window_->pos().x(), TwipsToPixels(twips));
}

// resize() takes the inner size, so the frame is taken off; before the window is first shown it
// has none yet, and PendingOuterSize takes it off later.
void WidgetForm::SetWidth(int twips) {
    if (!window_)
        return;
    const int frame = FrameExtra(window_).width();
    window_->resize(qMax(0, TwipsToPixels(twips) - frame), window_->height());
    if (frame == 0)
        PendingOuterSize::Request(window_, Qt::Horizontal, TwipsToPixels(twips));
}

void WidgetForm::SetHeight(int twips) {
    if (!window_)
        return;
    const int frame = FrameExtra(window_).height();
    window_->resize(window_->width(), qMax(0, TwipsToPixels(twips) - frame));
    if (frame == 0)
        PendingOuterSize::Request(window_, Qt::Vertical, TwipsToPixels(twips));
}

QString WidgetForm::Tag() const {
    return window_ ? window_->property(kTagProperty).toString() : QString();
}

void WidgetForm::SetTag(const QString& tag) {
    if (window_)
        window_->setProperty(kTagProperty, tag);
}

FormControl* WidgetForm::Control(int position) {
    if (position < 0 || position >= ControlCount())
        return nullptr;
    return controls_[static_cast<size_t>(position)].get();
}

QList<QRect> WidgetForm::AvailableScreens() const {
    QList<QRect> areas;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        areas.append(PixelsToTwips(primary->availableGeometry()));
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary)
            areas.append(PixelsToTwips(screen->availableGeometry()));
    }
    return areas;
}

} // namespace orvo

#include "widgetform.moc"
