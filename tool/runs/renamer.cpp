#include "tool/runs/renamer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tool/base/paths.h"
#include "tool/disk/rename.h"
#include "tool/names/scheme.h"
#include "tool/names/textcase.h"
#include "tool/tags/audiofile.h"

namespace orvo {

namespace {

// What comes before the name in `path`, its last slash included; empty for a bare name.
std::string FolderPrefixOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

struct Planned {
    std::string target;
    std::string error;
    QString detected; // the common scheme the old name was read by, as tagging reports it
};

class Renamer {
public:
    Renamer(const Options& o, Console& c) : o_(o), console_(c) {
        tally_.failed = c.failures(); // inputs that gave no file
        if (o.renameSource == RenameSource::OldName)
            parser_.emplace(o.oldScheme);
    }
    void process(const std::string& path);
    void finish() {
        console_.summary(SummaryLine(tally_, EffectOf(o_.test)), "rename", EffectOf(o_.test));
    }

private:
    bool fields(const std::string& path, Fields& out, QString& detected, std::string& error);
    Planned plan(const std::string& path);
    bool makeFolders(const std::string& target, std::vector<std::string>& made, int& err);
    bool existsNow(const std::string& path) const;

    const Options& o_;
    Console& console_;
    std::optional<NameParser> parser_;
    Tally tally_;
    // Test mode keeps track of what earlier files would have done to the folder.
    std::set<std::string> taken_;
    std::set<std::string> freed_;
};

bool Renamer::fields(const std::string& path, Fields& out, QString& detected, std::string& error) {
    const std::string stem = StemOf(path);
    if (o_.renameSource == RenameSource::Tags) {
        auto audio = AudioFile::Open(DiskStream(path, error), Read::Tags, error);
        if (!audio)
            return false;
        out = ReadAudioInfo(*audio).fields;
        return true;
    }
    std::optional<Fields> parsed = FieldsFromName(stem, parser_, detected, error);
    if (parsed)
        out = std::move(*parsed);
    return parsed.has_value();
}

Planned Renamer::plan(const std::string& path) {
    Planned p;
    Fields values;
    if (!fields(path, values, p.detected, p.error))
        return p;
    for (auto& [letter, value] : values) {
        if (letter == 'N' && !value.isEmpty()) // track numbers get two digits: 01, 02 ... 10
            value = QString("%1").arg(value.toUInt(), 2, 10, QChar('0'));
        value = CleanNamePart(ApplyCapitalize(value, o_.caps));
    }
    char missing = 0;
    const std::optional<QString> name = FormatScheme(o_.newScheme, values, missing);
    if (!name) {
        p.error = std::string("no ") + FieldName(missing) + " to build the new name from";
        return p;
    }
    const std::string ext = ExtensionOf(path);
    const std::string oldName = NameOf(path);
    const std::string keptExt = ext.empty() ? "" : oldName.substr(oldName.size() - ext.size() - 1);
    p.target = FolderPrefixOf(path) + name->toLocal8Bit().toStdString() + keptExt;
    return p;
}

bool Renamer::existsNow(const std::string& path) const {
    if (taken_.count(path))
        return true;
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && !freed_.count(path);
}

bool Renamer::makeFolders(const std::string& target, std::vector<std::string>& made, int& err) {
    for (size_t slash = target.find('/', 1); slash != std::string::npos;
         slash = target.find('/', slash + 1)) {
        const std::string folder = target.substr(0, slash);
        if (::mkdir(folder.c_str(), 0777) == 0)
            made.push_back(folder);
        else if (errno != EEXIST) {
            err = errno;
            return false;
        }
    }
    return true;
}

void Renamer::process(const std::string& path) {
    Planned p = plan(path);
    if (!p.error.empty()) {
        console_.fail(path, p.error);
        ++tally_.failed;
        return;
    }
    if (p.target == path) {
        console_.out() << path << ": unchanged\n";
        console_.done(path, "unchanged");
        ++tally_.unchanged;
        return;
    }
    int err = 0;
    std::vector<std::string> made;
    bool done = false;
    if (o_.test) {
        done = !existsNow(p.target);
        err = EEXIST;
    } else {
        done = makeFolders(p.target, made, err) && RenameNoReplace(path, p.target, err);
        for (auto it = made.rbegin(); !done && it != made.rend(); ++it)
            ::rmdir(it->c_str()); // leave no empty folder behind
    }
    if (!done) {
        console_.fail(path, err == EEXIST
                                ? "not renamed: " + p.target + " already exists"
                                : "cannot rename to " + p.target + ": " + std::strerror(err));
        ++tally_.failed;
        return;
    }
    taken_.insert(p.target);
    freed_.insert(path);
    taken_.erase(path);
    console_.out() << path << (o_.test ? " would become " : " -> ") << p.target << '\n';
    if (!p.detected.isEmpty())
        console_.out() << "  scheme: \"" << p.detected.toStdString() << "\"\n";
    console_.done(path, o_.test ? "would rename" : "renamed",
                  p.detected.isEmpty()
                      ? std::vector<std::string>()
                      : std::vector<std::string>{"scheme: \"" + p.detected.toStdString() + "\""},
                  p.target);
    ++tally_.changed;
}

} // namespace

void RenameFiles(const std::vector<std::string>& files, const Options& options, Console& console) {
    Renamer renamer(options, console);
    for (const std::string& path : files)
        renamer.process(path);
    renamer.finish();
}

} // namespace orvo
