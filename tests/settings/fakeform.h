// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A form and controls made of plain data, standing in for a window in the engine's tests.

#include "settings/form.h"

#include <QMap>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace orvo::test {

// A control made of plain data: properties live in a map keyed by lowercase name, and each
// accepted change is appended to a log shared with its form.
class FakeControl final : public FormControl {
public:
    // The log is borrowed and may be null, in which case changes are not logged; the index is set
    // only for controls in an array.
    FakeControl(QString type, QString name, QStringList* log, std::optional<int> index = {})
        : type_(std::move(type)), name_(std::move(name)), index_(index), log_(log) {}

    // Properties the control has; names compare without regard to case.
    FakeControl& With(const QString& property, const QVariant& value) {
        props_[property.toLower()] = value;
        return *this;
    }
    // The control refuses values of this property for which accept() is false.
    FakeControl& Accepting(const QString& property, std::function<bool(const QVariant&)> accept) {
        accept_[property.toLower()] = std::move(accept);
        return *this;
    }
    // After this call, every Property() read throws, while SetProperty() and Get() keep working.
    FakeControl& Throwing() {
        throws_ = true;
        return *this;
    }

    // Reads a property for the test itself, unaffected by Throwing().
    QVariant Get(const QString& property) const { return props_.value(property.toLower()); }

    QString TypeName() const override { return type_; }
    QString Name() const override { return name_; }
    std::optional<int> Index() const override { return index_; }
    QVariant Property(const QString& name) const override {
        if (throws_)
            throw std::runtime_error("control gone");
        return props_.value(name.toLower());
    }
    bool SetProperty(const QString& name, const QVariant& value) override {
        const QString key = name.toLower();
        // A property never added with With() is refused, just like a value that its accept
        // function rejects; either refusal returns false, leaves the value as it was and logs
        // nothing.
        if (!props_.contains(key) || (accept_.contains(key) && !accept_[key](value)))
            return false;
        props_[key] = value;
        if (log_)
            log_->append(name_ + (index_ ? QStringLiteral("(%1)").arg(*index_) : QString()) + u'.' +
                         name + u'=' + value.toString());
        return true;
    }

private:
    QString type_;
    QString name_;
    std::optional<int> index_;
    QStringList* log_;
    QMap<QString, QVariant> props_;
    QMap<QString, std::function<bool(const QVariant&)>> accept_;
    bool throws_ = false;
};

class FakeForm final : public Form {
public:
    explicit FakeForm(QString name = QStringLiteral("frmTest")) : name_(std::move(name)) {}

    FakeControl& Add(const QString& type, const QString& name, std::optional<int> index = {}) {
        // Each control gets a pointer to this form's log; the vector holds unique_ptrs, so a
        // reference returned by Add stays valid as more controls are added.
        controls_.push_back(std::make_unique<FakeControl>(type, name, &log, index));
        return *controls_.back();
    }
    FakeControl& At(int position) { return *controls_[static_cast<size_t>(position)]; }

    QString Name() const override { return name_; }
    WindowState State() const override { return state; }
    void SetState(WindowState s) override {
        state = s;
        log.append(QStringLiteral("State=%1").arg(int(s)));
    }
    QRect Geometry() const override { return geometry; }
    // The four edge setters share Set(), which both changes the geometry and logs, for example
    // "Left=15".
    void SetLeft(int twips) override { Set(QStringLiteral("Left"), twips); }
    void SetTop(int twips) override { Set(QStringLiteral("Top"), twips); }
    void SetWidth(int twips) override { Set(QStringLiteral("Width"), twips); }
    void SetHeight(int twips) override { Set(QStringLiteral("Height"), twips); }
    QString Tag() const override { return tag; }
    void SetTag(const QString& t) override {
        tag = t;
        log.append(QStringLiteral("Tag=") + t);
    }
    int ControlCount() const override { return static_cast<int>(controls_.size()); }
    FormControl* Control(int position) override { return controls_[size_t(position)].get(); }
    QList<QRect> AvailableScreens() const override { return screens; }

    WindowState state = WindowState::Normal;
    // This default matches the design rectangle that the geometry tests expect when nothing is
    // restored.
    QRect geometry{1500, 1200, 9000, 7500};
    QString tag;
    // Empty unless a test fills it in; the screen tests set it before loading.
    QList<QRect> screens;
    QStringList log; // every change, in order: "Left=15", "chkA.Value=1", ...

private:
    void Set(const QString& what, int twips) {
        // Any name other than Left, Top or Width changes the height; moving the left or top edge
        // keeps the size, while setting the width or height keeps the top-left corner.
        if (what == u"Left")
            geometry.moveLeft(twips);
        else if (what == u"Top")
            geometry.moveTop(twips);
        else if (what == u"Width")
            geometry.setWidth(twips);
        else
            geometry.setHeight(twips);
        log.append(what + u'=' + QString::number(twips));
    }

    QString name_;
    std::vector<std::unique_ptr<FakeControl>> controls_;
};

} // namespace orvo::test
