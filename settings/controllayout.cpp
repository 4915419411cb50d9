// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/formstate.h"
#include "settings/statekeys.h"
#include "settings/valuetext.h"

#include <span>

namespace orvo {
namespace {

using namespace statekeys;

// One walk serves saving and loading; the direction is checked at each property, so both visit the
// same keys in the same order.
enum class Direction { Save, Load };

// One property and the key it is kept under; the restore converts by kind.
struct Transfer {
    // Held by reference, so a Transfer must not outlive the file name it was built on;
    // SaveControlLayout and LoadControlLayout build it on their own argument for the call's
    // length.
    const QString& fileName;
    Direction direction;

    // Loading sets the property only when the key reads as a 16-bit whole number, so an empty or
    // unreadable key leaves the control as it is.
    void Number(FormControl& control, const QString& property, const QString& key) const {
        if (direction == Direction::Save)
            return Save(control, property, key);
        if (const std::optional<int> value = ToWholeNumber16(Read(key)))
            control.SetProperty(property, *value);
    }

    // Only a text that ToBoolean accepts is applied; any other leaves the property unchanged.
    void Boolean(FormControl& control, const QString& property, const QString& key) const {
        if (direction == Direction::Save)
            return Save(control, property, key);
        if (const std::optional<bool> value = ToBoolean(Read(key)))
            control.SetProperty(property, *value);
    }

    // A property the control cannot give writes no key, so an older value under that key stays in
    // the file.
    void Save(FormControl& control, const QString& property, const QString& key) const {
        const QVariant value = control.Property(property);
        if (value.isValid())
            WriteKey(fileName, ControlData(), key, IniValueText(value));
    }

    QString Read(const QString& key) const { return ReadKey(fileName, ControlData(), key); }
};

// boolean picks Transfer::Boolean over Number for the part.
struct ItemPart {
    const char16_t* name;
    bool boolean;
};

// A control whose layout is a numbered collection: list view columns, cool bar bands.
struct Collection {
    const char16_t* typeName;
    const char16_t* property; // "ColumnHeaders"
    const char16_t* keyName;  // "ColumnHeader": the key is singular where the property is not
    std::span<const ItemPart> parts;
};

constexpr ItemPart kColumnParts[] = {{u"Width", false}};
constexpr ItemPart kBandParts[] = {
    {u"NewRow", true}, {u"Position", false}, {u"Height", false}, {u"Width", false}};
constexpr Collection kCollections[] = {
    {u"ListView", u"ColumnHeaders", u"ColumnHeader", kColumnParts},
    {u"CoolBar", u"Bands", u"Bands", kBandParts},
};

// Only the items the control has now count; keys of items it has lost stay unread.
void WalkCollection(FormControl& control, const QString& stem, const Collection& collection,
                    const Transfer& transfer) {
    const QString property = QString::fromUtf16(collection.property);
    bool ok = false;
    // A Count that cannot be read as a number ends the walk before the first item. Items count
    // from 1: with stem S, column 2's width is property ColumnHeaders.Item(2).Width under key
    // S.ColumnHeader.Item(2).Width.
    const int count = control.Property(property + QStringLiteral(".Count")).toInt(&ok);
    for (int n = 1; ok && n <= count; ++n) {
        const QString item = QStringLiteral(".Item(") + QString::number(n) + QStringLiteral(").");
        for (const ItemPart& part : collection.parts) {
            const QString name = item + QString::fromUtf16(part.name);
            const QString key = stem + u'.' + QString::fromUtf16(collection.keyName) + name;
            if (part.boolean)
                transfer.Boolean(control, property + name, key);
            else
                transfer.Number(control, property + name, key);
        }
    }
}

// A divider in a control array keeps its index too; the restore addresses its keys by the
// stored index and applies them to the divider being walked.
void WalkDivider(FormControl& control, const QString& formName, const Transfer& transfer) {
    QString stem = KeyStem(formName, control);
    if (const std::optional<int> index = control.Index()) {
        if (transfer.direction == Direction::Save) {
            // Saving writes the divider's index beside its geometry, for the restore to address
            // its keys by.
            WriteKey(transfer.fileName, ControlData(), stem + QStringLiteral(".Index"),
                     QString::number(*index));
        } else if (const std::optional<int> stored =
                       ToWholeNumber16(transfer.Read(stem + QStringLiteral(".Index")))) {
            // A stored index of 3 gives the plain stem followed by "(3)", whatever index the
            // divider has now.
            stem = PlainStem(formName, control) + u'(' + QString::number(*stored) + u')';
        }
    }
    // Lower-case "left" and "top" still reach the properties, whose names compare without regard
    // to case; the key suffixes keep capitals.
    static const std::pair<const char16_t*, const char16_t*> kParts[] = {
        {u"left", u".Left"}, {u"top", u".Top"}, {u"Height", u".Height"}, {u"Width", u".Width"}};
    for (const auto& [property, suffix] : kParts)
        transfer.Number(control, QString::fromUtf16(property), stem + QString::fromUtf16(suffix));
}

void WalkLayout(Form& form, const Transfer& transfer) {
    const QString formName = form.Name();
    const int count = form.ControlCount();
    for (int position = 0; position < count; ++position) {
        FormControl* control = form.Control(position);
        if (!control)
            continue;
        const QString type = control->TypeName();
        // A divider is handled by itself and never matched against the collections.
        if (type == u"SlidingDivider") {
            WalkDivider(*control, formName, transfer);
            continue;
        }
        // Every entry is compared, and the type names differ, so a control matches at most one
        // collection.
        for (const Collection& collection : kCollections) {
            if (type == QString::fromUtf16(collection.typeName))
                WalkCollection(*control, KeyStem(formName, *control), collection, transfer);
        }
    }
}

} // namespace

// Saving and loading share WalkLayout, so each key written here is read back by LoadControlLayout
// under the same name.
void SaveControlLayout(Form& form, const QString& fileName) {
    WalkLayout(form, Transfer{fileName, Direction::Save});
}

void LoadControlLayout(Form& form, const QString& fileName) {
    WalkLayout(form, Transfer{fileName, Direction::Load});
}

} // namespace orvo
