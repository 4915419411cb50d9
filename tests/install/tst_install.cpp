// SPDX-License-Identifier: GPL-3.0-or-later
// The installed product as a user gets it: `cmake --install` into a scratch prefix, then what lies
// there (and nothing else), the desktop entry and the AppStream file through their validators, the
// man pages through man, the programs' versions, a job run by the installed orvo-batch with the
// installed orvo, the installed front end's first start in a new user's home, an installation
// into a home folder as a user without its bin/ on PATH makes it and takes it away again, and the
// Debian package that cpack makes of the same files, through lintian.

#include "app/windowicon.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <grp.h>
#include <unistd.h>

namespace {

const QString kAppId = QStringLiteral(ORVO_APP_ID);
const QString kVersion = QStringLiteral(ORVO_VERSION);
const QString kBin = QStringLiteral(ORVO_INSTALL_BINDIR);
const QString kData = QStringLiteral(ORVO_INSTALL_DATADIR);
const QString kMan = QStringLiteral(ORVO_INSTALL_MANDIR);
const QStringList kPrograms = {"orvo-frontend", "orvo", "orvo-batch"};
const QStringList kManPages = {"orvo", "orvo-frontend", "orvo-batch"};
const QStringList kShippedPresets = {"Schemes.cfg", "OldNameSchemes.cfg"};

QList<int> IconSizes() {
    return {ORVO_ICON_SIZES};
}

struct Result {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// The environment of a program run as a user would run it from a terminal: no display, no
// platform chosen by the test runner.
QProcessEnvironment PlainEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

Result Run(const QString& program, const QStringList& arguments,
           const QProcessEnvironment& environment = PlainEnvironment(),
           const QString& folder = QString()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    process.closeWriteChannel();
    Result result;
    if (!process.waitForFinished(240000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        result.err = program.toLocal8Bit() +
                     " did not finish: " + process.errorString().toLocal8Bit() + '\n' +
                     process.readAllStandardError();
        return result;
    }
    result.status = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll()
                                          : QByteArray("<missing " + path.toLocal8Bit() + ">");
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Every file below the folder, relative to it, sorted.
QStringList FilesBelow(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

// What an installation holds, relative to its prefix; a plain install (not a package) adds the
// caches that register the desktop entry's types and the icons, where the tools are there.
enum class Installation { Plain, Package };

bool HasProgram(const char* name) {
    return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
}

QStringList ExpectedFiles(Installation installation = Installation::Plain) {
    QStringList files;
    for (const QString& program : kPrograms)
        files.append(kBin + '/' + program);
    files.append(kData + "/applications/" + kAppId + ".desktop");
    files.append(kData + "/metainfo/" + kAppId + ".metainfo.xml");
    files.append(kData + "/icons/hicolor/scalable/apps/" + kAppId + ".svg");
    for (int size : IconSizes())
        files.append(kData + QStringLiteral("/icons/hicolor/%1x%1/apps/").arg(size) + kAppId +
                     ".png");
    for (const QString& page : kManPages)
        files.append(kMan + "/man1/" + page + ".1.gz");
    for (const QString& preset : kShippedPresets)
        files.append(kData + "/orvo-frontend/presets/" + preset);
    files.append(kData + "/doc/orvo-frontend/copyright");
    files.append(kData + "/doc/orvo-frontend/changelog.gz");
    if (installation == Installation::Plain && HasProgram("update-desktop-database"))
        files.append(kData + "/applications/mimeinfo.cache");
    if (installation == Installation::Plain && HasProgram("gtk-update-icon-cache"))
        files.append(kData + "/icons/hicolor/icon-theme.cache");
    files.sort();
    return files;
}

// The page as man formats it for a terminal of 200 columns, as plain text.
QString RenderedManPage(const QString& path) {
    QProcessEnvironment environment = PlainEnvironment();
    environment.insert("MANWIDTH", "200");
    environment.remove("MAN_KEEP_FORMATTING"); // man then leaves out bold and underlining
    environment.insert("LC_ALL", "C.UTF-8");
    const Result result = Run("man", {"-E", "ascii", "-l", path}, environment);
    return result.status == 0 ? QString::fromUtf8(result.out) : QString();
}

// The options a help text names: words that begin with - or -- and a letter, wherever they stand,
// and a lone -- at the start of a help line.
QStringList OptionsOf(const QString& help) {
    QStringList options;
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])(--?[A-Za-z][\\w+-]*)"));
    for (auto it = option.globalMatch(help); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (!options.contains(name))
            options.append(name);
    }
    static const QRegularExpression loneDashes(QStringLiteral("^\\s+--\\s"),
                                               QRegularExpression::MultilineOption);
    if (loneDashes.match(help).hasMatch())
        options.append(QStringLiteral("--"));
    return options;
}

// True when the page names the option as a word of its own.
bool PageNames(const QString& page, const QString& option) {
    const QRegularExpression word("(?<![\\w-])" + QRegularExpression::escape(option) +
                                  "(?![\\w+-])");
    return word.match(page).hasMatch();
}

} // namespace

class TestInstall : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void installsOnlyWhatUsersNeed();
    void programsCarryNoDebugInformation_data();
    void programsCarryNoDebugInformation();
    void versionsWithoutDisplay_data();
    void versionsWithoutDisplay();
    void iconsAreTheWindowIcon();
    void desktopEntry();
    void appStreamFile();
    void manPagesRenderWithoutWarnings_data();
    void manPagesRenderWithoutWarnings();
    void manPageNamesEveryOptionOfTheHelp();
    void installedBatchRunsInstalledTool();
    void installedFrontEndStartsANewUser_data();
    void installedFrontEndStartsANewUser();
    void homeInstallWithoutBinOnPath();
    void debianPackage();

private:
    QString installed(const QString& relative) const { return prefix_.filePath(relative); }
    QString program(const QString& name) const { return installed(kBin + '/' + name); }
    QString manPage(const QString& name) const {
        return installed(kMan + "/man1/" + name + ".1.gz");
    }

