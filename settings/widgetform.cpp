#include "settings/widgetform.h"

#include <QGuiApplication>
#include <QScreen>

namespace orvo {
namespace {

int ToPixels(int twips) {
    return qRound(twips / double(kTwipsPerPixel));
}

QRect ToTwips(const QRect& pixels) {
    return {pixels.x() * kTwipsPerPixel, pixels.y() * kTwipsPerPixel,
            pixels.width() * kTwipsPerPixel, pixels.height() * kTwipsPerPixel};
}

constexpr char kTagProperty[] = "Tag";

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
    return window_ ? ToTwips(window_->frameGeometry()) : QRect();
}

// For a window, pos() and move() are the outer frame's corner.
void WidgetForm::SetLeft(int twips) {
    if (window_)
        window_->move(ToPixels(twips), window_->pos().y());
}

void WidgetForm::SetTop(int twips) {
    if (window_)
        window_->move(window_->pos().x(), ToPixels(twips));
}

// resize() takes the inner size; the frame (none before the window is first shown) is taken off.
void WidgetForm::SetWidth(int twips) {
    if (!window_)
        return;
    const int frame = window_->frameGeometry().width() - window_->width();
    window_->resize(qMax(0, ToPixels(twips) - frame), window_->height());
}

void WidgetForm::SetHeight(int twips) {
    if (!window_)
        return;
    const int frame = window_->frameGeometry().height() - window_->height();
    window_->resize(window_->width(), qMax(0, ToPixels(twips) - frame));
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
        areas.append(ToTwips(primary->availableGeometry()));
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary)
            areas.append(ToTwips(screen->availableGeometry()));
    }
    return areas;
}

} // namespace orvo
