// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/cli/cmdline.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "tool/names/fields.h"
#include "tool/names/scheme.h"

namespace orvo {

// A run of backslashes starting at text[i]. They are themselves, except in front of a double
// quote: there each pair stands for one backslash, and an odd one left over makes the quote a
// literal one. Appends what the run stands for and returns the index after what it used.
static size_t TakeBackslashes(std::string_view text, size_t i, std::string& word) {
    size_t end = i;
    while (end < text.size() && text[end] == '\\')
        ++end;
    const size_t count = end - i;
    if (end == text.size() || text[end] != '"') {
        word.append(count, '\\');
        return end;
    }
    // Example: three backslashes and a quote give one backslash and a literal quote; two give one
    // backslash and leave the quote for the caller to toggle quoting.
    word.append(count / 2, '\\');
    if (count % 2 == 0)
        return end; // the quote groups
    word += '"';
    return end + 1;
}

// Outside double quotes, spaces and tabs part words; quotes toggle quoting and are dropped. A line
// end always ends the word and any open quote, so a quote left open never spans lines. Example:
// the line --title "Two Words" gives --title and Two Words.
std::vector<std::string> SplitArgumentText(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    // Kept apart from word.empty() so that a pair of quotes still yields a word, an empty one.
    bool inWord = false;
    bool quoted = false;
    const auto endWord = [&] {
        if (inWord)
            words.push_back(word);
        word.clear();
        inWord = false;
    };
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\\') {
            // The run may use up the quote it escapes, so the index comes from TakeBackslashes
            // rather than ++i.
            i = TakeBackslashes(text, i, word);
            inWord = true;
            continue;
        }
        if (c == '"') {
            quoted = !quoted;
            inWord = true; // "" is an empty word, as in --scheme ""
        } else if (c == '\n' || c == '\r') {
            endWord();
            quoted = false;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            endWord();
        } else {
            word += c;
            inWord = true;
        }
        ++i;
    }
    // Flushes the last word when the text ends without a space or line end.
    endWord();
    return words;
}