    QTemporaryDir prefix_;
};

void TestInstall::initTestCase() {
    QVERIFY(prefix_.isValid());
    // Without --strip: a Release build strips by itself.
    const Result result =
        Run(ORVO_CMAKE, {"--install", ORVO_BUILD_DIR, "--prefix", prefix_.path()});
    QVERIFY2(result.status == 0, result.out + result.err);
}

void TestInstall::installsOnlyWhatUsersNeed() {
    QCOMPARE(FilesBelow(prefix_.path()), ExpectedFiles());
    for (const QString& name : kPrograms)
        QVERIFY2(QFileInfo(program(name)).isExecutable(), qPrintable(name));
    for (const QString& preset : kShippedPresets) {
        QCOMPARE(ReadAll(installed(kData + "/orvo-frontend/presets/" + preset)),
                 ReadAll(QStringLiteral(ORVO_SOURCE_DIR "/data/presets/") + preset));
    }
}

void TestInstall::programsCarryNoDebugInformation_data() {
    QTest::addColumn<QString>("name");
    for (const QString& name : kPrograms)
        QTest::newRow(qPrintable(name)) << name;
}

void TestInstall::programsCarryNoDebugInformation() {
    if (QStringLiteral(ORVO_BUILD_TYPE) != QLatin1String("Release"))
        QSKIP("not a Release build: its programs are installed as they were built");
    QFETCH(QString, name);
    const Result result = Run("readelf", {"--section-headers", "--wide", program(name)});
    QVERIFY2(result.status == 0, result.err);
    QVERIFY2(!result.out.contains(" .debug_"), "debug information installed");
    QVERIFY2(!result.out.contains(" .symtab "), "not stripped");
}

void TestInstall::versionsWithoutDisplay_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("orvo-frontend") << "orvo-frontend" << QStringList{"--version"};
    QTest::newRow("orvo-frontend, after a name")
        << "orvo-frontend" << QStringList{"/no/such/file.mp3", "--version"};
    QTest::newRow("orvo-batch") << "orvo-batch" << QStringList{"--version"};
    QTest::newRow("orvo") << "orvo" << QStringList{"--version"};
}

