// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <utility>

namespace orvo {

// A snapshot of the main window's control values by control name: a check box as 0, 1 or 2, an
// option button as true or false, a text box or combo box as its text. A name that is missing
// reads as unchecked, not chosen and empty.
class ControlValues {
public:
    // What a reader asks of a control, which says the kind of control it takes the name for.
    enum class Read {
        Text,    // a text box or combo box
        Checked, // a check box
        Chosen,  // an option button
    };
    using ReadWatcher = std::function<void(const QString& name, Read read)>;

    ControlValues() = default;
    ControlValues(std::initializer_list<std::pair<QString, QVariant>> values) {
        for (const auto& [name, value] : values)
            values_.insert(name, value);
    }

    void set(const QString& name, const QVariant& value) { values_.insert(name, value); }
    QString text(const QString& name) const {
        seen(name, Read::Text);
        return values_.value(name).toString();
    }
    bool checked(const QString& name) const {
        seen(name, Read::Checked);
        return values_.value(name).toInt() == 1;
    }
    bool chosen(const QString& name) const {
        seen(name, Read::Chosen);
        return values_.value(name).toBool();
    }

    // Reports every later read, also of the copies made from here on. A missing name reads as
    // empty, so a mistyped one would go unnoticed; tests hold what the job code reads against the
    // window's control table.
    void watchReads(ReadWatcher watcher) { watcher_ = std::move(watcher); }

private:
    void seen(const QString& name, Read read) const {
        if (watcher_)
            watcher_(name, read);
    }

    QHash<QString, QVariant> values_;
    ReadWatcher watcher_;
};

} // namespace orvo
