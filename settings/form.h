// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QVariant>

#include <optional>

namespace orvo {

enum class WindowState { Normal = 0, Minimized = 1, Maximized = 2 };

// One control of a form as the settings engine sees it. The engine decides what to keep by the
// type name alone ("CheckBox", "ListView", ...) and reaches the control only through properties
// read and set by name, so a form of real widgets and a test double look alike to it.
class FormControl {
public:
    virtual ~FormControl() = default;

    virtual QString TypeName() const = 0;
    virtual QString Name() const = 0;

    // The control's index in its control array (controls that share one name); empty for a
    // control that belongs to no array.
    virtual std::optional<int> Index() const = 0;

    // Reads a property; names compare without regard to case. Nested parts are named with dots:
    // "ColumnHeaders.Count", "ColumnHeaders.Item(1).Width", "Bands.Item(2).NewRow". An invalid
    // QVariant means the control cannot give it.
    virtual QVariant Property(const QString& name) const = 0;

    // Sets a property the way the program's own code would, so the control's change reactions
    // run. False when the control has no such property or refuses the value; nothing changes then.
    virtual bool SetProperty(const QString& name, const QVariant& value) = 0;
};

// A window as the settings engine sees it. Geometry is the outer frame in twips.
class Form {
public:
    virtual ~Form() = default;

    // The design name that begins every key of the form, such as "frmMain".
    virtual QString Name() const = 0;

    virtual WindowState State() const = 0;
    virtual void SetState(WindowState state) = 0;

    // Left, top, width and height of the outer frame, in twips.
    virtual QRect Geometry() const = 0;
    // Each moves or sizes the window by itself; the other three values stay.
    virtual void SetLeft(int twips) = 0;
    virtual void SetTop(int twips) = 0;
    virtual void SetWidth(int twips) = 0;
    virtual void SetHeight(int twips) = 0;

    // A free text the form carries.
    virtual QString Tag() const = 0;
    virtual void SetTag(const QString& tag) = 0;

    // The controls in the form's own order, counted from 0.
    virtual int ControlCount() const = 0;
    virtual FormControl* Control(int position) = 0;

    // The usable area of every screen in twips, the primary screen first; empty when unknown.
    virtual QList<QRect> AvailableScreens() const = 0;
};

} // namespace orvo