void TestInstall::versionsWithoutDisplay() {
    QFETCH(QString, name);
    QFETCH(QStringList, arguments);
    const Result result = Run(program(name), arguments);
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.status, 0);
    QCOMPARE(QString::fromLocal8Bit(result.out), name + ' ' + kVersion + '\n');
}

// The pictures the icon theme gets are the pictures of the window icon, size for size.
void TestInstall::iconsAreTheWindowIcon() {
    const QIcon windowIcon = orvo::AppIcon();
    QCOMPARE(windowIcon.availableSizes().size(), IconSizes().size());
    for (int size : IconSizes()) {
        const QString path = installed(
            kData + QStringLiteral("/icons/hicolor/%1x%1/apps/").arg(size) + kAppId + ".png");
        const QImage file(path);
        QCOMPARE(file.size(), QSize(size, size));
        QVERIFY2(file.hasAlphaChannel(), qPrintable(path));
        const QImage window = windowIcon.pixmap(QSize(size, size)).toImage();
        QCOMPARE(window.convertToFormat(QImage::Format_ARGB32),
                 file.convertToFormat(QImage::Format_ARGB32));
    }
    const QByteArray svg =
        ReadAll(installed(kData + "/icons/hicolor/scalable/apps/" + kAppId + ".svg"));
    QVERIFY(svg.contains("<svg"));
}

void TestInstall::desktopEntry() {
    const QString path = installed(kData + "/applications/" + kAppId + ".desktop");
    const QString entry = QString::fromUtf8(ReadAll(path));
    for (const char* line : {"Name=Orvo frontend", "GenericName=Audio Tagger",
                             "Categories=AudioVideo;Audio;", "Terminal=false"})
        QVERIFY2(entry.contains('\n' + QString::fromLatin1(line) + '\n'), line);
    // The program by its full path: the prefix's bin/ need not be on PATH.
    QVERIFY2(entry.contains("\nExec=" + program("orvo-frontend") + " %F\n"), qPrintable(entry));
    QVERIFY2(entry.contains("\nTryExec=" + program("orvo-frontend") + '\n'), qPrintable(entry));
    QVERIFY(entry.contains("\nIcon=" + kAppId + '\n'));
    for (const char* type : {"audio/mpeg;", "audio/flac;", "audio/x-vorbis+ogg;"})
        QVERIFY2(entry.contains(QString::fromLatin1(type)), type);
    if (!HasProgram("desktop-file-validate"))
        QSKIP("desktop-file-validate is not installed: the desktop entry was not validated");
    const Result result = Run("desktop-file-validate", {path});
    QVERIFY2(result.status == 0 && result.out.isEmpty(), result.out + result.err);
}

void TestInstall::appStreamFile() {
    const QString path = installed(kData + "/metainfo/" + kAppId + ".metainfo.xml");
    const QByteArray xml = ReadAll(path);
    QVERIFY(xml.contains("<id>" + kAppId.toUtf8() + "</id>"));
    QVERIFY(xml.contains("<launchable type=\"desktop-id\">" + kAppId.toUtf8() + ".desktop<"));
    QVERIFY(xml.contains("<release version=\"" + kVersion.toUtf8() + "\""));
    QVERIFY(xml.contains("<project_license>GPL-3.0-or-later</project_license>"));
    // Release notes for the release; no placeholder address a software centre would show.
    QVERIFY(QRegularExpression("<release version=\"" + QRegularExpression::escape(kVersion) +
                               "\"[^>]*>\\s*<description>\\s*<p>\\S")
                .match(QString::fromUtf8(xml))
                .hasMatch());
    QVERIFY2(!xml.contains("example.org") && !xml.contains("example.com"), xml);
    if (!HasProgram("appstreamcli"))
        QSKIP("appstreamcli is not installed: the AppStream file was not validated");
    // No network here: the screenshot and home page addresses are not fetched.
    const Result result = Run("appstreamcli", {"validate", "--no-net", "--explain", path});
    QVERIFY2(result.status == 0, result.out + result.err);
}

void TestInstall::manPagesRenderWithoutWarnings_data() {
    QTest::addColumn<QString>("name");
    for (const QString& page : kManPages)
        QTest::newRow(qPrintable(page)) << page;
}

