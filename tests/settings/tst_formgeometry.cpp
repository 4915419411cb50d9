// SPDX-License-Identifier: GPL-3.0-or-later
// The form geometry step on a test-double form: which keys are written in which window state,
// how stored keys are applied, and a window saved on a screen that is gone.

#include "fakeform.h"
#include "testfiles.h"

#include "settings/formstate.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace orvo;
using namespace orvo::test;

class TestFormGeometry : public QObject {
    Q_OBJECT

private slots:
    // Runs before each data row and removes the file, so every row starts with no settings file
    // unless it writes one.
    void init() {
        QVERIFY(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("Orvo frontend.ini"));
        QFile::remove(path_);
    }

    void loadGeometry_data() {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("maximized");
        // Equals the FakeForm default, so rows that restore nothing expect this rectangle
        // unchanged.
        const QRect design(1500, 1200, 9000, 7500);
        const QStringList all = {"frmTest.Left=30000",  "frmTest.Top=600",
                                 "frmTest.Height=8000", "frmTest.Width=7000",
                                 "frmTest.Tag=hello",   "frmTest.WindowState=2"};
        QTest::newRow("no keys") << QStringList() << design << "" << false;
        // The keys are applied by name, not by their order in the file: Height comes before Width
        // here, yet each one lands in its own field.
        QTest::newRow("every key") << all << QRect(30000, 600, 7000, 8000) << "hello" << true;
        // 40000 is past 32767 and is still taken as it stands.
        QTest::newRow("left edge past 16 bits")
            << QStringList{"frmTest.Left=40000", "frmTest.Tag=t", "frmTest.WindowState=2"}
            << QRect(40000, 1200, 9000, 7500) << "t" << true;
        // A Left value that is not a number stops the whole step: the Top, Tag and WindowState
        // after it are not applied.
        QTest::newRow("left edge no number stops the step")
            << QStringList{"frmTest.Left=abc", "frmTest.Top=600", "frmTest.Tag=t",
                           "frmTest.WindowState=2"}
            << design << "" << false;
        // Left was already applied before Top failed, so it remains; nothing after Top is applied.
        QTest::newRow("top edge no number keeps the left edge")
            << QStringList{"frmTest.Left=3000", "frmTest.Top=x", "frmTest.Height=8000",
                           "frmTest.WindowState=2"}
            << QRect(3000, 1200, 9000, 7500) << "" << false;
        // 3000000000 is past the largest 32-bit int, so Top is refused and the step stops there.
        QTest::newRow("past 32 bits stops the step")
            << QStringList{"frmTest.Left=3000", "frmTest.Top=3000000000", "frmTest.WindowState=2"}
            << QRect(3000, 1200, 9000, 7500) << "" << false;
        // Halves round to the even neighbour: 1600.5 gives 1600, and 1601.5 gives 1602.
        QTest::newRow("fraction rounds half to even")
            << QStringList{"frmTest.Left=1600.5", "frmTest.Top=1601.5"}
            << QRect(1600, 1602, 9000, 7500) << "" << false;
        QTest::newRow("empty values change nothing")
            << QStringList{"frmTest.Left=", "frmTest.Top=", "frmTest.Tag=", "frmTest.WindowState="}
            << design << "" << false;
        // A stored state of 0, not only 2, restores the window maximized.
        QTest::newRow("state 0 written by hand still maximizes")
            << QStringList{"frmTest.WindowState=0"} << design << "" << true;
    }

    void loadGeometry() {
        QFETCH(QStringList, stored);
        QFETCH(QRect, geometry);
        QFETCH(QString, tag);
        QFETCH(bool, maximized);
        WriteAll(path_, Lines(QStringList{"[Form Data]"} + stored));
        FakeForm form;
        LoadFormGeometry(form, path_);
        QCOMPARE(form.geometry, geometry);
        QCOMPARE(form.tag, tag);
        QCOMPARE(form.state == WindowState::Maximized, maximized);
    }

