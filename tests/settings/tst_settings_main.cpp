// SPDX-License-Identifier: GPL-3.0-or-later
// One test program for the settings library: the INI file, the geometry step and the rest of
// the form state engine, each a test class of its own. Test function names on the command line
// go to the class that has them.

#include <QCoreApplication>
#include <QMetaMethod>
#include <QObject>
#include <QTest>

#include <memory>
#include <vector>

std::unique_ptr<QObject> MakeIniFileTest();
std::unique_ptr<QObject> MakeFormGeometryTest();
std::unique_ptr<QObject> MakeFormStateTest();

namespace {

bool HasTestFunction(const QObject& test, const char* argument) {
    QByteArray name(argument);
    if (const qsizetype row = name.indexOf(':'); row >= 0) // "function:row"
        name.truncate(row);
    const QMetaObject* meta = test.metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        if (meta->method(i).name() == name)
            return true;
    }
    return false;
}

// Options are passed to every class; function names only to the class that has them. A class
// none of whose functions was named is left out.
int Run(QObject& test, int argc, char** argv) {
    std::vector<char*> args{argv[0]};
    bool named = false;
    bool own = false;
    for (int i = 1; i < argc; ++i) {
        const bool option = argv[i][0] == '-' ||
                            (i > 1 && argv[i - 1][0] == '-' && QByteArray(argv[i - 1]) == "-o");
        if (!option) {
            named = true;
            if (!HasTestFunction(test, argv[i]))
                continue;
            own = true;
        }
        args.push_back(argv[i]);
    }
    if (named && !own)
        return 0;
    return QTest::qExec(&test, static_cast<int>(args.size()), args.data());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int failed = 0;
    for (auto make : {MakeIniFileTest, MakeFormGeometryTest, MakeFormStateTest}) {
        const std::unique_ptr<QObject> test = make();
        failed += Run(*test, argc, argv);
    }
    return failed;
}
