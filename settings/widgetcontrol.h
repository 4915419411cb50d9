// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/form.h"

#include <QPointer>
#include <QWidget>

namespace orvo {

// One widget as a control of the settings engine. The type name says which kind of control the
// widget stands for; the properties the engine asks for are mapped onto the widget:
//   "CheckBox"      QCheckBox: Value 0 unchecked, 1 checked, 2 partly checked (another checkable
//                   button: 0 or 1)
//   "OptionButton"  QRadioButton (any checkable button): Value true or false; false clears it
//                   without checking another button of its group; true selects it, and a
//                   button selected already is cleared and selected again, so it reacts too
//   "TextBox"       QLineEdit: Text; PasswordChar empty unless the text is hidden
//   "ComboBox"      QComboBox: Text, the edit text of an editable box (setting it adds no entry),
//                   else the current entry (setting it picks an entry of that text)
//   "ListView"      QTreeView, QTableView: ColumnHeaders.Count and ColumnHeaders.Item(n).Width in
//                   twips; QListView: one column as wide as its viewport, not settable
//   "HScrollBar", "VScrollBar", "Slider"  QAbstractSlider: Value, refused outside its range
// Any other property (or type name) is looked up among the widget's Qt properties without regard
// to case. Values are set through the widget's own setters, so its signals, and with them the
// window's reactions, fire as they do for a change the program makes elsewhere.
class WidgetControl final : public FormControl {
public:
    WidgetControl(QWidget* widget, QString typeName, std::optional<int> index = std::nullopt);

    QString TypeName() const override { return typeName_; }
    QString Name() const override;
    std::optional<int> Index() const override { return index_; }
    QVariant Property(const QString& name) const override;
    bool SetProperty(const QString& name, const QVariant& value) override;

private:
    QPointer<QWidget> widget_;
    QString typeName_;
    std::optional<int> index_;
};

} // namespace orvo