    void saveGeometryByState_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        const QStringList earlier = {"[Form Data]",          "frmTest.Left=1",  "frmTest.Top=2",
                                     "frmTest.Height=3",     "frmTest.Width=4", "frmTest.Tag=old",
                                     "frmTest.WindowState=2"};
        const QStringList values = {"[Control Data]", "frmTest.chk.Value=1"};
        QTest::newRow("normal, first save")
            << int(WindowState::Normal) << QStringList()
            << QStringList{"[Form Data]",         "frmTest.Left=1500",  "frmTest.Top=1200",
                           "frmTest.Height=7500", "frmTest.Width=9000", "frmTest.Tag=now",
                           "frmTest.WindowState="} +
                   values;
        // While maximized, the earlier geometry keys 1 to 4 are kept, and only Tag and the state
        // are rewritten.
        QTest::newRow("maximized keeps the normal geometry")
            << int(WindowState::Maximized) << earlier
            << QStringList{"[Form Data]",          "frmTest.Left=1",  "frmTest.Top=2",
                           "frmTest.Height=3",     "frmTest.Width=4", "frmTest.Tag=now",
                           "frmTest.WindowState=2"} +
                   values;
        // Minimized leaves the whole Form Data section as it was, but control values are still
        // saved after it.
        QTest::newRow("minimized writes no form data, still layout and values")
            << int(WindowState::Minimized) << earlier << earlier + values;
        QTest::newRow("normal after maximized clears the state")
            << int(WindowState::Normal) << earlier
            << QStringList{"[Form Data]",         "frmTest.Left=1500",  "frmTest.Top=1200",
                           "frmTest.Height=7500", "frmTest.Width=9000", "frmTest.Tag=now",
                           "frmTest.WindowState="} +
                   values;
    }

    void saveGeometryByState() {
        QFETCH(int, state);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        if (!before.isEmpty())
            WriteAll(path_, Lines(before));
        FakeForm form;
        form.state = WindowState(state);
        form.tag = QStringLiteral("now");
        form.Add("CheckBox", "chk").With("Value", 1);
        SaveFormState(form, path_, true);
        QCOMPARE(ReadAll(path_), Lines(after));
    }

    void windowOffEveryScreen_data() {
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QRect>("geometry");
        // 15 twips per pixel: 1920 x 15 = 28800 and 1080 x 15 = 16200.
        const QRect fullHd(0, 0, 28800, 16200); // 1920 x 1080 pixels
        const QStringList size = {"frmTest.Height=7500", "frmTest.Width=9000"};
        QTest::newRow("on a monitor that is gone: middle of the primary screen")
            << QList<QRect>{fullHd} << QStringList{"frmTest.Left=30000", "frmTest.Top=1500"} + size
            << QRect(9900, 4350, 9000, 7500);
        // A window that still overlaps a screen keeps its place, even with a negative top.
        QTest::newRow("partly visible stays")
            << QList<QRect>{fullHd} << QStringList{"frmTest.Left=25000", "frmTest.Top=-3000"} + size
            << QRect(25000, -3000, 9000, 7500);
        QTest::newRow("on a second monitor that is there stays")
            << QList<QRect>{fullHd, QRect(28800, 0, 28800, 16200)}
            << QStringList{"frmTest.Left=40000", "frmTest.Top=1500"} + size
            << QRect(40000, 1500, 9000, 7500);
        // The first screen in the list is taken as primary: 28800 + 9900 = 38700 and 1500 + 4350 =
        // 5850.
        QTest::newRow("primary screen away from the origin")
            << QList<QRect>{QRect(28800, 1500, 28800, 16200), QRect(0, 0, 100, 100)}
            << QStringList{"frmTest.Left=-20000", "frmTest.Top=1500"} + size
            << QRect(38700, 5850, 9000, 7500);
        // A window wider than the screen (40000 against 28800) cannot be centred, so it goes to
        // the screen's top-left corner.
        QTest::newRow("larger than the screen: its top-left corner")
            << QList<QRect>{fullHd}
            << QStringList{"frmTest.Left=-90000", "frmTest.Top=0", "frmTest.Height=20000",
                           "frmTest.Width=40000"}
            << QRect(0, 0, 40000, 20000);
        // With no stored position, the window is left where it is, even though it lies off the
        // only screen.
        QTest::newRow("nothing restored, nothing moved")
            << QList<QRect>{QRect(90000, 0, 100, 100)} << QStringList()
            << QRect(1500, 1200, 9000, 7500);
    }

    void windowOffEveryScreen() {
        QFETCH(QList<QRect>, screens);
        QFETCH(QStringList, stored);
        QFETCH(QRect, geometry);
        // Every row also stores WindowState=2, so the last log entry can show that the state is
        // applied after the move.
        WriteAll(path_, Lines((QStringList{"[Form Data]"} + stored) << "frmTest.WindowState=2"));
        FakeForm form;
        form.screens = screens;
        LoadFormGeometry(form, path_);
        QCOMPARE(form.geometry, geometry);
        QCOMPARE(form.log.last(), QStringLiteral("State=2")); // maximized after the move
    }

private:
    QTemporaryDir dir_;
    QString path_;
};

// Builds this test object for a runner outside this file, which defines no test main of its own.
std::unique_ptr<QObject> MakeFormGeometryTest() {
    return std::make_unique<TestFormGeometry>();
}

#include "tst_formgeometry.moc"