static bool ReadArgumentFile(const std::string& path, std::string& text, std::string& error) {
    // Binary mode keeps carriage returns, which SplitArgumentText takes as line ends.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // errno still holds the failed open's reason when the message is built.
        error = "cannot read argument file \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

// Each @path word gives way to the words of that file, in place; other words pass through. Words
// read from a file are not expanded again, so an @ word inside a file stays a plain word. On the
// first file that cannot be read it stops, with `words` holding what was expanded so far.
bool ExpandArgumentFiles(const std::vector<std::string>& args, std::vector<std::string>& words,
                         std::string& error) {
    for (const std::string& arg : args) {
        // A lone "@" is a plain word.
        if (arg.size() < 2 || arg[0] != '@') {
            words.push_back(arg);
            continue;
        }
        std::string path = arg.substr(1);
        // A caller that passed the quotes on, as in @"/tmp/Options.txt", still means the path.
        if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
            path = path.substr(1, path.size() - 2);
        std::string text;
        if (!ReadArgumentFile(path, text, error))
            return false;
        for (std::string& w : SplitArgumentText(text))
            words.push_back(std::move(w));
    }
    return true;
}

namespace {
// ToolSortKey takes this spelling as the first of SortKeys(), "track".
constexpr char kWindowTrackKey[] = "tracknumber";
} // namespace

const std::vector<std::string>& SortKeys() {
    // ParseSortKey lists them in this order in its error message, and ToolSortKey needs "track"
    // first.
    static const std::vector<std::string> keys = {
        "track",  "duration",    "size",        "name",    "path",     "basename",   "extension",
        "attrib", "time_access", "time_create", "bitrate", "channels", "samplerate", "format",
        "artist", "album",       "title",       "comment", "genre",    "year"};
    return keys;
}

// Example: "tracknumber" becomes "track"; any other word, valid or not, comes back unchanged for
// ParseSortKey to check.
std::string ToolSortKey(const std::string& word) {
    return word == kWindowTrackKey ? SortKeys().front() : word;
}

const char* UsageHint() {
    return "Try 'orvo --help' for a list of all options.";
}

namespace {

// The options that take no value. --undo and --history are in no set, as their number is optional
// and Collect handles them itself.
const std::set<std::string> kFlags = {"--remove",      "--removeid3v2", "--test",     "--auto",
                                      "--caps",        "--Caps",        "--oldtype",  "--ape2",
                                      "--rentag",      "--autoscheme",  "--move",     "--playlist",
                                      "--oneplaylist", "--playlists",   "--sortdesc", "--dirname",
                                      "--recursive",   "--help",        "-h",         "--version"};

// The options that set fields, in the order of the fields.
std::vector<std::string> FieldOptions() {
    std::vector<std::string> options;
    // Fields with no option are skipped.
    for (const Field& field : AllFields())
        if (field.option)
            options.push_back(field.option);
    return options;
}

// The options of tag writing, the field options first.
const std::vector<std::string>& TagOptions() {
    // Built on first use. Its order decides which option CheckGroups names in a conflict, since
    // FirstOf returns the first present.
    static const std::vector<std::string> options = [] {
        std::vector<std::string> list = FieldOptions();
        list.insert(list.end(), {"-t", "--auto", "--oldtype", "--ape2"});
        return list;
    }();
    return options;
}

const std::set<std::string>& ValueOptions() {
    // These options take the next word as their value, whatever it is.
    static const std::set<std::string> options = [] {
        const std::vector<std::string> fields = FieldOptions();
        std::set<std::string> set(fields.begin(), fields.end());
        set.insert({"--scheme", "-t", "--rename", "--sort", "--sort+", "--plname"});
        return set;
    }();
    return options;
}

// The words of a command line sorted into flags, option values and inputs.
struct RawLine {
    std::set<std::string> flags;
    // Only -t, or a repeated --undo or --history, holds more than one value; value() gives the
    // first.
    std::map<std::string, std::vector<std::string>> values;
    std::vector<std::string> inputs;

    // A value option counts as present even when its value is empty.
    bool has(const std::string& name) const { return flags.count(name) || values.count(name); }
    // values.at throws when the option is absent, so callers check has() or values.count() first.
    std::string value(const std::string& name) const { return values.at(name).front(); }
};

QString Local(const std::string& s) {
    return QString::fromLocal8Bit(s);
}

// A single pass from left to right. After "--", and for any word not starting with '-', the word
// is an input. A value option takes the next word even if it starts with '-', so "-t -x" gives -t
// the value "-x". It stops at the first unknown option, missing value or repeat.
bool Collect(const std::vector<std::string>& words, RawLine& raw, std::string& error) {
    bool optionsEnded = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        // A lone "-" is shorter than two characters, so it is an input.
        if (optionsEnded || w.size() < 2 || w[0] != '-') {
            raw.inputs.push_back(w);
        } else if (w == "--") {
            optionsEnded = true;
        } else if (kFlags.count(w)) {
            raw.flags.insert(w);
        } else if (w == "--undo" || w == "--history") {
            // The run's number may follow; a run takes no files, so a number is never a file.
            auto& list = raw.values[w];
            // At most 18 digits count, which keeps the strtoull in ParseUndo below 2^64; "0" is
            // still taken here and refused there.
            const bool number = i + 1 < words.size() && !words[i + 1].empty() &&
                                words[i + 1].size() <= 18 &&
                                words[i + 1].find_first_not_of("0123456789") == std::string::npos;
            // An empty string records the option without a number.
            list.push_back(number ? words[++i] : std::string());
        } else if (ValueOptions().count(w)) {
            if (i + 1 >= words.size()) {
                error = w + " needs a value";
                return false;
            }
            auto& list = raw.values[w];
            // -t may repeat, one Item=value each; any other value option given twice is refused.
            if (!list.empty() && w != "-t") {
                error = w + " is given twice";
                return false;
            }
            list.push_back(words[++i]);
        } else {
            error = "unknown option " + w;
            return false;
        }
    }
    return true;
}

// Names the first option of `names` present on the line, or returns empty.
std::string FirstOf(const RawLine& raw, const std::vector<std::string>& names) {
    for (const std::string& n : names)
        if (raw.has(n))
            return n;
    return {};
}

std::string Conflict(const std::string& a, const std::string& b) {
    return a + " cannot be combined with " + b;
}

// Which of the four kinds of work the line asks for; more than one is a contradiction.
bool CheckGroups(const RawLine& raw, std::string& error) {
    // One entry per kind of work: tag writing, removal, renaming, playlists. Example: "-t A=b
    // --move" fills the first and third, so the error reads "-t cannot be combined with --move".
    // --scheme is in no group, since renaming and tag writing both use it.
    const std::string groups[] = {
        FirstOf(raw, TagOptions()), FirstOf(raw, {"--remove", "--removeid3v2"}),
        FirstOf(raw, {"--rentag", "--rename", "--autoscheme", "--move"}),
        FirstOf(raw, {"--playlist", "--oneplaylist", "--playlists", "--sort", "--sort+",
                      "--sortdesc", "--dirname", "--plname"})};
    std::string first;
    for (const std::string& g : groups) {
        if (g.empty())
            continue;
        if (!first.empty()) {
            error = Conflict(first, g);
            return false;
        }
        first = g;
    }
    // Within a group, these pairs also contradict each other.
    if (raw.has("--remove") && raw.has("--removeid3v2"))
        error = Conflict("--remove", "--removeid3v2");
    else if (raw.has("--caps") && raw.has("--Caps"))
        error = Conflict("--caps", "--Caps");
    return error.empty();
}

// The detail of a scheme's error: what the message says after the quoted scheme. Always false,
// for the caller to return.
bool SchemeDetail(const std::string& option, const std::string& scheme, const std::string& error,
                  UsageDetail& detail) {
    // When the error holds the scheme in quotes followed by a space, the detail is the rest after
    // it; otherwise it is the whole error; an empty scheme always gets "is empty".
    const std::string quoted = "\"" + scheme + "\" ";
    const size_t at = error.find(quoted);
    detail = {option, scheme,
              scheme.empty()            ? std::string("is empty")
              : at == std::string::npos ? error
                                        : error.substr(at + quoted.size())};
    return false;
}

bool ParseTagOptions(const RawLine& raw, Options& o, std::string& error, UsageDetail& detail) {
    // Fields are gathered in the order of AllFields(), not in the order given on the line.
    for (const Field& field : AllFields())
        if (field.option && raw.values.count(field.option))
            o.fields.push_back({field.letter, Local(raw.value(field.option))});
    for (const FieldValue& f : o.fields) {
        if (f.letter == 'Y' && !IsYearText(f.value)) {
            error = "--year needs a year such as 1999, not \"" + f.value.toStdString() + "\"";
            detail = {"--year", f.value.toStdString(), "is not a year"};
            return false;
        }
    }
    if (raw.values.count("-t")) {
        for (const std::string& item : raw.values.at("-t")) {
            const QString text = Local(item);
            const qsizetype eq = text.indexOf('=');
            // Without '=' the name is empty, and IsFreeFieldName judges it as such. The value is
            // all after the first '=': "A=b=c" gives item A and value "b=c".
            const QString name = eq < 0 ? QString() : text.left(eq);
            if (!IsFreeFieldName(name)) {
                error = "-t needs Item=value with a plain item name, not \"" + item + "\"";
                detail = {"-t", item, "is not Item=value with a plain item name"};
                return false;
            }
            o.freeFields.emplace_back(name, text.mid(eq + 1));
        }
    }
    o.autoScheme = raw.has("--auto");
    o.oldType = raw.has("--oldtype");
    o.ape2 = raw.has("--ape2");
    // Here --scheme is the tag scheme, checked as SchemeUse::Parse, and it is allowed only with
    // --auto.
    if (raw.values.count("--scheme")) {
        if (!o.autoScheme) {
            error = "--scheme needs --auto, --rentag or --rename";
            return false;
        }
        o.tagScheme = Local(raw.value("--scheme"));
        if (!CheckScheme(o.tagScheme, SchemeUse::Parse, error))
            return SchemeDetail("--scheme", raw.value("--scheme"), error, detail);
    }
    o.mode = Mode::Tag;
    return true;
}

bool ParseRenameOptions(const RawLine& raw, Options& o, std::string& error, UsageDetail& detail) {
    const bool fromTags = raw.has("--rentag");
    const bool detect = raw.has("--autoscheme");
    const bool scheme = raw.values.count("--scheme") > 0;
    const bool rename = raw.values.count("--rename") > 0;
    // The rules are tested in order and only the first message is kept. Lines that pass: --rentag
    // --scheme NEW; --rename NEW --scheme OLD; --rename NEW --autoscheme; --move may join any of
    // them.
    if (fromTags && rename)
        error = Conflict("--rentag", "--rename");
    else if (fromTags && detect)
        error = Conflict("--rentag", "--autoscheme");
    else if (fromTags && !scheme)
        error = "--rentag needs --scheme with the new name scheme";
    else if (!fromTags && !rename)
        error = std::string(detect ? "--autoscheme" : "--move") + " needs --rename";
    else if (rename && detect && scheme)
        error = Conflict("--autoscheme", "--scheme");
    else if (rename && !detect && !scheme)
        error = "--rename needs --scheme with the old name scheme, or --autoscheme";
    if (!error.empty())
        return false;
    o.mode = Mode::Rename;
    o.move = raw.has("--move");
    o.renameSource = fromTags ? RenameSource::Tags
                              : (detect ? RenameSource::DetectedName : RenameSource::OldName);
    // The window holds the new scheme under "--rename" whichever option carried it.
    const std::string newOption = fromTags ? "--scheme" : "--rename";
    o.newScheme = Local(raw.value(newOption));
    // With --move the new scheme is checked as a path rather than as a name.
    if (!CheckScheme(o.newScheme, o.move ? SchemeUse::NewPath : SchemeUse::NewName, error))
        return SchemeDetail("--rename", raw.value(newOption), error, detail);
    // Only this source has an old scheme; with --rentag, --scheme was already taken as the new
    // one.
    if (o.renameSource == RenameSource::OldName) {
        o.oldScheme = Local(raw.value("--scheme"));
        if (!CheckScheme(o.oldScheme, SchemeUse::Parse, error))
            return SchemeDetail("--scheme", raw.value("--scheme"), error, detail);
    }
    return true;
}

bool ParseSortKey(const RawLine& raw, const std::string& option, Options& o, std::string& error,
                  UsageDetail& detail) {
    // An absent option is no error.
    if (!raw.values.count(option))
        return true;
    const std::string key = ToolSortKey(raw.value(option));
    const auto& keys = SortKeys();
    // Example: "--sort titel" fails with the list of keys, "track (or tracknumber)" among them.
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
        std::string list;
        for (const std::string& k : keys) {
            list += (list.empty() ? "" : ", ") + k;
            if (k == ToolSortKey(kWindowTrackKey))
                list += std::string(" (or ") + kWindowTrackKey + ")";
        }
        error = option + " needs a sort key (" + list + "), not \"" + key + "\"";
        detail = {option, key, "is not a sort key"};
        return false;
    }
    // ParsePlaylistOptions calls --sort before --sort+, so sortKeys holds --sort's key first.
    o.sortKeys.push_back(key);
    return true;
}