void TestInstall::manPagesRenderWithoutWarnings() {
    if (!HasProgram("man"))
        QSKIP("man is not installed: the man pages were not rendered");
    QFETCH(QString, name);
    // As Debian's checks render a page: every groff warning on, output thrown away.
    QProcessEnvironment environment = PlainEnvironment();
    environment.insert("LC_ALL", "C.UTF-8");
    environment.insert("MANROFFSEQ", "");
    environment.insert("MANWIDTH", "80");
    const Result result =
        Run("man", {"--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", manPage(name)}, environment);
    QVERIFY2(result.status == 0 && result.err.isEmpty(), result.err);
    QVERIFY(!result.out.isEmpty());

    const QString page = RenderedManPage(manPage(name));
    QVERIFY2(
        page.contains(QRegularExpression("^NAME\\n\\s+" + QRegularExpression::escape(name) + " - ",
                                         QRegularExpression::MultilineOption)),
        qPrintable(page.left(300)));
    for (const char* section : {"SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "SEE ALSO"})
        QVERIFY2(page.contains('\n' + QString::fromLatin1(section) + '\n'), section);
    QVERIFY(page.contains(name + ' ' + kVersion));
}

// The page may run ahead of the help (it documents --version before the help lists it), never
// behind it.
void TestInstall::manPageNamesEveryOptionOfTheHelp() {
    const Result help = Run(program("orvo"), {"--help"});
    QCOMPARE(help.status, 0);
    const QStringList options = OptionsOf(QString::fromLocal8Bit(help.out));
    for (const char* known : {"--artist", "-t", "--sort+", "--Caps", "--", "-h"})
        QVERIFY2(options.contains(QString::fromLatin1(known)), known); // the reading works
    const QString page = RenderedManPage(manPage("orvo"));
    QVERIFY(!page.isEmpty());
    QStringList missing;
    for (const QString& option : options + QStringList{"--version"}) {
        if (!PageNames(page, option))
            missing.append(option);
    }
    QVERIFY2(missing.isEmpty(), qPrintable("orvo.1 lacks " + missing.join(", ")));
    for (const char* part : {"ARGUMENT FILES", "EXIT STATUS", "EXAMPLES"})
        QVERIFY2(page.contains('\n' + QString::fromLatin1(part) + '\n'), part);
}

// A job as the front end writes it, run by the installed orvo-batch with the installed folder
// first in PATH, as the front end's launcher puts it: the installed orvo tags the file.
void TestInstall::installedBatchRunsInstalledTool() {
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString audio = work.filePath("01 - Song.mp3");
    QVERIFY(QFile::copy(ORVO_FIXTURES "/tone.mp3", audio));
    QFile::setPermissions(audio, QFile::ReadOwner | QFile::WriteOwner);
    WriteAll(work.filePath("Filelist.txt"), '"' + audio.toLocal8Bit() + "\"\r\n\r\n");
    WriteAll(work.filePath("Options.txt"), " --artist \"Installed Band\"\r\n");
    WriteAll(work.filePath("Go.bat"), "@echo off\r\norvo @\"" +
                                          work.filePath("Filelist.txt").toLocal8Bit() + "\" @\"" +
                                          work.filePath("Options.txt").toLocal8Bit() + "\"\r\n");

    QProcessEnvironment environment = PlainEnvironment();
    environment.insert("PATH", installed(kBin) + ":/usr/bin:/bin");
    const Result job =
        Run(program("orvo-batch"), {work.filePath("Go.bat")}, environment, work.path());
    QVERIFY2(job.status == 0, job.out + job.err);

    const Result shown = Run(program("orvo"), {audio});
    QCOMPARE(shown.status, 0);
    QVERIFY2(shown.out.contains("Installed Band"), shown.out);
}

void TestInstall::installedFrontEndStartsANewUser_data() {
    QTest::addColumn<bool>("asNobody");
    // The installed folder of programs is writable here (as ~/.local/bin is), and still no
    // settings go into it.
    QTest::newRow("as the test's user") << false;
    // Run by root (as in CI) the second start drops to an ordinary user; otherwise the test's
    // user is an ordinary one and the first row is that case.
    if (geteuid() == 0)
        QTest::newRow("as an ordinary user") << true;
}

// The installed front end's first start in a new user's home: it starts, reads the lists the
// installation ships, and on its way out keeps settings and lists in ~/.config, not beside the
// program.
void TestInstall::installedFrontEndStartsANewUser() {
    QFETCH(bool, asNobody);
    QTemporaryDir homeRoot;
    QVERIFY(homeRoot.isValid());
    const QString home = homeRoot.filePath("home");
    const QString runtime = home + "/runtime";
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    constexpr uid_t kNobody = 65534;
    if (asNobody) {
        // The scratch folders are the test's own (0700); the ordinary user must reach into them.
        for (const QString& folder : {prefix_.path(), homeRoot.path()})
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner |
                                                      QFile::ExeOwner | QFile::ReadOther |
                                                      QFile::ExeOther));
        for (const QString& folder : {home, runtime})
            QCOMPARE(chown(QFile::encodeName(folder).constData(), kNobody, kNobody), 0);
    }

    QProcessEnvironment environment = PlainEnvironment();
    environment.insert("HOME", home);
    environment.remove("XDG_CONFIG_HOME");
    environment.insert("XDG_RUNTIME_DIR", runtime);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(home);
    if (asNobody) {
        process.setChildProcessModifier([] {
            if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
                _exit(126);
        });
    }
    // A name that is not there: its line on the error stream says that the window is up.
    const QString missing = home + "/not-there.mp3";
    const QByteArray notice =
        "orvo-frontend: " + missing.toLocal8Bit() + ": no such file or folder\n";
    process.start(program("orvo-frontend"), {missing});
    QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
    QByteArray errors;
    QElapsedTimer timer;
    timer.start();
    while (!errors.contains(notice) && process.state() == QProcess::Running &&
           timer.elapsed() < 120000) {
        process.waitForReadyRead(1000);
        errors += process.readAllStandardError();
    }
    QVERIFY2(errors.contains(notice), errors);
    QCOMPARE(process.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);

    const QString settings = home + "/.config/Orvo frontend/";
    QVERIFY2(QFileInfo::exists(settings + "Orvo frontend.ini"),
             qPrintable(FilesBelow(home).join(", ")));
    for (const QString& preset : kShippedPresets)
        QCOMPARE(ReadAll(settings + preset),
                 ReadAll(installed(kData + "/orvo-frontend/presets/" + preset)));
    QCOMPARE(ReadAll(settings + "TagOtherOpts.cfg"), QByteArray()); // shipped none: empty
    QCOMPARE(FilesBelow(prefix_.path()), ExpectedFiles());
}

