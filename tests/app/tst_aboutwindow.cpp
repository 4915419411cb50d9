// SPDX-License-Identifier: GPL-3.0-or-later
// The About window: version text, place, "On Top", the hover highlight of its links and its reset,
// the links it opens, and closing it.

#include "app/aboutwindow.h"
#include "standins.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

using namespace orvo;
using namespace orvo::test;

namespace {

// The hover and click tests build the window with these links; the click test expects the two
// e-mail entries to open with a mailto: prefix and the web entries to open unchanged.
const AboutLinks kLinks = {"https://web.example.org/fe", "fe@example.org",
                           "https://web.example.org/tool", "tool@example.org"};

// A label counts as lit only when all three marks hold together: pure blue text, an underlined
// font and a pointing-hand cursor.
bool Highlighted(const QLabel* label) {
    return label->palette().color(QPalette::WindowText) == QColor(0, 0, 255) &&
           label->font().underline() && label->cursor().shape() == Qt::PointingHandCursor;
}

// The plain state also asks that no cursor was ever set on the label (WA_SetCursor clear), so a
// label whose cursor was set back to an arrow explicitly does not count as plain.
bool Plain(const QLabel* label) {
    return label->palette().color(QPalette::WindowText) == QColor(Qt::black) &&
           !label->font().underline() && !label->testAttribute(Qt::WA_SetCursor);
}

// The centre of the window's outer frame against the centre of the whole screen.
bool Centred(const QWidget* window) {
    // Centres are compared rather than corners, so the test holds whatever size the frame adds; a
    // total offset of one pixel is let through for rounding, so an offset of (1, 0) passes and (1,
    // 1), with length 2, fails.
    const QPoint offset = window->frameGeometry().center() - window->screen()->geometry().center();
    return offset.manhattanLength() <= 1;
}

} // namespace

class TestAboutWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void versionTitleAndSize();
    void onTopFollowsTheMainWindow();
    void hoverHighlightsUntilTheBackground();
    void linksOpenTheirTargets_data();
    void linksOpenTheirTargets();
    void keysClose_data();
    void keysClose();
    void opensCentredEveryTime();
};

void TestAboutWindow::versionTitleAndSize() {
    AboutWindow about(false);
    QCOMPARE(about.versionLabel()->text(), QString("version 1.5"));
    QCOMPARE(about.objectName(), QString("frmAbout"));
    QCOMPARE(about.windowTitle(), QString("About"));
    // 2115 / 15 = 141 and 2730 / 15 = 182, at 15 twips a pixel.
    QCOMPARE(about.size(), QSize(141, 182)); // 2115 by 2730 twips
    // With equal minimum and maximum sizes, the user cannot resize the window.
    QCOMPARE(about.minimumSize(), about.maximumSize());
    QVERIFY(about.isModal());
    QCOMPARE(about.description(2)->text(), QString("Orvo frontend"));
    QCOMPARE(about.description(0)->text(), QString("by the Orvo frontend team"));
    QCOMPARE(about.description(4)->text(), QString("by the Orvo team"));
    QVERIFY(!about.description(0)->toolTip().isEmpty());
    QVERIFY(!about.description(4)->toolTip().isEmpty());
}