bool ParsePlaylistOptions(const RawLine& raw, Options& o, std::string& error, UsageDetail& detail) {
    // With none, the message names the first of the other playlist options present; ParseWork
    // comes here only when one of them is.
    const int kinds = raw.has("--playlist") + raw.has("--oneplaylist") + raw.has("--playlists");
    if (kinds == 0)
        error = FirstOf(raw, {"--sort", "--sort+", "--sortdesc", "--dirname", "--plname"}) +
                " needs --playlist, --oneplaylist or --playlists";
    else if (kinds > 1)
        error = "choose one of --playlist, --oneplaylist and --playlists";
    else if (raw.has("--sort+") && !raw.has("--sort"))
        error = "--sort+ needs --sort";
    else if (raw.has("--dirname") && raw.has("--plname"))
        error = Conflict("--dirname", "--plname");
    else if (raw.has("--plname") && raw.has("--playlists"))
        error = "--plname names one playlist, but --playlists makes one per album";
    else if (raw.has("--plname") && raw.value("--plname").empty()) {
        error = "--plname needs a name";
        detail = {"--plname", "", "is empty"};
    }
    if (!error.empty())
        return false;
    o.mode = Mode::Playlist;
    // Exactly one kind is set by now, so the last branch means --playlists.
    o.playlist = raw.has("--playlist")      ? PlaylistKind::PerFolder
                 : raw.has("--oneplaylist") ? PlaylistKind::One
                                            : PlaylistKind::PerAlbum;
    o.sortDescending = raw.has("--sortdesc");
    o.naming = raw.has("--dirname")  ? PlaylistNaming::FolderName
               : raw.has("--plname") ? PlaylistNaming::Custom
                                     : PlaylistNaming::Tags;
    if (o.naming == PlaylistNaming::Custom)
        o.playlistName = Local(raw.value("--plname"));
    return ParseSortKey(raw, "--sort", o, error, detail) &&
           ParseSortKey(raw, "--sort+", o, error, detail);
}