// The package holds the installation under /usr and names what it needs: the libraries found
// by dpkg-shlibdeps and what the programs load without linking it.
void TestInstall::debianPackage() {
    if (!HasProgram("dpkg-shlibdeps") || !HasProgram("dpkg-deb") || !HasProgram("file"))
        QSKIP("dpkg-dev or file is not installed: no Debian package was made");
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const Result made = Run(ORVO_CPACK, {"-G", "DEB", "-B", out.path(), "--config",
                                         ORVO_BUILD_DIR "/CPackConfig.cmake"});
    QVERIFY2(made.status == 0, made.out + made.err);
    const QStringList packages = QDir(out.path()).entryList({"*.deb"}, QDir::Files);
    QCOMPARE(packages.size(), 1);
    const QString deb = out.filePath(packages.first());

    const Result fields =
        Run("dpkg-deb", {"--field", deb, "Package", "Version", "Depends", "Homepage"});
    QCOMPARE(fields.status, 0);
    const QString control = QString::fromUtf8(fields.out);
    QVERIFY2(control.contains("Package: orvo-frontend\n"), qPrintable(control));
    QVERIFY2(control.contains("Version: " + kVersion + '\n'), qPrintable(control));
    QVERIFY2(!control.contains("example.org"), qPrintable(control));
    for (const char* dependency : {"libqt6widgets6", "libqt6core6", "libtag1v5", "libc6",
                                   "qt6-qpa-plugins", "fonts-liberation", "x-terminal-emulator"})
        QVERIFY2(control.contains(QString::fromLatin1(dependency)), dependency);

    const QString root = out.filePath("root");
    const Result unpacked = Run("dpkg-deb", {"--extract", deb, root});
    QVERIFY2(unpacked.status == 0, unpacked.err);
    QStringList expected;
    for (const QString& file : ExpectedFiles(Installation::Package))
        expected.append("usr/" + file);
    QCOMPARE(FilesBelow(root), expected);
    const Result sections =
        Run("readelf", {"--section-headers", "--wide", root + "/usr/" + kBin + "/orvo-frontend"});
    QVERIFY(sections.status == 0 && !sections.out.contains(" .debug_"));
    const QString entry =
        QString::fromUtf8(ReadAll(root + "/usr/" + kData + "/applications/" + kAppId + ".desktop"));
    QVERIFY2(entry.contains("\nExec=/usr/" + kBin + "/orvo-frontend %F\n"), qPrintable(entry));
    const Result changelog =
        Run("gzip", {"-dc", root + "/usr/" + kData + "/doc/orvo-frontend/changelog.gz"});
    QVERIFY2(changelog.out.startsWith("orvo-frontend (" + kVersion.toUtf8() + ") "),
             changelog.out.left(200));

    if (!HasProgram("lintian"))
        QSKIP("lintian is not installed: the package was not checked against Debian's rules "
              "(./test.sh installs it)");
    // As root, lintian refuses to unpack unless told that it may.
    const Result lint = Run("lintian", {"--allow-root", "--tag-display-limit", "0", deb});
    const QByteArray findings = lint.out + lint.err;
    QVERIFY2(!QRegularExpression("^[EW]: ", QRegularExpression::MultilineOption)
                  .match(QString::fromUtf8(findings))
                  .hasMatch(),
             findings);
    QVERIFY2(lint.status == 0, findings);
}

