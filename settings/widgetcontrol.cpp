// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/widgetcontrol.h"

#include "settings/twips.h"

#include <QAbstractSlider>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QStyle>
#include <QTableView>
#include <QTreeView>

namespace orvo {
namespace {

// Property names match without regard to case; AccessorFor compares type names exactly.
bool SameName(QStringView a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A whole number, or nothing for a value that is no number (a text, an invalid value).
std::optional<int> WholeNumber(const QVariant& value) {
    // toInt also converts texts made of digits; for other texts ok stays false, so the value is
    // refused instead of being read as 0.
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

// 0 unchecked, 1 checked, 2 grayed, as the settings file and the job code count it: Qt numbers
// partly checked 1 and checked 2.
QVariant CheckBoxValue(QWidget* widget) {
    if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        const Qt::CheckState state = box->checkState();
        // The numbers are swapped: Qt::PartiallyChecked becomes 2 and Qt::Checked becomes 1.
        return state == Qt::Checked ? 1 : state == Qt::PartiallyChecked ? 2 : 0;
    }
    // Other checkable buttons report only 0 or 1. A widget that is not a checkable button gives an
    // invalid value.
    if (auto* button = qobject_cast<QAbstractButton*>(widget); button && button->isCheckable())
        return button->isChecked() ? 1 : 0;
    return {};
}

bool SetCheckBoxValue(QWidget* widget, const QVariant& value) {
    const std::optional<int> number = WholeNumber(value);
    // A check box takes 0, 1 or 2. Any other number falls through and is then refused by the next
    // test.
    if (auto* box = qobject_cast<QCheckBox*>(widget);
        box && number && *number >= 0 && *number <= 2) {
        box->setCheckState(*number == 1   ? Qt::Checked
                           : *number == 2 ? Qt::PartiallyChecked
                                          : Qt::Unchecked);
        return true;
    }
    auto* button = qobject_cast<QAbstractButton*>(widget);
    // The check-box test stops a value that a check box refused from being applied to it as a
    // plain checkable button's 0 or 1.
    if (qobject_cast<QCheckBox*>(widget) || !button || !button->isCheckable() || !number ||
        (*number != 0 && *number != 1))
        return false;
    button->setChecked(*number == 1);
    return true;
}

QAbstractButton* OptionButton(QWidget* widget) {
    auto* button = qobject_cast<QAbstractButton*>(widget);
    return button && button->isCheckable() ? button : nullptr;
}

// An exclusive group keeps its checked button checked; exclusivity is lifted for the change
// only, so that no other button of the group gets checked in its place.
void ClearOption(QAbstractButton* button) {
    // An unchecked button is left untouched, so its group's exclusivity is never switched for
    // nothing.
    if (!button->isChecked())
        return;
    if (QButtonGroup* group = button->group(); group && group->exclusive()) {
        group->setExclusive(false);
        button->setChecked(false);
        group->setExclusive(true);
        return;
    }
    // Auto-exclusive buttons refuse to be unchecked in the same way, so their setting is lifted
    // and then put back as it was.
    const bool autoExclusive = button->autoExclusive();
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(autoExclusive);
}

QVariant OptionValue(QWidget* widget) {
    QAbstractButton* button = OptionButton(widget);
    return button ? QVariant(button->isChecked()) : QVariant();
}

bool SetOptionValue(QWidget* widget, const QVariant& value) {
    QAbstractButton* button = OptionButton(widget);
    // A bool or any whole number is taken. toBool then makes 0 false and any other number true,
    // and false leaves the button cleared.
    if (!button || (value.typeId() != QMetaType::Bool && !WholeNumber(value)))
        return false;
    // Set to true, a button runs its reaction also when it was selected already (one that starts
    // selected and is restored so): it is cleared for a moment and selected again.
    ClearOption(button);
    if (value.toBool())
        button->setChecked(true);
    return true;
}

QVariant LineEditText(QWidget* widget) {
    auto* edit = qobject_cast<QLineEdit*>(widget);
    return edit ? QVariant(edit->text()) : QVariant();
}

bool SetLineEditText(QWidget* widget, const QVariant& value) {
    auto* edit = qobject_cast<QLineEdit*>(widget);
    if (!edit)
        return false;
    // An invalid value converts to an empty text, so it empties the box.
    edit->setText(value.toString());
    return true;
}

// Every echo mode but the normal one hides the text, so the box counts as a password box.
QVariant PasswordChar(QWidget* widget) {
    auto* edit = qobject_cast<QLineEdit*>(widget);
    if (!edit)
        return {};
    // A normal box gives an empty text, not an invalid value, so "no password character" differs
    // from "not a text box".
    if (edit->echoMode() == QLineEdit::Normal)
        return QString();
    // The character is the one the widget's style draws in place of each hidden letter.
    return QString(
        QChar(edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit)));
}

QVariant ComboText(QWidget* widget) {
    auto* combo = qobject_cast<QComboBox*>(widget);
    return combo ? QVariant(combo->currentText()) : QVariant();
}

bool SetComboText(QWidget* widget, const QVariant& value) {
    auto* combo = qobject_cast<QComboBox*>(widget);
    if (!combo)
        return false;
    const QString text = value.toString();
    // An editable combo box takes any text. A fixed one needs an entry with exactly that text,
    // case included; otherwise its selection stays as it was and false is returned.
    if (combo->isEditable()) {
        combo->setEditText(text);
        return true;
    }
    const int entry = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (entry < 0)
        return false;
    combo->setCurrentIndex(entry);
    return true;
}

QVariant SliderValue(QWidget* widget) {
    auto* slider = qobject_cast<QAbstractSlider*>(widget);
    return slider ? QVariant(slider->value()) : QVariant();
}

// A value outside the range is refused rather than silently moved to its nearest end.
bool SetSliderValue(QWidget* widget, const QVariant& value) {
    auto* slider = qobject_cast<QAbstractSlider*>(widget);
    const std::optional<int> number = WholeNumber(value);
    // With a range of 0..100, a value of 150 is refused and the slider keeps its value.
    if (!slider || !number || *number < slider->minimum() || *number > slider->maximum())
        return false;
    slider->setValue(*number);
    return true;
}

struct Accessor {
    const char16_t* typeName;
    const char16_t* property;
    QVariant (*get)(QWidget*);
    bool (*set)(QWidget*, const QVariant&); // null: read only
};

// Type names must match exactly. A type may have one entry per property, and the first matching
// entry is used.
constexpr Accessor kAccessors[] = {
    {u"CheckBox", u"Value", CheckBoxValue, SetCheckBoxValue},
    {u"OptionButton", u"Value", OptionValue, SetOptionValue},
    {u"TextBox", u"Text", LineEditText, SetLineEditText},
    {u"TextBox", u"PasswordChar", PasswordChar, nullptr},
    {u"ComboBox", u"Text", ComboText, SetComboText},
    {u"HScrollBar", u"Value", SliderValue, SetSliderValue},
    {u"VScrollBar", u"Value", SliderValue, SetSliderValue},
    {u"Slider", u"Value", SliderValue, SetSliderValue},
};

// A null result lets the caller try the list-view column names and then the widget's Qt
// properties.
const Accessor* AccessorFor(const QString& type, const QString& property) {
    for (const Accessor& accessor : kAccessors) {
        if (type == QStringView(accessor.typeName) && SameName(property, accessor.property))
            return &accessor;
    }
    return nullptr;
}

// A plain QListView has no header, so it gets null here and its own case in the readers.
QHeaderView* ColumnHeader(QWidget* widget) {
    if (auto* tree = qobject_cast<QTreeView*>(widget))
        return tree->header();
    if (auto* table = qobject_cast<QTableView*>(widget))
        return table->horizontalHeader();
    return nullptr;
}

// The column number of "ColumnHeaders.Item(n).Width", or 0 for another name.
int ColumnOf(const QString& property) {
    // "columnheaders.item(2).width" gives 2. "Item(0)" also gives 0, so it is handled like a name
    // that is not a list-view name.
    static const QRegularExpression width(
        QStringLiteral(R"(^ColumnHeaders\.Item\((\d+)\)\.Width$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = width.match(property);
    // A run of digits too long for an int converts to 0.
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

bool IsColumnCount(const QString& property) {
    return SameName(property, u"ColumnHeaders.Count");
}

// Empty when the name is none of the list view's own; an invalid value when it cannot be read.
std::optional<QVariant> ListViewProperty(QWidget* widget, const QString& property) {
    const int column = ColumnOf(property);
    if (!IsColumnCount(property) && column == 0)
        return std::nullopt;
    if (QHeaderView* header = ColumnHeader(widget)) {
        // Columns count from 1 and header sections from 0: column 3 reads section 2, and 100
        // pixels read as 1500 twips.
        if (column == 0)
            return QVariant(header->count());
        return column <= header->count() ? QVariant(PixelsToTwips(header->sectionSize(column - 1)))
                                         : QVariant();
    }
    // A plain list shows one column, as wide as the list.
    if (auto* list = qobject_cast<QListView*>(widget))
        return column <= 1 ? QVariant(column == 0 ? 1 : PixelsToTwips(list->viewport()->width()))
                           : QVariant();
    // The name is a list-view name, but the widget shows no columns it can report.
    return QVariant();
}

std::optional<bool> SetListViewProperty(QWidget* widget, const QString& property,
                                        const QVariant& value) {
    const int column = ColumnOf(property);
    if (!IsColumnCount(property) && column == 0)
        return std::nullopt;
    QHeaderView* header = ColumnHeader(widget);
    const std::optional<int> twips = WholeNumber(value);
    // The count cannot be set, so column 0 returns false. A negative width is refused; 1500 twips
    // resize a section to 100 pixels.
    if (!header || column == 0 || column > header->count() || !twips || *twips < 0)
        return false;
    header->resizeSection(column - 1, TwipsToPixels(*twips));
    return true;
}

QMetaProperty MetaProperty(const QObject* object, const QString& name) {
    const QMetaObject* meta = object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        // Qt property names are Latin-1 texts. The first one that matches without regard to case
        // is used.
        if (SameName(name, QString::fromLatin1(meta->property(i).name())))
            return meta->property(i);
    }
    // A default QMetaProperty is neither readable nor writable, so the callers answer with an
    // invalid value or false.
    return {};
}

} // namespace

// Name, Property and SetProperty each test the widget for null first, and then answer with an
// empty text, an invalid value or false.
WidgetControl::WidgetControl(QWidget* widget, QString typeName, std::optional<int> index)
    : widget_(widget), typeName_(std::move(typeName)), index_(index) {}

QString WidgetControl::Name() const {
    return widget_ ? widget_->objectName() : QString();
}

// The table is searched first, then the list-view column names, then any Qt property of that name.
// A table entry that matches is final even when its reader returns an invalid value.
QVariant WidgetControl::Property(const QString& name) const {
    QWidget* widget = widget_.data();
    if (!widget)
        return {};
    if (const Accessor* accessor = AccessorFor(typeName_, name))
        return accessor->get(widget);
    if (typeName_ == u"ListView") {
        if (std::optional<QVariant> value = ListViewProperty(widget, name))
            return *value;
    }
    const QMetaProperty property = MetaProperty(widget, name);
    return property.isReadable() ? property.read(widget) : QVariant();
}

bool WidgetControl::SetProperty(const QString& name, const QVariant& value) {
    QWidget* widget = widget_.data();
    if (!widget)
        return false;
    if (const Accessor* accessor = AccessorFor(typeName_, name))
        return accessor->set && accessor->set(widget, value);
    if (typeName_ == u"ListView") {
        // Empty means the name is not a list-view name, so the Qt properties are tried next; false
        // from a known column name is final.
        if (const std::optional<bool> done = SetListViewProperty(widget, name, value))
            return *done;
    }
    const QMetaProperty property = MetaProperty(widget, name);
    // QMetaProperty::write converts the value to the property's type where Qt can, and returns
    // false where it cannot.
    return property.isWritable() && property.write(widget, value);
}

} // namespace orvo
