// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/runs/playlist.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <variant>

#include <QCollator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tool/base/paths.h"
#include "tool/cli/stopflag.h"
#include "tool/disk/messages.h"
#include "tool/disk/replacer.h"
#include "tool/names/fields.h"
#include "tool/names/textcase.h"
#include "tool/tags/audiofile.h"

namespace orvo {

namespace {

namespace fs = std::filesystem;

using SortValue = std::variant<long long, QString>;

// What grouping, naming, sorting and writing need of one file, and no more: a large list holds
// a hundred thousand of these, where the file's whole AudioInfo and statx took over 1 KB each.
struct Entry {
    std::string path; // absolute
    QString artist, album, title;
    int durationMs = 0;
    std::vector<SortValue> keys; // one for each sort key, in the order of the options
};

// The folder of an absolute path, the root as the empty string, so that every folder F holds
// exactly the paths that begin with F + "/".
std::string ParentOf(const std::string& path) {
    return path.substr(0, path.rfind('/'));
}

QString TagValue(const AudioInfo& info, char letter) {
    const auto it = info.fields.find(letter);
    return it == info.fields.end() ? QString() : it->second;
}

long long Nanos(const struct statx_timestamp& t) {
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

SortValue KeyOf(const std::string& path, const AudioInfo& info, const struct statx& st,
                const std::string& key) {
    const auto local = [](const std::string& s) { return QString::fromLocal8Bit(s); };
    if (const Field* field = FieldBySortKey(key))
        return field->number ? SortValue(TagValue(info, field->letter).toLongLong())
                             : SortValue(TagValue(info, field->letter));
    if (key == "duration")
        return info.durationMs;
    if (key == "size")
        return (long long)st.stx_size;
    if (key == "bitrate")
        return info.bitrate;
    if (key == "channels")
        return info.channels;
    if (key == "samplerate")
        return info.sampleRate;
    if (key == "attrib")
        return st.stx_mode;
    if (key == "time_access")
        return Nanos(st.stx_atime);
    // Where the file system keeps no birth time, the last change of the contents stands in.
    if (key == "time_create")
        return Nanos((st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_mtime);
    if (key == "name")
        return local(NameOf(path));
    if (key == "path")
        return local(path);
    if (key == "basename")
        return local(StemOf(NameOf(path)));
    if (key == "extension")
        return local(ExtensionOf(path));
    if (key == "format")
        return local(info.format);
    return SortValue(); // the command line takes no other key
}

// Files of one album mostly follow one another and share artist and album: an equal value takes
// the previous one's text, which Qt then holds once for all of them.
void ShareWithPrevious(QString& value, const QString& previous) {
    if (value == previous)
        value = previous;
}
void ShareWithPrevious(SortValue& value, const SortValue& previous) {
    QString* text = std::get_if<QString>(&value);
    const QString* previousText = std::get_if<QString>(&previous);
    if (text && previousText)
        ShareWithPrevious(*text, *previousText);
}

// Text sorts by the collation of the user's locale ("Élodie" with the E's), ignoring case. Names
// and paths of files compare their numbers by value, since they often begin with track numbers
// written without padding ("2 Song" before "10 Song").
QCollator CollatorFor(const std::string& key) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(key == "name" || key == "basename" || key == "path");
    return collator;
}

int Compare(const SortValue& a, const SortValue& b, const QCollator& collator) {
    if (a.index() == 0) {
        const long long x = std::get<0>(a), y = std::get<0>(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return collator.compare(std::get<1>(a), std::get<1>(b));
}

void SortEntries(std::vector<const Entry*>& list, const Options& o) {
    std::vector<QCollator> collators;
    for (const std::string& key : o.sortKeys)
        collators.push_back(CollatorFor(key));
    std::stable_sort(list.begin(), list.end(), [&](const Entry* a, const Entry* b) {
        const auto& ka = a->keys;
        const auto& kb = b->keys;
        for (size_t i = 0; i < ka.size(); ++i)
            if (int c = Compare(ka[i], kb[i], collators[i]))
                return o.sortDescending ? c > 0 : c < 0;
        return a->path < b->path; // ties by path, whatever the direction
    });
}

struct Playlist {
    std::string folder; // where it is saved
    std::string name;   // without ".m3u"
    std::vector<const Entry*> entries;
};

// Artist and album shared by every entry; artists that differ make "Various Artists".
std::string NameFromTags(const Playlist& p, const std::string& fallback) {
    QString artist = p.entries.front()->artist;
    QString album = p.entries.front()->album;
    for (const Entry* e : p.entries) {
        if (e->artist != artist)
            artist = "Various Artists";
        if (e->album != album)
            album.clear();
    }
    const QString name =
        artist.isEmpty() || album.isEmpty() ? artist + album : artist + " - " + album;
    return name.isEmpty() ? fallback : name.toLocal8Bit().toStdString();
}

// The deepest folder that holds every entry.
std::string CommonFolder(const Playlist& p) {
    std::string common = ParentOf(p.entries.front()->path);
    for (const Entry* e : p.entries)
        while (e->path.compare(0, common.size() + 1, common + "/") != 0 && !common.empty())
            common = ParentOf(common);
    return common.empty() ? "/" : common;
}

std::string FileName(const Playlist& p, const Options& o, const std::string& fallback) {
    std::string name;
    if (o.naming == PlaylistNaming::Custom)
        name = o.playlistName.toLocal8Bit().toStdString();
    else if (o.naming == PlaylistNaming::FolderName)
        name = NameOf(CommonFolder(p));
    else
        name = NameFromTags(p, fallback);
    if (name.empty())
        name = "Playlist";
    if (ExtensionOf(name) == "m3u")
        name = StemOf(name);
    return CleanNamePart(QString::fromLocal8Bit(name)).toLocal8Bit().toStdString();
}

std::string ExtInf(const Entry& e) {
    const QString& artist = e.artist;
    const QString& title = e.title;
    QString shown = artist.isEmpty() || title.isEmpty() ? artist + title : artist + " - " + title;
    if (shown.isEmpty())
        shown = QString::fromLocal8Bit(StemOf(NameOf(e.path)));
    shown.replace('\n', ' ').replace('\r', ' ');
    return "#EXTINF:" + std::to_string((e.durationMs + 500) / 1000) + "," +
           shown.toLocal8Bit().toStdString();
}

// The text is built twice, once to learn its size and once into a buffer of that size: a playlist
// of 100,000 entries is over 10 MB, which a growing string, and its copy for the writer, would
// hold two or three times over.
TagLib::ByteVector Render(const Playlist& p) {
    const std::string header = "#EXTM3U\n";
    const auto lines = [&p](const Entry& e) {
        return ExtInf(e) + "\n" + PlaylistEntry(p.folder, e.path) + "\n";
    };
    size_t size = header.size();
    for (const Entry* e : p.entries)
        size += lines(*e).size();
    TagLib::ByteVector text(static_cast<unsigned>(size), '\0');
    char* at = std::copy(header.begin(), header.end(), text.data());
    for (const Entry* e : p.entries) {
        const std::string part = lines(*e);
        at = std::copy(part.begin(), part.end(), at);
    }
    return text;
}

// Compared piece by piece, so that a large playlist is not held twice.
bool SameContents(const std::string& path, const TagLib::ByteVector& text) {
    std::ifstream in(path, std::ios::binary);
    char piece[65536];
    size_t at = 0;
    while (in) {
        in.read(piece, sizeof piece);
        const size_t got = static_cast<size_t>(in.gcount());
        if (got > text.size() - at || !std::equal(piece, piece + got, text.data() + at))
            return false;
        at += got;
    }
    return in.eof() && at == text.size();
}

class PlaylistMaker {
public:
    PlaylistMaker(const Options& o, Console& c, RunJournal& journal)
        : o_(o), console_(c), journal_(journal) {
        failedFiles_ = c.failures(); // inputs that gave no file
    }
    void read(const std::vector<std::string>& files);
    std::vector<Playlist> group();
    void write(std::vector<Playlist>& lists);

private:
    const Options& o_;
    Console& console_;
    RunJournal& journal_;
    std::vector<Entry> entries_;
    Tally tally_; // of playlists
    int failedFiles_ = 0;
};

void PlaylistMaker::read(const std::vector<std::string>& files) {
    // The entries are pointed to from the playlists, and growing the vector would hold the old
    // and the new copy at once.
    entries_.reserve(files.size());
    for (const std::string& file : files) {
        if (StopRequested()) // a stop acts between files
            return;
        Entry e;
        e.path = fs::absolute(file).lexically_normal().string();
        std::string error;
        // Taken before reading the tags, which may move the access time.
        struct statx st;
        std::unique_ptr<AudioFile> audio;
        if (::statx(AT_FDCWD, file.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
            error = std::strerror(errno);
        else
            audio = AudioFile::Open(DiskStream(file, error), Read::TagsAndProperties, error);
        if (!audio) {
            console_.fail(file, error);
            ++failedFiles_;
            continue;
        }
        const AudioInfo info = ReadAudioInfo(*audio);
        e.artist = TagValue(info, 'A');
        e.album = TagValue(info, 'L');
        e.title = TagValue(info, 'T');
        e.durationMs = info.durationMs;
        e.keys.reserve(o_.sortKeys.size());
        for (const std::string& key : o_.sortKeys)
            e.keys.push_back(KeyOf(e.path, info, st, key));
        if (!entries_.empty()) {
            const Entry& previous = entries_.back();
            ShareWithPrevious(e.artist, previous.artist);
            ShareWithPrevious(e.album, previous.album);
            for (size_t i = 0; i < e.keys.size(); ++i)
                ShareWithPrevious(e.keys[i], previous.keys[i]);
        }
        entries_.push_back(std::move(e));
    }
}

std::vector<Playlist> PlaylistMaker::group() {
    const std::string here = fs::current_path().string();
    std::map<std::string, Playlist> groups; // ordered, so the playlists come out in order
    for (const Entry& e : entries_) {
        std::string key = ParentOf(e.path);
        if (o_.playlist == PlaylistKind::One)
            key.clear();
        else if (o_.playlist == PlaylistKind::PerAlbum) {
            key = e.album.toLocal8Bit().toStdString();
            if (key.empty()) {
                console_.out() << console_.shown(e.path) << ": no album tag, left out\n";
                continue;
            }
        }
        Playlist& p = groups[key];
        p.folder = o_.playlist == PlaylistKind::PerFolder ? ParentOf(e.path) : here;
        p.entries.push_back(&e);
    }
    std::vector<Playlist> lists;
    for (auto& [key, p] : groups) {
        SortEntries(p.entries, o_);
        lists.push_back(std::move(p));
    }
    return lists;
}

void PlaylistMaker::write(std::vector<Playlist>& lists) {
    std::set<std::string> used;
    for (size_t i = 0; i < lists.size(); ++i) {
        if (StopRequested()) {
            console_.stopped(lists.size() - i, "playlist");
            break;
        }
        Playlist& p = lists[i];
        const std::string base = FileName(p, o_, NameOf(p.folder));
        std::string path = p.folder + "/" + base + ".m3u";
        // Two playlists of one run never share a file.
        for (int n = 2; used.count(path); ++n)
            path = p.folder + "/" + base + " (" + std::to_string(n) + ").m3u";
        used.insert(path);
        const TagLib::ByteVector text = Render(p);
        std::ostream& out = console_.out();
        if (SameContents(path, text)) {
            out << console_.shown(path) << ": unchanged\n";
            console_.done(path, "unchanged");
            ++tally_.unchanged;
            continue;
        }
        if (!o_.test) {
            FileReplacer replacer;
            replacer.keepJournal(journal_);
            Status status = replacer.stage(
                path, NewContents::Whole(
                          Bytes(reinterpret_cast<const unsigned char*>(text.data()), text.size())));
            if (status.ok())
                status = replacer.commit().front();
            if (!status.ok()) {
                console_.fail(path, MessageOf(status));
                ++tally_.failed;
                continue;
            }
        }
        out << console_.shown(path) << ": " << (o_.test ? "would write " : "written, ")
            << p.entries.size() << (p.entries.size() == 1 ? " entry" : " entries") << '\n';
        if (o_.test)
            for (const Entry* e : p.entries)
                out << "  " << PlaylistEntry(p.folder, e->path) << '\n';
        console_.done(path, o_.test ? "would write" : "written");
        ++tally_.changed;
    }
    std::string line = SummaryLine(tally_, EffectOf(o_.test), "playlist");
    if (failedFiles_ > 0)
        line += "; " + std::to_string(failedFiles_) + (failedFiles_ == 1 ? " file" : " files") +
                " failed";
    console_.summary(line, "playlist", EffectOf(o_.test));
}

} // namespace

std::string PlaylistEntry(const std::string& folder, const std::string& file) {
    const std::string prefix = folder == "/" ? folder : folder + "/";
    if (file.compare(0, prefix.size(), prefix) != 0)
        return file;
    const std::string relative = file.substr(prefix.size());
    // A line that begins with # would be read as a comment.
    return !relative.empty() && relative[0] == '#' ? "./" + relative : relative;
}

void MakePlaylists(const std::vector<std::string>& files, const Options& options, Console& console,
                   RunJournal& journal) {
    PlaylistMaker maker(options, console, journal);
    maker.read(files);
    std::vector<Playlist> lists = maker.group();
    if (StopRequested()) { // a playlist of the files read so far would drop the others
        console.out() << "stopped by a signal: no playlist written\n";
        lists.clear();
    }
    maker.write(lists);
}

} // namespace orvo
