// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/jobtext.h"
#include "jobs/osversion.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

using namespace orvo;

// Qt Test runs each private slot as a test case, and a slot ending in _data supplies the rows for
// the slot of the same name.
class TestJobs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writeTextFile();
    void probes_data();
    void probes();
};

// Checks that WriteTextFile ends each text with CR LF, appends when its third argument is true and
// replaces the file otherwise, and reports a failure through the optional error string.
void TestJobs::writeTextFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    // Even empty text writes the line ending, so the file then holds just the two bytes CR LF.
    QVERIFY(WriteTextFile("", path, false));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("\r\n"));
    file.close();

    QVERIFY(WriteTextFile("x", path, true));
    QVERIFY(WriteTextFile("\xe9t\xe9", path, true)); // Latin-1 é in the source, locale encoded
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Expected bytes after two appends: the earlier CR LF, then "x" with CR LF, then the
    // locale-encoded text with CR LF.
    QCOMPARE(file.readAll(), QByteArray("\r\nx\r\n") + QString("\xe9t\xe9").toLocal8Bit() + "\r\n");
    file.close();

    QVERIFY(WriteTextFile("replaced", path, false));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("replaced\r\n"));

    QString error;
    // The folder "missing" is never created, so the write must fail and fill the error.
    QVERIFY(!WriteTextFile("x", dir.filePath("missing/a.txt"), false, &error));
    QVERIFY(!error.isEmpty());
}

// Each row gives the platform, major and minor numbers, the one probe expected true (empty for
// none) and whether a pause line is expected.
void TestJobs::probes_data() {
    QTest::addColumn<int>("platform");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<QString>("trueProbe");
    QTest::addColumn<bool>("pause");
    QTest::newRow("95") << 1 << 4 << 0 << "95" << false;
    QTest::newRow("98") << 1 << 4 << 10 << "98" << false;
    QTest::newRow("Me") << 1 << 4 << 90 << "Me" << false;
    QTest::newRow("NT 4") << 2 << 4 << 0 << "NT4" << true;
    QTest::newRow("2000") << 2 << 5 << 0 << "2000" << true;
    QTest::newRow("XP") << 2 << 5 << 1 << "XP" << true;
    QTest::newRow("Server 2003") << 2 << 5 << 2 << "later" << true;
    QTest::newRow("10") << 2 << 10 << 0 << "later" << true;
    // Version 3.51 on platform 2 matches no probe and gets no pause line.
    QTest::newRow("NT 3.51") << 2 << 3 << 51 << "" << false;
}

void TestJobs::probes() {
    QFETCH(int, platform);
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(QString, trueProbe);
    QFETCH(bool, pause);
    // The leading true marks a query that succeeded; at 77 it is false, and then no pause line
    // comes out whatever the numbers are.
    const OsVersionInfo v{true, platform, major, minor, 0};
    const QMap<QString, bool> probes{{"95", IsWin95(v)},          {"98", IsWin98(v)},
                                     {"Me", IsWinMe(v)},          {"NT4", IsWinNT4(v)},
                                     {"2000", IsWin2000(v)},      {"XP", IsWinXP(v)},
                                     {"later", IsWinNTAfterXP(v)}};
    // Every probe is compared, so the expected one must be true and all others false.
    for (auto it = probes.begin(); it != probes.end(); ++it)
        QCOMPARE(it.value(), it.key() == trueProbe);
    QCOMPARE(QString(PauseLine(v)), pause ? QString("\r\npause") : QString());

    const OsVersionInfo failed{false, platform, major, minor, 0};
    QCOMPARE(QString(PauseLine(failed)), QString());
    QCOMPARE(QString(PauseLine()), QString()); // this system is no Windows
}

QTEST_GUILESS_MAIN(TestJobs)
#include "tst_jobs.moc"
