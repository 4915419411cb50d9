// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmarks of a full save and restore of a window shaped like the main window: six
// "Form Data" keys and 49 "Control Data" keys (one column width, 19 check boxes, 10 option
// buttons, 10 text boxes, 9 combo boxes). Every key is one read or one rewrite of the file.
// Not run by CTest, nor built with the rest; run by hand:
//   cmake --build build --target bench_settings && build/bin/bench_settings

#include "fakeform.h"

#include "settings/formstate.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace orvo;
using orvo::test::FakeForm;

namespace {

void AddMainWindowShape(FakeForm& form) {
    form.Add("ListView", "lvMp3")
        .With("ColumnHeaders.Count", 1)
        .With("ColumnHeaders.Item(1).Width", 5000);
    for (int i = 0; i < 19; ++i)
        form.Add("CheckBox", QStringLiteral("chk%1").arg(i)).With("Value", i % 2);
    for (int i = 0; i < 10; ++i)
        form.Add("OptionButton", QStringLiteral("opt%1").arg(i)).With("Value", i % 3 == 0);
    for (int i = 0; i < 10; ++i)
        form.Add("TextBox", QStringLiteral("txt%1").arg(i))
            .With("Text", QStringLiteral("some text %1").arg(i))
            .With("PasswordChar", QString());
    for (int i = 0; i < 9; ++i)
        form.Add("ComboBox", QStringLiteral("cmb%1").arg(i)).With("Text", "%a - %t");
}

} // namespace

class BenchSettings : public QObject {
    Q_OBJECT

private slots:
    void saveIntoNewFile() {
        FakeForm form(QStringLiteral("frmMain"));
        AddMainWindowShape(form);
        const QString path = dir_.filePath(QStringLiteral("new.ini"));
        QBENCHMARK {
            QFile::remove(path);
            SaveFormState(form, path, true);
        }
    }

    void saveOverExistingFile() {
        FakeForm form(QStringLiteral("frmMain"));
        AddMainWindowShape(form);
        const QString path = dir_.filePath(QStringLiteral("existing.ini"));
        SaveFormState(form, path, true);
        QBENCHMARK {
            SaveFormState(form, path, true);
        }
    }

    void load() {
        FakeForm form(QStringLiteral("frmMain"));
        AddMainWindowShape(form);
        const QString path = dir_.filePath(QStringLiteral("load.ini"));
        SaveFormState(form, path, true);
        QBENCHMARK {
            LoadFormState(form, path, false);
        }
    }

private:
    QTemporaryDir dir_;
};

QTEST_GUILESS_MAIN(BenchSettings)
#include "bench_settings.moc"
