// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/form.h"
#include "settings/widgetcontrol.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

namespace orvo {

// One entry of a window's control list: the widget (its object name is the control's name),
// the type name the settings engine knows it by, and its index when it belongs to a control
// array.
struct WidgetFormEntry {
    QWidget* widget = nullptr;
    QString typeName;
    std::optional<int> index = std::nullopt;
};

// A top-level widget as a form of the settings engine. The controls are walked in the order of
// the list given, so that order is the order in which values are written and restored.
// Geometry is the window's outer frame in twips (15 a pixel); the form's tag is kept in the
// window's dynamic property "Tag".
class WidgetForm final : public Form {
public:
    WidgetForm(QWidget* window, QString name, const QList<WidgetFormEntry>& controls);

    QString Name() const override { return name_; }
    WindowState State() const override;
    void SetState(WindowState state) override;
    QRect Geometry() const override;
    void SetLeft(int twips) override;
    void SetTop(int twips) override;
    void SetWidth(int twips) override;
    void SetHeight(int twips) override;
    QString Tag() const override;
    void SetTag(const QString& tag) override;
    int ControlCount() const override { return static_cast<int>(controls_.size()); }
    FormControl* Control(int position) override;
    QList<QRect> AvailableScreens() const override;

private:
    QPointer<QWidget> window_;
    QString name_;
    std::vector<std::unique_ptr<WidgetControl>> controls_;
};

} // namespace orvo