bool ParseWork(const RawLine& raw, Options& o, std::string& error, UsageDetail& detail) {
    // CheckGroups has already let through at most one kind of work, so the order of these tests
    // matters only for --scheme: it belongs to renaming when a rename option is present, and to
    // tag writing otherwise.
    if (raw.has("--remove") || raw.has("--removeid3v2")) {
        o.mode = raw.has("--remove") ? Mode::Remove : Mode::RemoveId3v2;
        return true;
    }
    if (raw.has("--rentag") || raw.has("--rename") || raw.has("--autoscheme") || raw.has("--move"))
        return ParseRenameOptions(raw, o, error, detail);
    if (raw.has("--playlist") || raw.has("--oneplaylist") || raw.has("--playlists") ||
        !FirstOf(raw, {"--sort", "--sort+", "--sortdesc", "--dirname", "--plname"}).empty())
        return ParsePlaylistOptions(raw, o, error, detail);
    if (!FirstOf(raw, TagOptions()).empty() || raw.has("--scheme"))
        return ParseTagOptions(raw, o, error, detail);
    return true; // nothing asked: show the tags
}

// --undo [N] (with --test, if asked) and --history [N] stand alone: they act on the runs kept,
// not on files.
ParseResult& ParseUndo(const RawLine& raw, ParseResult& result) {
    Options& o = result.options;
    const char* name = raw.has("--undo") ? "--undo" : "--history";
    o.mode = raw.has("--undo") ? Mode::Undo : Mode::History;
    const std::string number = raw.value(name);
    // No number means run 0; Collect let through at most 18 digits, so strtoull cannot overflow.
    o.run = number.empty() ? 0 : std::strtoull(number.c_str(), nullptr, 10);
    o.test = raw.has("--test");
    // --test is allowed with --undo only. --undo and --history sit in values, not flags, so the
    // second loop skips just the option itself; each conflict overwrites the last, and the checks
    // below win over them.
    for (const std::string& flag : raw.flags)
        if (flag != "--test" || o.mode == Mode::History)
            result.error = Conflict(name, flag);
    for (const auto& [option, values] : raw.values)
        if (option != name)
            result.error = Conflict(name, option);
    if (!raw.inputs.empty())
        result.error = std::string(name) + " takes no files: " + raw.inputs.front();
    // All zeros, such as "0" or "00", names no run and is refused.
    if (!number.empty() && o.run == 0)
        result.error = std::string(name) + " needs the number of a run, as --history lists them";
    return result;
}

} // namespace

ParseResult ParseCommandLine(const std::vector<std::string>& words) {
    ParseResult result;
    RawLine raw;
    Options& o = result.options;
    // Order matters: errors in the words come first; --help and --version then win over any
    // conflict; --undo and --history skip the group checks.
    if (!Collect(words, raw, result.error))
        return result;
    if (raw.has("--help") || raw.has("-h")) {
        o.help = true;
        return result;
    }
    if (raw.has("--version")) {
        o.version = true;
        return result;
    }
    if (raw.has("--undo") || raw.has("--history"))
        return ParseUndo(raw, result);
    if (!CheckGroups(raw, result.error) || !ParseWork(raw, o, result.error, result.detail))
        return result;
    o.test = raw.has("--test");
    o.recursive = raw.has("--recursive");
    o.caps = raw.has("--caps")   ? Capitalize::EveryWord
             : raw.has("--Caps") ? Capitalize::FirstWord
                                 : Capitalize::None;
    o.inputs = raw.inputs;
    // Every kind of work, showing the tags among them, needs at least one input.
    if (o.inputs.empty())
        result.error = "no input files or folders given";
    return result;
}

} // namespace orvo