// `cmake --install --prefix ~/.local` by a user whose PATH lacks ~/.local/bin: the desktop entry
// still starts the installed program, "Open with" knows its types at once, and the manifest's
// list takes all of it away again.
void TestInstall::homeInstallWithoutBinOnPath() {
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString local = home.filePath(".local");
    QProcessEnvironment environment = PlainEnvironment();
    environment.insert("HOME", home.path());
    environment.insert("PATH", "/usr/bin:/bin");
    const Result install =
        Run(ORVO_CMAKE, {"--install", ORVO_BUILD_DIR, "--prefix", local}, environment);
    QVERIFY2(install.status == 0, install.out + install.err);
    QCOMPARE(FilesBelow(local), ExpectedFiles());

    // The entry's command line, run as a desktop would run it, with the same PATH.
    const QString entry =
        QString::fromUtf8(ReadAll(local + '/' + kData + "/applications/" + kAppId + ".desktop"));
    const QRegularExpressionMatch exec =
        QRegularExpression("^Exec=(\\S+) %F$", QRegularExpression::MultilineOption).match(entry);
    QVERIFY2(exec.hasMatch(), qPrintable(entry));
    QCOMPARE(exec.captured(1), local + '/' + kBin + "/orvo-frontend");
    const Result version = Run(exec.captured(1), {"--version"}, environment);
    QCOMPARE(version.out, "orvo-frontend " + kVersion.toUtf8() + '\n');

    if (HasProgram("update-desktop-database")) {
        const QByteArray types = ReadAll(local + '/' + kData + "/applications/mimeinfo.cache");
        QVERIFY2(types.contains("audio/mpeg=" + kAppId.toUtf8() + ".desktop;"), types);
    }

    // The uninstall step of the README: nothing of ours stays, only the shared caches.
    QFile manifest(ORVO_BUILD_DIR "/install_manifest.txt");
    QVERIFY(manifest.open(QIODevice::ReadOnly));
    for (const QByteArray& line : manifest.readAll().split('\n')) {
        if (!line.isEmpty())
            QVERIFY2(QFile::remove(QFile::decodeName(line)), line);
    }
    QStringList left = FilesBelow(local);
    left.removeAll(kData + "/applications/mimeinfo.cache");
    left.removeAll(kData + "/icons/hicolor/icon-theme.cache");
    QCOMPARE(left, QStringList{});
}

QTEST_MAIN(TestInstall)

#include "tst_install.moc"
