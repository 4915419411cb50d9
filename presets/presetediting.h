// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>

#include <array>

class QComboBox;
class QWidget;

namespace orvo {

// A "+" button: the source combo box's edit text becomes a new last entry of each target list,
// in order. The two scheme buttons feed both scheme lists, which keeps cmbPreset (the one that
// is saved) and cmbNew in step.
struct AddPresetButton {
    const char* buttonName;
    const char* sourceName;
    std::array<const char*, 2> targetNames; // the second may be null
};

inline constexpr std::array<AddPresetButton, 6> kAddPresetButtons{{
    {"cmdAddPreset", "cmbPreset", {"cmbPreset", "cmbNew"}},
    {"cmdAddPresetNew", "cmbNew", {"cmbPreset", "cmbNew"}},
    {"cmdAddPresetOld", "cmbOld", {"cmbOld", nullptr}},
    {"cmdAddPresetOther", "cmbOther", {"cmbOther", nullptr}},
    {"cmdAddPresetOtherRename", "cmbOtherRename", {"cmbOtherRename", nullptr}},
    {"cmdAddPresetOtherPl", "cmbOtherPl", {"cmbOtherPl", nullptr}},
}};

// When a "-" button removes from a list the position selected in its source.
enum class RemoveWhen {
    HasEntry,    // the list has an entry at that position
    HasSelection // the list has an entry at that position and any entry selected
};

struct RemoveTarget {
    const char* comboName;
    RemoveWhen when;
};

// A "-" button: the position selected in the source is removed from each target list, in order.
// The two scheme lists are taken to hold the same schemes at the same positions, so removing
// from one removes the same position from the other. When cmbNew has nothing selected, "-"
// beside cmbPreset leaves cmbNew alone and the two lists drift apart from that position on;
// a later mirrored removal then takes out whatever stands at that position in the other list.
struct RemovePresetButton {
    const char* buttonName;
    const char* sourceName;
    std::array<RemoveTarget, 2> targets; // the second may have a null name
};

inline constexpr std::array<RemovePresetButton, 6> kRemovePresetButtons{{
    {"cmdRmvPreset",
     "cmbPreset",
     {{{"cmbPreset", RemoveWhen::HasEntry}, {"cmbNew", RemoveWhen::HasSelection}}}},
    {"cmdRmvPresetNew",
     "cmbNew",
     {{{"cmbPreset", RemoveWhen::HasEntry}, {"cmbNew", RemoveWhen::HasEntry}}}},
    {"cmdRmvPresetOld", "cmbOld", {{{"cmbOld", RemoveWhen::HasEntry}, {}}}},
    {"cmdRmvPresetOther", "cmbOther", {{{"cmbOther", RemoveWhen::HasEntry}, {}}}},
    {"cmdRmvPresetOtherRename", "cmbOtherRename", {{{"cmbOtherRename", RemoveWhen::HasEntry}, {}}}},
    {"cmdRmvPresetOtherPl", "cmbOtherPl", {{{"cmbOtherPl", RemoveWhen::HasEntry}, {}}}},
}};

// The combo boxes whose drop-down list widens to their widest entry; cmbOtherPl is not one.
inline constexpr std::array<const char*, 5> kFittedDropDowns{
    {"cmbPreset", "cmbOld", "cmbNew", "cmbOther", "cmbOtherRename"}};

// The source's edit text, without blanks at either end, appended to each target. Nothing is
// tested: an empty text gives an empty entry and a duplicate is added again. Edit texts and
// selections stay.
void AddPreset(const QComboBox* source, const QList<QComboBox*>& targets);

// Removes position a from the list in two steps: the entry before it becomes the selected one
// and fills the edit text (nothing selected and an empty text for the first), then position a
// goes. A list without an entry at a is left alone.
void RemovePresetAt(QComboBox* list, int a);

// What the "+" and "-" buttons do, on the form's combo boxes found by name. A "-" button whose
// source has no selected entry does nothing.
void ClickAddPreset(QWidget* form, const AddPresetButton& button);
void ClickRemovePreset(QWidget* form, const RemovePresetButton& button);

// Sets the smallest width of the combo box's drop-down list to its widest entry, measured in the
// box's font, plus 30 pixels. The list never opens narrower than the box itself.
void FitDropDownWidth(QComboBox* combo);

// Connects the form's twelve preset buttons to their actions and, where the combo boxes of
// kFittedDropDowns are DropDownComboBoxes, their drop-down to FitDropDownWidth.
// Controls are found by name; a missing one is left out.
void ConnectPresetEditing(QWidget* form);

} // namespace orvo
