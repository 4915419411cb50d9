// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QStringList>

namespace orvo {

// The kinds of control the main window is made of.
enum class ControlKind {
    CommandButton,
    CheckBox,
    ToggleCheckBox, // a check box with the look of a push button that stays pressed while checked
    OptionButton,
    TextBox,
    ComboBox,
    Label,
    Frame,
    ListView,
    TabControl,
};

// The type name a control answers to, as the settings files know it ("CheckBox", "ComboBox").
const char* TypeName(ControlKind kind);

// True for the kinds whose value the settings file keeps.
bool HoldsValue(ControlKind kind);

// The fonts the window uses. Each stands in for a Windows font with the same metrics at the
// pixel size the window was designed for.
enum class FontKind {
    Form,       // the form's own font, everywhere no other is named
    FormBold,   // the same, bold
    Arial975,   // Arial 9.75 point
    Courier975, // Courier New 9.75 point
};

// What a control holds when the window is made, beyond its caption.
enum class StartValue {
    None,
    Selected, // an option button that starts selected
    Genres,   // the genre list of the "Tag" tab
    SortKeys, // the sort keys of the "Playlist" tab
};

// One row of a control table: places and sizes are in twips, relative to the container. A control
// on the tab control is placed relative to its top left corner, tab strip included.
struct ControlRow {
    const char* name;
    ControlKind kind;
    const char* container; // nullptr: the window's client area
    const char* caption;
    const char* tooltip;
    int left;
    int top;
    int width;
    int height;
    FontKind font = FontKind::Form;
    StartValue start = StartValue::None;
    int tab = -1; // the tab a control of the tab control belongs to; -1 outside the tab control
};

// Every control of the main window in the order of the tables: container before content, in
// reading order within each container. This is also the order of creation and of the focus.
const QList<ControlRow>& ControlTableRows();

// Every control of the main window in the window's collection order: first the controls that
// keep no value, container before content, then the 48 value controls in the order in which the
// settings file stores and restores them. A value control missing from that order, or a name
// there that is no value control, stops the program.
const QList<ControlRow>& FormControls();

// The row of the named control, or nullptr.
const ControlRow* FindControlRow(const QString& name);

// The 148 genre names and the 20 sort keys, in list order.
const QStringList& GenreNames();
const QStringList& SortKeys();

// The captions of the three tabs of SSTab1.
const QStringList& TabCaptions();

} // namespace orvo
