#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <utility>

namespace orvo {

// A snapshot of the main window's control values by control name: a check box as 0, 1 or 2, an
// option button as true or false, a text box or combo box as its text. A name that is missing
// reads as unchecked, not chosen and empty.
class ControlValues {
public:
    ControlValues() = default;
    ControlValues(std::initializer_list<std::pair<QString, QVariant>> values) {
        for (const auto& [name, value] : values)
            values_.insert(name, value);
    }

    void set(const QString& name, const QVariant& value) { values_.insert(name, value); }
    QString text(const QString& name) const { return values_.value(name).toString(); }
    bool checked(const QString& name) const { return values_.value(name).toInt() == 1; }
    bool chosen(const QString& name) const { return values_.value(name).toBool(); }

private:
    QHash<QString, QVariant> values_;
};

} // namespace orvo
