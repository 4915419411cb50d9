// SPDX-License-Identifier: GPL-3.0-or-later
// The INI reader and writer, the value texts and the place of the settings file.

#include "testfiles.h"

#include "settings/inifile.h"
#include "settings/settingslocation.h"
#include "settings/valuetext.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace orvo;
using namespace orvo::test;

namespace {

// In write_data, as before this marker means no file is created first. As after, it means the file
// must not exist once Write returns.
const QByteArray kNoFile = QByteArrayLiteral("<no file>");

// The user and group id the child process switches to when this process runs as root.
constexpr uid_t kNobody = 65534;

// SettingsFolder() as an ordinary user would find it. Root may write into every folder, so as
// root (which CI runs the tests as) it is asked for in a child process that has become the user
// 65534; otherwise this process is such a user already.
QString SettingsFolderOfAnOrdinaryUser() {
    // Without root, this process already lacks root's rights, so the folder is asked for directly.
    // Otherwise a pipe is made and a child is forked. The child drops to kNobody and writes its
    // answer, the parent reads it, and a non-zero exit gives a marker text that no real folder
    // comparison matches.
    if (::geteuid() != 0)
        return SettingsFolder();
    int channel[2];
    if (::pipe(channel) != 0)
        return QStringLiteral("<no pipe>");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        // Supplementary groups and the group id can only be changed while still root, so they must
        // come before setuid. A failure ends the child with code 2.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(2);
        const QByteArray folder = SettingsFolder().toUtf8();
        // A short or failed write counts as failure, with exit code 3, so the parent never takes
        // half a path as the answer.
        const bool sent = ::write(channel[1], folder.constData(), size_t(folder.size())) ==
                          ssize_t(folder.size());
        ::_exit(sent ? 0 : 3);
    }
    ::close(channel[1]);
    QByteArray folder;
    char buffer[256];
    // The parent closed its write end, so read returns 0 once the child exits and closes its own.
    // The loop gathers pieces of up to 256 bytes until then.
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        folder.append(buffer, got);
    ::close(channel[0]);
    int status = 0;
    // A failed fork, a child that did not exit normally or any non-zero exit code returns the
    // marker. A partly read folder is then never used.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return QStringLiteral("<the run as user 65534 failed>");
    return QString::fromUtf8(folder);
}

} // namespace