void TestAboutWindow::onTopFollowsTheMainWindow() {
    AboutWindow onTop(true);
    QVERIFY(onTop.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    AboutWindow ordinary(false);
    QVERIFY(!ordinary.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

void TestAboutWindow::hoverHighlightsUntilTheBackground() {
    AboutWindow about(false, nullptr, kLinks);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QLabel* mail = about.description(1);
    QLabel* web = about.description(0);
    QVERIFY(Plain(mail)); // black from the start
    QVERIFY(Plain(web));

    QTest::mouseMove(mail, QPoint(3, 3));
    QTRY_VERIFY(Highlighted(mail));
    QTest::mouseMove(web, QPoint(3, 3)); // straight onto another link: both stay lit
    QTRY_VERIFY(Highlighted(web));
    QVERIFY(Highlighted(mail));
    // Passing over the OK button, the product name and the version label must not reset the
    // highlight; only the bare background does that.
    QTest::mouseMove(about.okButton(), about.okButton()->rect().center());
    QTest::mouseMove(about.description(2), QPoint(3, 3));
    QTest::mouseMove(about.versionLabel(), QPoint(3, 3));
    // The wait gives any delayed reaction time to happen before the test checks that both links
    // are still lit.
    QTest::qWait(20);
    QVERIFY(Highlighted(mail));
    QVERIFY(Highlighted(web));

    QTest::mouseMove(&about, QPoint(about.width() - 3, 3)); // the background
    QTRY_VERIFY(Plain(mail));
    // Index 2 is left out because the product name carries no link; every other description must
    // be plain again.
    for (int index : {0, 1, 3, 4})
        QVERIFY2(Plain(about.description(index)), qPrintable(about.description(index)->text()));
}

void TestAboutWindow::linksOpenTheirTargets_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("target");
    QTest::newRow("front end web page") << 0 << "https://web.example.org/fe";
    QTest::newRow("front end e-mail") << 1 << "mailto:fe@example.org";
    // An empty target means clicking this entry opens nothing.
    QTest::newRow("product name") << 2 << "";
    QTest::newRow("tool e-mail") << 3 << "mailto:tool@example.org";
    QTest::newRow("tool web page") << 4 << "https://web.example.org/tool";
}

void TestAboutWindow::linksOpenTheirTargets() {
    QFETCH(int, index);
    QFETCH(QString, target);
    AboutWindow about(false, nullptr, kLinks);
    QStringList opened;
    about.setLinkOpener([&](const QUrl& url) { opened.append(url.toString()); });
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QTest::mouseClick(about.description(index), Qt::LeftButton, {}, QPoint(3, 3));
    // The second click, on the version label, must add nothing, so the list holds at most the one
    // expected target.
    QTest::mouseClick(about.versionLabel(), Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(opened, target.isEmpty() ? QStringList() : QStringList{target});
    QVERIFY(about.isVisible()); // the window stays open
}

void TestAboutWindow::keysClose_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Esc") << int(Qt::Key_Escape);
}

void TestAboutWindow::keysClose() {
    QFETCH(int, key);
    AboutWindow about(false);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    // Enter reaches OK only because OK is the default button.
    QVERIFY(about.okButton()->isDefault());
    QTest::keyClick(&about, Qt::Key(key));
    QVERIFY(!about.isVisible());
}

// Opened from the main window's "?" button, twice, with the first one moved away by the user.
void TestAboutWindow::opensCentredEveryTime() {
    StandInLauncher launcher;
    MainWindow window(launcher);
    // The main window is put off centre, so an About window that merely followed its parent's
    // place would not pass as centred.
    window.move(10, 10);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.control("Frame2")->show(); // directory mode, where the button can be reached

    QList<bool> centred;
    // The zero-delay timer is queued before the click and fires while the modal About window is
    // open, so this lambda finds the window, records whether it is centred, moves it and closes it
    // with OK.
    auto answer = [&] {
        auto* about = qobject_cast<AboutWindow*>(QApplication::activeModalWidget());
        QVERIFY(about);
        centred.append(Centred(about));
        // Moving it by (40, 30) means that a second opening which kept the last place, instead of
        // centring again, would record false.
        about->move(about->pos() + QPoint(40, 30));
        QTest::mouseClick(about->okButton(), Qt::LeftButton);
    };
    for (int opening = 0; opening < 2; ++opening) {
        QTimer::singleShot(0, this, answer);
        QTest::mouseClick(window.control<QPushButton>("cmdAbout"), Qt::LeftButton);
    }
    QCOMPARE(centred, QList<bool>({true, true}));
    // After both openings are closed, no modal window may be left open.
    QVERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(TestAboutWindow)
#include "tst_aboutwindow.moc"
