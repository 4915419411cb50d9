// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/formstate.h"
#include "settings/statekeys.h"
#include "settings/valuetext.h"

namespace orvo {
namespace {

using namespace statekeys;

enum class Restore {
    Number,      // a 16-bit whole number, when the text is not empty
    TrueOrClear, // exactly "True" sets it; any other text clears it
    Text,        // the text, when it is not empty
};

struct ValueRule {
    const char16_t* typeName;
    const char16_t* property;
    Restore restore;
};

// Type names compare exactly, capitals included.
constexpr ValueRule kValueRules[] = {
    {u"CheckBox", u"Value", Restore::Number},
    {u"OptionButton", u"Value", Restore::TrueOrClear},
    {u"HScrollBar", u"Value", Restore::Number},
    {u"VScrollBar", u"Value", Restore::Number},
    {u"Slider", u"Value", Restore::Number},
    {u"FolderTreeview", u"SelectedFolder", Restore::Text},
    {u"DriveListBox", u"Drive", Restore::Text},
    {u"DirListBox", u"Path", Restore::Text},
    {u"FileListBox", u"Path", Restore::Text},
    {u"TextBox", u"Text", Restore::Text},
    {u"ComboBox", u"Text", Restore::Text},
};

const ValueRule* RuleFor(const QString& type) {
    for (const ValueRule& rule : kValueRules) {
        if (type == QString::fromUtf16(rule.typeName))
            return &rule;
    }
    return nullptr;
}

const QString kTreeType = QStringLiteral("CcXploreTreeView");
const QString kListType = QStringLiteral("CcXploreListView");
const QString kAnyFile = QStringLiteral("*.*");

// A text box shown with a password character never keeps its text, nor any text box when texts
// are not to be kept. A password character that cannot be read counts as one.
QString SavedValue(const FormControl& control, bool saveTexts) {
    if (control.TypeName() == u"TextBox") {
        const QVariant password = control.Property(QStringLiteral("PasswordChar"));
        if (!saveTexts || !password.isValid() || !password.toString().isEmpty())
            return {};
    }
    const QVariant value = ControlValue(control);
    return value.isValid() ? IniValueText(value) : QString();
}

// The explorer controls' keys always use the plain stem, also inside a control array.
void SaveFolderKey(const FormControl& control, const QString& stem, const QString& property,
                   const QString& fileName) {
    const QVariant value = control.Property(property);
    if (value.isValid())
        WriteKey(fileName, ControlData(), stem + u'.' + property, IniValueText(value));
}

// The pattern is kept whatever it is; an empty one becomes "*.*" first.
void SavePattern(FormControl& control, const QString& stem, const QString& fileName) {
    const QVariant pattern = control.Property(QStringLiteral("Pattern"));
    if (!pattern.isValid())
        return;
    QString text = pattern.toString();
    if (text.isEmpty() && control.SetProperty(QStringLiteral("Pattern"), kAnyFile))
        text = kAnyFile;
    WriteKey(fileName, ControlData(), stem + QStringLiteral(".Pattern"), text);
}

void SaveControl(FormControl& control, const QString& formName, const QString& fileName,
                 bool saveTexts) {
    const QString type = control.TypeName();
    if (type == kTreeType || type == kListType) {
        const QString stem = PlainStem(formName, control);
        SaveFolderKey(control, stem, QStringLiteral("CurrentFolder"), fileName);
        if (type == kTreeType)
            SaveFolderKey(control, stem, QStringLiteral("RootFolder"), fileName);
        else
            SavePattern(control, stem, fileName);
        return;
    }
    if (!RuleFor(type))
        return;
    const QString value = SavedValue(control, saveTexts);
    // Texts are written also when empty, so an earlier text (or a password) is wiped.
    if (type == u"TextBox" || type == u"ComboBox" || !value.isEmpty())
        WriteKey(fileName, ControlData(), KeyStem(formName, control) + QStringLiteral(".Value"),
                 value);
}

// Both folders are applied also when empty; an empty pattern falls back to "*.*".
void LoadExplorer(FormControl& control, const QString& formName, const QString& fileName) {
    const QString stem = PlainStem(formName, control);
    control.SetProperty(QStringLiteral("CurrentFolder"),
                        ReadKey(fileName, ControlData(), stem + QStringLiteral(".CurrentFolder")));
    if (control.TypeName() != kListType)
        return;
    control.SetProperty(QStringLiteral("Pattern"),
                        ReadKey(fileName, ControlData(), stem + QStringLiteral(".Pattern")));
    const QVariant pattern = control.Property(QStringLiteral("Pattern"));
    if (pattern.isValid() && pattern.toString().isEmpty())
        control.SetProperty(QStringLiteral("Pattern"), kAnyFile);
}

void LoadControl(FormControl& control, const QString& formName, const QString& fileName) {
    const QString type = control.TypeName();
    if (type == kTreeType || type == kListType)
        return LoadExplorer(control, formName, fileName);
    const ValueRule* rule = RuleFor(type);
    if (!rule)
        return;
    const QString property = QString::fromUtf16(rule->property);
    const QString text =
        ReadKey(fileName, ControlData(), KeyStem(formName, control) + QStringLiteral(".Value"));
    switch (rule->restore) {
    case Restore::Number:
        if (const std::optional<int> number = ToWholeNumber16(text))
            control.SetProperty(property, *number);
        break;
    case Restore::TrueOrClear:
        control.SetProperty(property, text == u"True");
        break;
    case Restore::Text:
        if (!text.isEmpty())
            control.SetProperty(property, text);
        break;
    }
}

} // namespace

QVariant ControlValue(const FormControl& control) {
    const ValueRule* rule = RuleFor(control.TypeName());
    return rule ? control.Property(QString::fromUtf16(rule->property)) : QVariant();
}

bool SetControlValue(FormControl& control, const QVariant& value) {
    const ValueRule* rule = RuleFor(control.TypeName());
    return rule && control.SetProperty(QString::fromUtf16(rule->property), value);
}

void SaveControlValues(Form& form, const QString& fileName, bool saveTexts) {
    const QString formName = form.Name();
    const int count = form.ControlCount();
    for (int position = 0; position < count; ++position) {
        if (FormControl* control = form.Control(position))
            SaveControl(*control, formName, fileName, saveTexts);
    }
}

void LoadControlValues(Form& form, const QString& fileName) {
    const QString formName = form.Name();
    const int count = form.ControlCount();
    for (int position = 0; position < count; ++position) {
        if (FormControl* control = form.Control(position))
            LoadControl(*control, formName, fileName);
    }
}

} // namespace orvo