class TestIniFile : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs init before each test function. The file is removed so every case starts from
    // its own before content, or from no file.
    void init() {
        QVERIFY(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("test.ini"));
        QFile::remove(path_);
    }

    // Each row gives the file's bytes before, the section, key and value to write, whether Write
    // must return true, and the exact bytes after.
    void write_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QByteArray>("after");

        // A new file gets a section line and a key line, both ending in "\r\n".
        QTest::newRow("first write creates the file")
            << kNoFile << "Form Data"
            << "frm.Left"
            << "1500" << true << QByteArray("[Form Data]\r\nfrm.Left=1500\r\n");
        QTest::newRow("replaces the value in its line")
            << QByteArray("[A]\r\nk=1\r\nm=2\r\n") << "A"
            << "k"
            << "9" << true << QByteArray("[A]\r\nk=9\r\nm=2\r\n");
        // The section and key match regardless of case, and blanks around the key are skipped. The
        // rewritten line keeps the stored spelling "FRM.LEFT" but loses those blanks.
        QTest::newRow("section and key match in any case, stored spelling stays")
            << QByteArray("[form data]\r\n  FRM.LEFT = 1\r\n") << "Form Data"
            << "frm.Left"
            << "2" << true << QByteArray("[form data]\r\nFRM.LEFT=2\r\n");
        // A new key goes after the last key line of its section, before the blank line that
        // precedes [B].
        QTest::newRow("new key after the last line of its section")
            << QByteArray("[A]\r\nk=1\r\n\r\n[B]\r\nz=0\r\n") << "A"
            << "n"
            << "2" << true << QByteArray("[A]\r\nk=1\r\nn=2\r\n\r\n[B]\r\nz=0\r\n");
        QTest::newRow("new section at the end of the file")
            << QByteArray("[A]\r\nk=1\r\n") << "B"
            << "n"
            << "2" << true << QByteArray("[A]\r\nk=1\r\n[B]\r\nn=2\r\n");
        QTest::newRow("unterminated last line gets its line end")
            << QByteArray("[A]\r\nk=1") << "A"
            << "n"
            << "2" << true << QByteArray("[A]\r\nk=1\r\nn=2\r\n");
        // Lines end in "\n" here, yet the added line ends in "\r\n". "[B] \t" still counts as a
        // section line despite its trailing blanks.
        QTest::newRow("lines it did not write stay byte for byte")
            << QByteArray("; note\n[A]\n  k = 1 \nodd line\n\n[B] \t\nq=\"x\"\n") << "A"
            << "m"
            << "2" << true
            << QByteArray("; note\n[A]\n  k = 1 \nodd line\nm=2\r\n\n[B] \t\nq=\"x\"\n");
        // A replaced line keeps its own "\n" line end, unlike an added line.
        QTest::newRow("a replaced line keeps its line end")
            << QByteArray("[A]\nk=1\nm=2\n") << "A"
            << "k"
            << "3" << true << QByteArray("[A]\nk=3\nm=2\n");
        // "a" matches "[A]" regardless of case, so the first like-named section gets the write and
        // the second "[a]" keeps k=2.
        QTest::newRow("only the first of two like-named sections")
            << QByteArray("[A]\r\nk=1\r\n[a]\r\nk=2\r\n") << "a"
            << "K"
            << "3" << true << QByteArray("[A]\r\nk=3\r\n[a]\r\nk=2\r\n");
        QTest::newRow("empty value") << QByteArray("[A]\r\nk=1\r\n") << "A"
                                     << "k"
                                     << "" << true << QByteArray("[A]\r\nk=\r\n");
        QTest::newRow("8-bit text of the locale")
            << kNoFile << "A"
            << "k" << QString::fromUtf8("Bj\xc3\xb6rk") << true
            << QByteArray("[A]\r\nk=Bj\xc3\xb6rk\r\n");
        // Only the text before the first line break is stored. The rest never becomes lines of its
        // own, so no [B] section appears.
        QTest::newRow("a value is cut at its first line break")
            << QByteArray("[A]\r\nk=1\r\n") << "A"
            << "k"
            << "x\r\n[B]\r\nevil=1" << true << QByteArray("[A]\r\nk=x\r\n");
        // Keys holding =, reading as a section, or with blanks at either end are refused. Write
        // returns false and the file stays byte for byte.
        QTest::newRow("a key holding = is refused") << QByteArray("[A]\r\nk=1\r\n") << "A"
                                                    << "k=1"
                                                    << "v" << false << QByteArray("[A]\r\nk=1\r\n");
        QTest::newRow("a key that would read as a section is refused")
            << QByteArray("[A]\r\n") << "A"
            << "[B]"
            << "v" << false << QByteArray("[A]\r\n");
        QTest::newRow("a key with a blank before it is refused")
            << QByteArray("[A]\r\nk=1\r\n") << "A"
            << " k"
            << "v" << false << QByteArray("[A]\r\nk=1\r\n");
        QTest::newRow("a key with a blank after it is refused")
            << QByteArray("[A]\r\n") << "A"
            << "k\t"
            << "v" << false << QByteArray("[A]\r\n");
        // A line from Windows keeps its code page where the value fits it; an unchanged value
        // keeps its bytes. Other lines stay as they are, whatever their encoding.
        QTest::newRow("a Windows-1252 line keeps its bytes")
            << QByteArray("[A]\r\nk=Beyonc\xe9\r\nn=\x80\r\n") << "A"
            << "k" << QString::fromUtf8("Beyonc\xc3\xa9") << true
            << QByteArray("[A]\r\nk=Beyonc\xe9\r\nn=\x80\r\n");
        // A changed value in a line of that code page is written in the code page when every
        // character fits. One character outside it, as in the next row, makes the whole value go
        // out in the locale's encoding.
        QTest::newRow("a new value in a Windows-1252 line")
            << QByteArray("[A]\r\nk=Beyonc\xe9\r\n") << "A"
            << "k" << QString::fromUtf8("Caf\xc3\xa9 \xe2\x82\xac") << true
            << QByteArray("[A]\r\nk=Caf\xe9 \x80\r\n");
        QTest::newRow("a value the code page cannot hold is written in the locale's encoding")
            << QByteArray("[A]\r\nk=Beyonc\xe9\r\n") << "A"
            << "k" << QString::fromUtf8("Caf\xc3\xa9 \xe6\x97\xa5") << true
            << QByteArray("[A]\r\nk=Caf\xc3\xa9 \xe6\x97\xa5\r\n");
        // A new key is written in the locale's encoding, not in the code page of the lines beside
        // it.
        QTest::newRow("a new key beside Windows-1252 lines")
            << QByteArray("[A]\r\nk=Beyonc\xe9\r\n") << "A"
            << "n" << QString::fromUtf8("Caf\xc3\xa9") << true
            << QByteArray("[A]\r\nk=Beyonc\xe9\r\nn=Caf\xc3\xa9\r\n");
        // A section holding a line break is refused before any file is made.
        QTest::newRow("a section holding a line break is refused") << kNoFile << "A]\r\n[B"
                                                                   << "k"
                                                                   << "v" << false << kNoFile;
    }

    void write() {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, written);
        QFETCH(QByteArray, after);
        if (before != kNoFile)
            WriteAll(path_, before);
        // IniFile opens nothing until Write. A fresh object per call reads the file as it is on
        // disk.
        QCOMPARE(IniFile(path_).Write(section, key, value), written);
        QCOMPARE(QFile::exists(path_) ? ReadAll(path_) : kNoFile, after);
    }

    // In the rows below, a missing key or section, a key under another section, an empty value and
    // a key line without = all read as an empty string. A caller cannot tell missing from empty.
    void read_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");

        const QByteArray file("[A]\r\nk=v\r\n");
        QTest::newRow("plain") << file << "A"
                               << "k"
                               << "v";
        QTest::newRow("any case") << file << "a"
                                  << "K"
                                  << "v";
        QTest::newRow("missing key") << file << "A"
                                     << "x"
                                     << "";
        QTest::newRow("missing section") << file << "B"
                                         << "k"
                                         << "";
        QTest::newRow("key of another section") << QByteArray("[A]\r\n[B]\r\nk=v\r\n") << "A"
                                                << "k"
                                                << "";
        QTest::newRow("empty value") << QByteArray("[A]\r\nk=\r\n") << "A"
                                     << "k"
                                     << "";
        QTest::newRow("key without =") << QByteArray("[A]\r\nk\r\n") << "A"
                                       << "k"
                                       << "";
        // Blanks and tabs are trimmed from both the key and the value, keeping the blank inside "a
        // b".
        QTest::newRow("blanks around key and value") << QByteArray("[A]\n \tk =   a b \t\n") << "A"
                                                     << "k"
                                                     << "a b";
        // The outer blanks go first, then one pair of matching quotes, keeping the blanks within.
        // Unlike or lone quotes are kept as text.
        QTest::newRow("double quotes") << QByteArray("[A]\nk= \" a \" \n") << "A"
                                       << "k"
                                       << " a ";
        QTest::newRow("single quotes") << QByteArray("[A]\nk='a'\n") << "A"
                                       << "k"
                                       << "a";
        QTest::newRow("one pair of quotes only") << QByteArray("[A]\nk=\"\"a\"\"\n") << "A"
                                                 << "k"
                                                 << "\"a\"";
        QTest::newRow("unlike quotes stay") << QByteArray("[A]\nk=\"a'\n") << "A"
                                            << "k"
                                            << "\"a'";
        QTest::newRow("a lone quote stays") << QByteArray("[A]\nk=\"\n") << "A"
                                            << "k"
                                            << "\"";
        QTest::newRow("= inside the value") << QByteArray("[A]\nk=a=b\n") << "A"
                                            << "k"
                                            << "a=b";
        // Of two keys that match regardless of case, the first one in the section wins.
        QTest::newRow("first of two like keys") << QByteArray("[A]\nk=1\nK=2\n") << "A"
                                                << "k"
                                                << "1";
        // Values are cut to 254 characters. The last row shows the cut counts characters after
        // decoding, not bytes.
        QTest::newRow("300 characters come back as 254")
            << QByteArray("[A]\nk=" + QByteArray(300, 'x') + "\n") << "A"
            << "k" << QString(254, u'x');
        QTest::newRow("a Windows-1252 value")
            << QByteArray("[A]\r\nk=Beyonc\xe9 \x96 \x93x\x94\r\n") << "A"
            << "k" << QString::fromUtf8("Beyonc\xc3\xa9 \xe2\x80\x93 \xe2\x80\x9cx\xe2\x80\x9d");
        QTest::newRow("a Windows-1252 key")
            << QByteArray("[A]\r\nK\xe9y=v\r\n") << "A" << QString::fromUtf8("K\xc3\xa9y") << "v";
        QTest::newRow("the limit counts characters, not bytes")
            << QByteArray("[A]\nk=" + QByteArray("\xc3\xa9").repeated(300) + "\n") << "A"
            << "k" << QString(254, QChar(0xe9));
    }

    void read() {
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        WriteAll(path_, content);
        // The argument order is section, key, file, whereas IniFile takes the file first.
        QCOMPARE(ReadIniValue(section, key, path_), value);
    }

    void readMissingFile() {
        // Reading a missing file gives an empty string and does not create the file.
        QCOMPARE(ReadIniValue(QStringLiteral("A"), QStringLiteral("k"), path_), QString());
        QVERIFY(!QFile::exists(path_));
    }

    void writeThenReadRoundTrip() {
        // WriteIniValue turns the value into text before writing, true as "True" and 42 as "42".
        // ReadIniBool then finds the key regardless of the case of section and key.
        QVERIFY(WriteIniValue(QStringLiteral("A"), QStringLiteral("flag"), true, path_));
        QVERIFY(WriteIniValue(QStringLiteral("A"), QStringLiteral("n"), 42, path_));
        QCOMPARE(ReadAll(path_), QByteArray("[A]\r\nflag=True\r\nn=42\r\n"));
        QVERIFY(ReadIniBool(QStringLiteral("a"), QStringLiteral("FLAG"), path_));
    }

    // An empty file name stands for the settings file, for ReadIniBool too.
    void emptyFileNameMeansSettingsFile() {
        // The executable folder is reset before the checks, so a failing check cannot leave it set
        // for later tests.
        SetExecutableFolder(dir_.path());
        const bool written = WriteIniValue(QStringLiteral("A"), QStringLiteral("k"), 1, QString());
        const QString value = ReadIniValue(QStringLiteral("A"), QStringLiteral("k"), QString());
        const bool flag = ReadIniBool(QStringLiteral("A"), QStringLiteral("k"), QString());
        SetExecutableFolder({});
        QVERIFY(written);
        QCOMPARE(ReadAll(dir_.filePath(QStringLiteral("Orvo frontend.ini"))),
                 QByteArray("[A]\r\nk=1\r\n"));
        QCOMPARE(value, QStringLiteral("1"));
        QVERIFY(flag);
    }

    // Only "1" or "true" in any case read as true. "yes", "-1", "2", an empty value and a missing
    // key give false, which is stricter than ToBoolean, where -1 is true.
    void readIniBool_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("value");
        QTest::newRow("1") << QByteArray("k=1") << true;
        QTest::newRow("true") << QByteArray("k=true") << true;
        QTest::newRow("TrUe") << QByteArray("k=TrUe") << true;
        QTest::newRow("yes") << QByteArray("k=yes") << false;
        QTest::newRow("-1") << QByteArray("k=-1") << false;
        QTest::newRow("2") << QByteArray("k=2") << false;
        QTest::newRow("empty") << QByteArray("k=") << false;
        QTest::newRow("missing") << QByteArray("other=1") << false;
    }

    void readIniBool() {
        QFETCH(QByteArray, line);
        QFETCH(bool, value);
        WriteAll(path_, "[A]\r\n" + line + "\r\n");
        QCOMPARE(ReadIniBool(QStringLiteral("A"), QStringLiteral("k"), path_), value);
    }

    // The file is replaced by a new one; a settings file kept private must stay private.
    void writeKeepsPermissions() {
        WriteAll(path_, "[A]\r\nk=1\r\n");
        // Only the owner may read and write before the Write. Afterwards no group or other bit may
        // appear.
        const auto privateFile = QFile::ReadOwner | QFile::WriteOwner;
        QVERIFY(QFile::setPermissions(path_, privateFile));
        QVERIFY(
            IniFile(path_).Write(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2")));
        const auto others =
            QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
        QCOMPARE(QFile::permissions(path_) & others, QFile::Permissions());
    }

    // A settings file kept elsewhere through a link stays linked; nothing is left beside it.
    void writeFollowsLinkAndLeavesNothingBeside() {
        // The test uses its own folder so the listing below sees only the two files it makes.
        QTemporaryDir dir;
        const QString real = dir.filePath(QStringLiteral("real.ini"));
        const QString link = dir.filePath(QStringLiteral("link.ini"));
        WriteAll(real, "[A]\r\nk=1\r\n");
        QVERIFY(QFile::link(real, link));
        QVERIFY(IniFile(link).Write(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2")));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(ReadAll(real), QByteArray("[A]\r\nk=2\r\n"));
        // The listing must hold exactly these two names, so any file left beside them by the write
        // fails the test.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System),
                 QStringList({"link.ini", "real.ini"}));
    }

    void writeIntoMissingFolderFails() {
        // The folder "missing" is never made. Write must return false and leave no file behind.
        const QString path = dir_.filePath(QStringLiteral("missing/test.ini"));
        QVERIFY(
            !IniFile(path).Write(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("v")));
        QVERIFY(!QFile::exists(path));
    }

    // In these rows, halves round to even, a leading point and an exponent are accepted, and
    // hexadecimal, group separators, trailing letters, words and infinity give nothing. For
    // example, 13.5 gives 14 but 12.5 gives 12.
    void wholeNumbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("as16"); // invalid: refused
        QTest::addColumn<QVariant>("as32");
        const QVariant no;
        QTest::newRow("whole") << "12" << QVariant(12) << QVariant(12);
        QTest::newRow("sign") << "+7" << QVariant(7) << QVariant(7);
        QTest::newRow("half to even down") << "12.5" << QVariant(12) << QVariant(12);
        QTest::newRow("half to even up") << "13.5" << QVariant(14) << QVariant(14);
        QTest::newRow("negative half") << "-2.5" << QVariant(-2) << QVariant(-2);
        QTest::newRow("below half") << "2.4999" << QVariant(2) << QVariant(2);
        QTest::newRow("leading point") << ".5" << QVariant(0) << QVariant(0);
        QTest::newRow("exponent") << "1e3" << QVariant(1000) << QVariant(1000);
        QTest::newRow("16-bit top") << "32767" << QVariant(32767) << QVariant(32767);
        QTest::newRow("16-bit bottom") << "-32768" << QVariant(-32768) << QVariant(-32768);
        QTest::newRow("past 16 bits") << "32768" << no << QVariant(32768);
        // 32767.5 rounds to 32768, just past the 16-bit top, so only the 32-bit form takes it.
        // -32768.5 rounds to the even -32768 and stays inside both.
        QTest::newRow("rounds past 16 bits") << "32767.5" << no << QVariant(32768);
        QTest::newRow("rounds to bottom") << "-32768.5" << QVariant(-32768) << QVariant(-32768);
        QTest::newRow("40000") << "40000" << no << QVariant(40000);
        // 2147483648 is one past the largest 32-bit int, so both forms refuse it.
        QTest::newRow("past 32 bits") << "2147483648" << no << no;
        QTest::newRow("empty") << "" << no << no;
        QTest::newRow("word") << "abc" << no << no;
        QTest::newRow("trailing letters") << "12abc" << no << no;
        QTest::newRow("hexadecimal") << "0x10" << no << no;
        QTest::newRow("group separator") << "1,000" << no << no;
        QTest::newRow("infinity") << "inf" << no << no;
    }

    void wholeNumbers() {
        QFETCH(QString, text);
        QFETCH(QVariant, as16);
        QFETCH(QVariant, as32);
        const std::optional<int> n16 = ToWholeNumber16(text);
        const std::optional<int> n32 = ToWholeNumber32(text);
        // An empty optional maps to an invalid QVariant, which matches the rows' "no" column.
        QCOMPARE(n16 ? QVariant(*n16) : QVariant(), as16);
        QCOMPARE(n32 ? QVariant(*n32) : QVariant(), as32);
    }

    // Numbers count as booleans: 1 and -1 give true, 0 and 0.0 give false. A word other than true
    // or false, and the empty text, give nothing.
    void booleans_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("True") << "True" << QVariant(true);
        QTest::newRow("false") << "false" << QVariant(false);
        QTest::newRow("1") << "1" << QVariant(true);
        QTest::newRow("-1") << "-1" << QVariant(true);
        QTest::newRow("0") << "0" << QVariant(false);
        QTest::newRow("0.0") << "0.0" << QVariant(false);
        QTest::newRow("word") << "maybe" << QVariant();
        QTest::newRow("empty") << "" << QVariant();
    }

    void booleans() {
        QFETCH(QString, text);
        QFETCH(QVariant, value);
        const std::optional<bool> b = ToBoolean(text);
        QCOMPARE(b ? QVariant(*b) : QVariant(), value);
    }

    // Booleans are written as "True" and "False", and a whole double without a point. A float 0.1
    // prints as "0.1" rather than its longer double expansion.
    void valueTexts_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("true") << QVariant(true) << "True";
        QTest::newRow("false") << QVariant(false) << "False";
        QTest::newRow("int") << QVariant(-7) << "-7";
        QTest::newRow("whole double") << QVariant(1234.0) << "1234";
        QTest::newRow("fraction") << QVariant(1234.5) << "1234.5";
        QTest::newRow("single precision") << QVariant(0.1f) << "0.1";
        QTest::newRow("large whole") << QVariant(123456789.0) << "123456789";
        QTest::newRow("text") << QVariant(QStringLiteral(" a ")) << " a ";
    }

    void valueTexts() {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(IniValueText(value), text);
    }

    void settingsFileBesideExecutable() {
        // dir_ exists and is writable and holds no shipped data folder, so the settings stay
        // beside the executable.
        SetExecutableFolder(dir_.path());
        QCOMPARE(SettingsFolder(), dir_.path());
        QCOMPARE(SettingsFilePath(), dir_.path() + QStringLiteral("/Orvo frontend.ini"));
        SetExecutableFolder({});
    }

    // The separator is always added, so a folder that ends in one, as the root folder does,
    // gives two in a row. The root folder itself serves only where it is writable (as root,
    // which CI runs as); elsewhere the user folder is used.
    void rootFolderGetsSecondSeparator() {
        // The trailing "/" on dir_ shows that the separator is added whatever the folder ends in.
        SetExecutableFolder(dir_.path() + QStringLiteral("/"));
        const QString path = SettingsFilePath();
        SetExecutableFolder(QStringLiteral("/"));
        const QString rootPath = SettingsFilePath();
        SetExecutableFolder({});
        QCOMPARE(path, dir_.path() + QStringLiteral("//Orvo frontend.ini"));
        if (QFileInfo(QStringLiteral("/")).isWritable())
            QCOMPARE(rootPath, QStringLiteral("//Orvo frontend.ini"));
        else
            QVERIFY(!rootPath.startsWith(QStringLiteral("//")));
    }

    void unwritableFolderFallsBackToUserFolder() {
        const QString config = dir_.filePath(QStringLiteral("config"));
        // XDG_CONFIG_HOME moves the user's config location into dir_, so the fallback folder can
        // be predicted and checked.
        qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
        // A folder that does not exist cannot be written, so the user folder is chosen. The checks
        // below show that it is created and can be written.
        SetExecutableFolder(dir_.filePath(QStringLiteral("not-there")));
        const QString folder = SettingsFolder();
        const QString path = SettingsFilePath();
        SetExecutableFolder({});
        QCOMPARE(folder, config + QStringLiteral("/Orvo frontend"));
        QCOMPARE(path, folder + QStringLiteral("/Orvo frontend.ini"));
        QVERIFY(QFileInfo(folder).isDir());
        QVERIFY(WriteIniValue(QStringLiteral("A"), QStringLiteral("k"), 1, path));
    }

    // An installed copy whose folder the user cannot write: the user folder is used, unless a
    // settings file already stands beside the executable.
    void readOnlyFolderAndFileBesideExecutable() {
        const QString config = dir_.filePath(QStringLiteral("config"));
        qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
        const QString exe = dir_.filePath(QStringLiteral("installed"));
        QVERIFY(QDir().mkpath(exe));
        QVERIFY(QDir().mkpath(config));
        // The user 65534 must reach both folders and make its own folder in the one.
        const QFile::Permissions open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                        QFile::ExeOther;
        // Only the owner's write bit is removed. Group and others never had it, so no one but root
        // can write there.
        const QFile::Permissions readOnly = open & ~QFile::Permissions(QFile::WriteOwner);
        QVERIFY(QFile::setPermissions(dir_.path(), open));
        // As root, config is handed to kNobody so that the child may create its own folder in it.
        if (geteuid() == 0)
            QCOMPARE(::chown(QFile::encodeName(config).constData(), kNobody, kNobody), 0);
        SetExecutableFolder(exe);
        QVERIFY(QFile::setPermissions(exe, readOnly));
        const QString withoutFile = SettingsFolderOfAnOrdinaryUser();
        // The folder is opened again to place the settings file beside the executable, then made
        // read-only before the second question.
        QVERIFY(QFile::setPermissions(exe, open));
        WriteAll(exe + QStringLiteral("/Orvo frontend.ini"), "[A]\r\n");
        QVERIFY(QFile::setPermissions(exe, readOnly));
        const QString withFile = SettingsFolderOfAnOrdinaryUser();
        // Write access comes back so the files inside can be removed with the temporary folder.
        QFile::setPermissions(exe, open);
        SetExecutableFolder({});
        QCOMPARE(withoutFile, config + QStringLiteral("/Orvo frontend"));
        QCOMPARE(withFile, exe);
    }

    // An installed copy (its shipped data folder stands at its place beside the programs) keeps
    // settings in the user folder even when it could write beside itself (root in /usr/bin, a
    // user in ~/.local/bin), unless a settings file already stands there.
    void installedCopyUsesUserFolder() {
        const QString config = dir_.filePath(QStringLiteral("config"));
        qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
        // A prefix/bin layout under dir_. ShippedDataFolder is then derived from this executable
        // folder.
        const QString exe = dir_.filePath(QStringLiteral("prefix/bin"));
        QVERIFY(QDir().mkpath(exe));
        SetExecutableFolder(exe);
        // Before the data folder exists, the copy counts as portable and keeps settings beside
        // itself. Once it exists, the user folder is used, and a settings file beside the
        // executable brings the choice back to exe.
        const QString portable = SettingsFolder();
        const QString data = ShippedDataFolder();
        // The trailing '/' stops a sibling folder whose name merely starts with dir_'s name from
        // counting as inside. The data folder is only created when it lies under dir_.
        const bool inside = data.startsWith(dir_.path() + u'/');
        if (inside)
            QDir().mkpath(data);
        const QString installed = SettingsFolder();
        WriteAll(exe + QStringLiteral("/Orvo frontend.ini"), "[A]\r\n");
        const QString withFile = SettingsFolder();
        const QString presets = ShippedPresetFolder();
        SetExecutableFolder({});
        QVERIFY2(inside, qPrintable(data));
        QCOMPARE(portable, exe);
        QCOMPARE(installed, config + QStringLiteral("/Orvo frontend"));
        QCOMPARE(withFile, exe);
        QCOMPARE(presets, data + QStringLiteral("/presets"));
    }

    // The copy in the build tree reads the source tree's shipped lists and keeps its settings
    // beside itself; a copy anywhere else does neither.
    void buildTreeCopyReadsSourceData() {
        // The build tree's bin folder comes from the build through ORVO_TEST_BUILD_BIN.
        SetExecutableFolder(QStringLiteral(ORVO_TEST_BUILD_BIN));
        const bool buildTree = IsBuildTreeCopy();
        const QString presets = ShippedPresetFolder();
        const QString settings = SettingsFolder();
        const QString exe = dir_.filePath(QStringLiteral("copy/bin"));
        QVERIFY(QDir().mkpath(exe));
        SetExecutableFolder(exe);
        const bool elsewhere = IsBuildTreeCopy();
        const QString elsewherePresets = ShippedPresetFolder();
        SetExecutableFolder({});
        QVERIFY(buildTree);
        QCOMPARE(presets, QStringLiteral(ORVO_TEST_SOURCE_DIR "/data/presets"));
        QVERIFY(QFileInfo::exists(presets + QStringLiteral("/Schemes.cfg")));
        // canonicalFilePath resolves links and dot segments, so two spellings of the same folder
        // compare equal.
        QCOMPARE(QFileInfo(settings).canonicalFilePath(),
                 QFileInfo(QStringLiteral(ORVO_TEST_BUILD_BIN)).canonicalFilePath());
        QVERIFY(!elsewhere);
        // A copy outside the build tree gets a preset folder derived from its own place, under
        // dir_.
        QVERIFY(elsewherePresets.startsWith(dir_.path()));
    }

private:
    QTemporaryDir dir_;
    QString path_;
};

// Hands a new test object to the caller, who owns it through the unique_ptr.
std::unique_ptr<QObject> MakeIniFileTest() {
    return std::make_unique<TestIniFile>();
}

#include "tst_inifile.moc"
