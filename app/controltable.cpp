// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controltable.h"

#include <QHash>

#include <algorithm>
#include <initializer_list>

namespace orvo {

namespace {

using K = ControlKind;
// Short names keep each table row on one or two lines. ControlRow is filled by position, so a row
// that needs a start value must also spell out the font before it. That is why kForm appears in
// rows that otherwise use the form's own font, such as optFiles and cmbGenre.
constexpr FontKind kBold = FontKind::FormBold;
constexpr FontKind kArial = FontKind::Arial975;
constexpr FontKind kCourier = FontKind::Courier975;
constexpr FontKind kForm = FontKind::Form;
constexpr StartValue kSelected = StartValue::Selected;

// Tooltip of cmbPreset and cmbOld, spelling out the scheme letters. X marks a part of the filename
// to disregard.
constexpr char kSchemeTip[] = "A = artist; L = album; N = tracknumber; T = title; Y = year; "
                              "C = comment; G = genre; X = disregard";
// The tooltip of cmbNew lists the same letters without X.
constexpr char kNewSchemeTip[] =
    "A = artist; L = album; N = tracknumber; T = title; Y = year; C = comment; G = genre";
// Shared by cmbOther and cmbOtherRename; cmbOtherPl has no tooltip.
constexpr char kOtherTip[] = "Use the Help button for a list of all options";

// The top row of buttons and the input area: the window, Frame1 and Frame2.
const ControlRow kTopRowAndInput[] = {
    {"cmdAdd", K::CommandButton, nullptr, "Add Files", "", 60, 60, 840, 375},
    {"cmdRmv", K::CommandButton, nullptr, "Remove", "", 900, 60, 840, 375},
    {"cmdClear", K::CommandButton, nullptr, "Clear", "", 1740, 60, 840, 375},
    {"chkOntop", K::ToggleCheckBox, nullptr, "On Top", "Toggles \"Always On Top\"", 2580, 60, 840,
     375},
    {"cmdHelp", K::CommandButton, nullptr, "Help", "", 3420, 60, 840, 375},
    {"cmdView", K::CommandButton, nullptr, "View", "View tags", 4260, 60, 840, 375},
    {"cmdGo", K::CommandButton, nullptr, "Go", "", 5100, 60, 840, 375, kBold},
    {"Frame1", K::Frame, nullptr, "Input", "", 60, 504, 5895, 641},
    {"optFiles", K::OptionButton, "Frame1", "Files", "", 120, 260, 800, 255, kForm, kSelected},
    {"optDir", K::OptionButton, "Frame1", "Directory", "", 1100, 260, 1200, 255},
    {"lvMp3", K::ListView, nullptr, "", "", 60, 1218, 4875, 1419},
    {"Frame2", K::Frame, nullptr, "Directory", "", 60, 1236, 5895, 1401},
    {"txtPathInput", K::TextBox, "Frame2", "", "", 120, 360, 5235, 315},
    {"cmdBrowseInput", K::CommandButton, "Frame2", "...", "Browse for directory", 5420, 360, 375,
     315, kArial},
    {"chkRecursive", K::CheckBox, "Frame2", "Include subdirectories", "", 120, 900, 2200, 195},
    {"cmdAbout", K::CommandButton, "Frame2", "?", "About this program...", 5420, 960, 375, 315},
    {"SSTab1", K::TabControl, nullptr, "", "", 60, 2719, 5900, 4807},
};

// The "Tag" tab.
const ControlRow kTagTab[] = {
    {"Label1", K::Label, "SSTab1", "Filename scheme:", "Generate tags from filenames", 120, 540,
     1275, 195},
    {"chkAuto", K::CheckBox, "SSTab1", "Auto", "Auto-detect the filename scheme", 1460, 540, 700,
     195},
    {"chkCustom", K::CheckBox, "SSTab1", "Custom:", "Use your own filename scheme", 2180, 540, 900,
     195},
    {"cmbPreset", K::ComboBox, "SSTab1", "", kSchemeTip, 3070, 480, 2015, 315},
    {"cmdAddPreset", K::CommandButton, "SSTab1", "+", "Save this scheme", 5130, 480, 315, 315,
     kCourier},
    {"cmdRmvPreset", K::CommandButton, "SSTab1", "-", "Remove this scheme from presets", 5445, 480,
     315, 315, kCourier},
    {"Label8", K::Label, "SSTab1", "Artist:", "", 120, 970, 390, 195},
    {"txtArtist", K::TextBox, "SSTab1", "", "", 840, 910, 4920, 285},
    {"Label2", K::Label, "SSTab1", "Album:", "", 120, 1370, 480, 195},
    {"txtAlbum", K::TextBox, "SSTab1", "", "", 840, 1310, 4920, 285},
    {"Label16", K::Label, "SSTab1", "Title:", "", 120, 1770, 345, 195},
    {"txtTitle", K::TextBox, "SSTab1", "", "", 840, 1710, 4920, 285},
    {"Label9", K::Label, "SSTab1", "Year:", "", 120, 2170, 375, 195},
    {"txtYear", K::TextBox, "SSTab1", "", "", 840, 2110, 1900, 285},
    {"Label10", K::Label, "SSTab1", "Genre:", "", 2950, 2160, 480, 195},
    {"cmbGenre", K::ComboBox, "SSTab1", "", "", 3560, 2095, 2200, 315, kForm, StartValue::Genres},
    {"Label14", K::Label, "SSTab1", "Comment:", "", 120, 2570, 705, 195},
    {"txtComment", K::TextBox, "SSTab1", "", "", 840, 2510, 4920, 285},
    {"Label17", K::Label, "SSTab1", "User defined tags:", "Only for Ogg comments and APE v 2 tags",
     120, 2970, 1290, 195},
    {"txtUser1", K::TextBox, "SSTab1", "", "Item=value", 1500, 2910, 4260, 285},
    {"txtUser2", K::TextBox, "SSTab1", "", "Item=value", 1500, 3310, 4260, 285},
    {"cmdClearAll", K::CommandButton, "SSTab1", "Clear all fields", "", 120, 3360, 1200, 315},
    {"chkTest", K::CheckBox, "SSTab1", "Test mode", "No files will be modified (--test)", 120, 3770,
     1400, 195},
    {"chkCaps", K::CheckBox, "SSTab1", "Capitalize words", "--caps", 1800, 3770, 1900, 195},
    {"chkRemove", K::CheckBox, "SSTab1", "Remove all tags", "--remove", 3850, 3770, 1600, 195},
    {"chkOldType", K::CheckBox, "SSTab1", "Use old tag format", "--oldtype", 120, 4100, 1650, 195},
    {"chkCapsFirst", K::CheckBox, "SSTab1", "Capitalize only first word", "--Caps", 1800, 4100,
     2000, 195},
    {"chkRmvID3v2", K::CheckBox, "SSTab1", "Remove only ID3v2", "--removeid3v2", 3850, 4100, 1900,
     195},
    {"chkApe2", K::CheckBox, "SSTab1", "APEv2 with MPC", "--ape2", 120, 4430, 1600, 195},
    {"Label11", K::Label, "SSTab1", "Other options:", "", 1800, 4430, 990, 195},
    {"cmbOther", K::ComboBox, "SSTab1", "", kOtherTip, 2830, 4350, 2250, 315},
    {"cmdAddPresetOther", K::CommandButton, "SSTab1", "+", "Save other options", 5130, 4350, 315,
     315, kCourier},
    {"cmdRmvPresetOther", K::CommandButton, "SSTab1", "-", "Remove this other options preset", 5445,
     4350, 315, 315, kCourier},
};

// The "Rename" tab.
const ControlRow kRenameTab[] = {
    {"optTag", K::OptionButton, "SSTab1", "Rename from tag", "", 120, 600, 1800, 195, kForm,
     kSelected},
    {"optName", K::OptionButton, "SSTab1", "Rename from filename", "", 2040, 600, 2300, 195},
    {"Label4", K::Label, "SSTab1", "Old name scheme:", "", 120, 1020, 1320, 195},
    {"chkAutoRename", K::CheckBox, "SSTab1", "Auto", "Auto-detect old filename scheme", 1510, 1020,
     700, 195},
    {"chkCustomRename", K::CheckBox, "SSTab1", "Custom:", "Use your own old filename scheme", 2230,
     1020, 900, 195},
    {"cmbOld", K::ComboBox, "SSTab1", "", kSchemeTip, 3135, 960, 1950, 315},
    {"cmdAddPresetOld", K::CommandButton, "SSTab1", "+", "Save old name scheme", 5130, 960, 315,
     315, kCourier},
    {"cmdRmvPresetOld", K::CommandButton, "SSTab1", "-", "Remove this preset", 5445, 960, 315, 315,
     kCourier},
    {"Label5", K::Label, "SSTab1", "New name scheme:", "", 120, 1450, 1410, 195},
    {"cmbNew", K::ComboBox, "SSTab1", "", kNewSchemeTip, 1600, 1390, 3485, 315},
    {"cmdAddPresetNew", K::CommandButton, "SSTab1", "+", "Save new name scheme", 5130, 1390, 315,
     315, kCourier},
    {"cmdRmvPresetNew", K::CommandButton, "SSTab1", "-", "Remove this preset", 5445, 1390, 315, 315,
     kCourier},
    {"chkCapsRename", K::CheckBox, "SSTab1", "Capitalize words", "--caps", 120, 1880, 1700, 195},
    {"chkTestRename", K::CheckBox, "SSTab1", "Test mode", "No files will be modified (--test)",
     2520, 1880, 1575, 195},
    {"chkCapsRenameFirst", K::CheckBox, "SSTab1", "Capitalize only first word", "--Caps", 120, 2250,
     2400, 195},
    {"chkMove", K::CheckBox, "SSTab1", "Move files to subdirectories", "--move", 2520, 2250, 3015,
     195},
    {"Label12", K::Label, "SSTab1", "Other options:", "", 120, 2680, 990, 195},
    {"cmbOtherRename", K::ComboBox, "SSTab1", "", kOtherTip, 1600, 2620, 3485, 315},
    {"cmdAddPresetOtherRename", K::CommandButton, "SSTab1", "+", "Save other options", 5130, 2620,
     315, 315, kCourier},
    {"cmdRmvPresetOtherRename", K::CommandButton, "SSTab1", "-", "Remove this preset", 5445, 2620,
     315, 315, kCourier},
};

// The "Playlist" tab; the children of its three frames are placed relative to their frame.
const ControlRow kPlaylistTab[] = {
    {"Frame4", K::Frame, "SSTab1", "Sorting method", "", 120, 480, 5655, 1100},
    {"Label6", K::Label, "Frame4", "Primary sort order:", "", 120, 340, 1260, 195},
    {"cmbMethod", K::ComboBox, "Frame4", "", "", 1950, 280, 1935, 315, kForm, StartValue::SortKeys},
    {"chkSortDesc", K::CheckBox, "Frame4", "Descending order", "--sortdesc", 3950, 340, 1570, 195},
    {"chkSecond", K::CheckBox, "Frame4", "Secondary sort order:", "", 120, 740, 1830, 195},
    {"cmbMethod2", K::ComboBox, "Frame4", "", "", 1950, 680, 1935, 315, kForm,
     StartValue::SortKeys},
    {"Frame3", K::Frame, "SSTab1", "Playlist name", "", 120, 1600, 5655, 1200},
    {"optNameTags", K::OptionButton, "Frame3", "From tags", "", 120, 360, 1215, 195, kForm,
     kSelected},
    {"optNameDir", K::OptionButton, "Frame3", "Directory name", "--dirname", 1560, 360, 1500, 195},
    {"optNameCustom", K::OptionButton, "Frame3", "Custom:", "--plname", 120, 760, 900, 195},
    {"txtCustomName", K::TextBox, "Frame3", "", "", 1100, 700, 4400, 285},
    {"Frame5", K::Frame, "SSTab1", "", "", 120, 2800, 5655, 1400},
    {"optPlaylist", K::OptionButton, "Frame5", "One playlist per directory", "--playlist", 120, 240,
     2200, 255},
    {"optOneplaylist", K::OptionButton, "Frame5", "One playlist from all files", "--oneplaylist",
     2500, 240, 2500, 255},
    {"optPlaylists", K::OptionButton, "Frame5", "One playlist per album in current directory",
     "--playlists", 120, 600, 3300, 255},
    {"Label3", K::Label, "Frame5", "Save playlist in:", "", 120, 1005, 1095, 195},
    {"txtPath", K::TextBox, "Frame5", "", "", 1300, 940, 3700, 285},
    {"cmdBrowse", K::CommandButton, "Frame5", "...", "Browse", 5100, 940, 450, 285, kArial},
    {"Label7", K::Label, "SSTab1", "Other options:", "", 140, 4380, 990, 195},
    {"cmbOtherPl", K::ComboBox, "SSTab1", "", "", 1200, 4320, 3870, 315},
    {"cmdAddPresetOtherPl", K::CommandButton, "SSTab1", "+", "Save", 5130, 4320, 315, 315,
     kCourier},
    {"cmdRmvPresetOtherPl", K::CommandButton, "SSTab1", "-", "Remove the selected preset", 5445,
     4320, 315, 315, kCourier},
};

// The order in which the settings file stores and restores the values: it is the order of the
// window's control collection, and a later value can undo an earlier one (the last of two
// selected option buttons of a group wins; "On Top" is applied last).
const char* const kValueOrder[] = {
    "chkRecursive",    "txtPathInput",  "optDir",         "optFiles",
    "chkMove",         "cmbOtherPl",    "txtPath",        "optPlaylists",
    "optOneplaylist",  "optPlaylist",   "txtUser2",       "txtUser1",
    "chkSecond",       "cmbMethod2",    "chkSortDesc",    "cmbMethod",
    "txtCustomName",   "optNameCustom", "optNameDir",     "optNameTags",
    "txtTitle",        "chkRmvID3v2",   "chkTestRename",  "chkTest",
    "chkCustomRename", "chkAutoRename", "chkCustom",      "chkAuto",
    "chkApe2",         "optName",       "optTag",         "chkCapsRenameFirst",
    "chkCapsFirst",    "txtComment",    "chkRemove",      "cmbNew",
    "cmbOld",          "cmbGenre",      "cmbOtherRename", "chkCapsRename",
    "cmbOther",        "chkOldType",    "chkCaps",        "txtYear",
    "txtArtist",       "txtAlbum",      "cmbPreset",      "chkOntop",
};

// Copies each row by value, so the static tables keep tab at its default and only the copy
// appended to all carries the tab number. N is deduced from the array, so a table can grow without
// a count to update.
template <std::size_t N>
void AppendTable(QList<ControlRow>& all, const ControlRow (&table)[N], int tab) {
    for (ControlRow row : table) {
        row.tab = tab;
        all.append(row);
    }
}

// Rows come out in table order, which is the order of creation and focus. The tab numbers 0, 1 and
// 2 are positions in TabCaptions, so the two lists must change together. kTopRowAndInput gets -1,
// the same as the default, so its rows stay outside the tab control.
QList<ControlRow> BuildTableRows() {
    QList<ControlRow> rows;
    AppendTable(rows, kTopRowAndInput, -1);
    AppendTable(rows, kTagTab, 0);
    AppendTable(rows, kRenameTab, 1);
    AppendTable(rows, kPlaylistTab, 2);
    return rows;
}

// Compares the text, not the pointers. Equal literals in different tables need not share an
// address, so comparing pointers could miss a match.
bool Named(const ControlRow& row, const char* name) {
    return qstrcmp(row.name, name) == 0;
}

// A value control left out of kValueOrder would be neither kept by the settings nor read by a
// job, and a name there that no table holds would be dropped; either stops the program at its
// first look at the table.
QList<ControlRow> BuildFormControls() {
    // Works on ControlTableRows, so every row here already carries its tab number. The first call
    // builds that list if it does not exist yet.
    const QList<ControlRow>& tables = ControlTableRows();
    QList<ControlRow> all;
    // First pass: the controls without a value, in table order, so a container still comes before
    // what it holds.
    for (const ControlRow& row : tables) {
        if (!HoldsValue(row.kind))
            all.append(row);
    }
    // Second pass: the value controls, in the order of kValueOrder. A name that no table holds, or
    // one that names a label, frame or button, stops the program.
    for (const char* name : kValueOrder) {
        const auto it = std::find_if(tables.cbegin(), tables.cend(),
                                     [name](const ControlRow& row) { return Named(row, name); });
        if (it == tables.cend() || !HoldsValue(it->kind))
            qFatal("The order of the values names \"%s\", which is no value control", name);
        // find_if gives the first row of that name. Listing a name twice in kValueOrder appends it
        // twice, which the third pass catches.
        all.append(*it);
    }
    // Third pass: every table row must now appear exactly once by name. Zero means a value control
    // was left out of kValueOrder. Two means a name was listed twice there, or two rows without a
    // value share a name. Once these checks pass, the result holds as many rows as the tables.
    for (const ControlRow& row : tables) {
        const auto times = std::count_if(
            all.cbegin(), all.cend(), [&row](const ControlRow& r) { return Named(r, row.name); });
        if (times != 1)
            qFatal("The control \"%s\" stands %d times in the window's collection", row.name,
                   int(times));
    }
    return all;
}

} // namespace

// Maps the kind to the name the settings files use. ToggleCheckBox shares "CheckBox" with the
// plain check box, so chkOntop cannot be told from one by its type name, and the tab control
// answers "SSTab". A value outside the enumerators falls through the switch to the empty string.
const char* TypeName(ControlKind kind) {
    switch (kind) {
    case K::CommandButton:
        return "CommandButton";
    case K::CheckBox:
    case K::ToggleCheckBox:
        return "CheckBox";
    case K::OptionButton:
        return "OptionButton";
    case K::TextBox:
        return "TextBox";
    case K::ComboBox:
        return "ComboBox";
    case K::Label:
        return "Label";
    case K::Frame:
        return "Frame";
    case K::ListView:
        return "ListView";
    case K::TabControl:
        return "SSTab";
    }
    return "";
}

// Five kinds keep a value. Command buttons, labels, frames, the list view and the tab control fall
// to default and keep none. That is why they head FormControls and do not stand in kValueOrder.
bool HoldsValue(ControlKind kind) {
    switch (kind) {
    case K::CheckBox:
    case K::ToggleCheckBox:
    case K::OptionButton:
    case K::TextBox:
    case K::ComboBox:
        return true;
    default:
        return false;
    }
}

// Built once, on the first call, and kept for the rest of the run. C++ makes this initialisation
// happen only once even when threads race to it. The returned reference stays valid until the
// program ends.
const QList<ControlRow>& ControlTableRows() {
    static const QList<ControlRow> rows = BuildTableRows();
    return rows;
}

// The first call runs BuildFormControls and its checks. A wrong kValueOrder therefore stops the
// program at whatever first asks for the collection or for a row by name.
const QList<ControlRow>& FormControls() {
    static const QList<ControlRow> all = BuildFormControls();
    return all;
}

const ControlRow* FindControlRow(const QString& name) {
    // Maps each name to its row inside the static FormControls list. The pointers stay valid
    // because that list is built once and never changed.
    static const QHash<QString, const ControlRow*> byName = [] {
        QHash<QString, const ControlRow*> map;
        for (const ControlRow& row : FormControls())
            map.insert(QString::fromLatin1(row.name), &row);
        return map;
    }();
    // The match is exact and case-sensitive. A name that is not a main-window control, such as the
    // About window's cmdOK, gives nullptr.
    return byName.value(name, nullptr);
}

// The names stand in alphabetical order ignoring case, so JPop comes after Jazz+Funk and before
// Jungle.
const QStringList& GenreNames() {
    static const QStringList names = {
        "A capella",
        "Acid",
        "Acid Jazz",
        "Acid Punk",
        "Acoustic",
        "Alternative",
        "AlternRock",
        "Ambient",
        "Anime",
        "Avantgarde",
        "Ballad",
        "Bass",
        "Beat",
        "Bebob",
        "Big Band",
        "Black Metal",
        "Bluegrass",
        "Blues",
        "Booty Bass",
        "BritPop",
        "Cabaret",
        "Celtic",
        "Chamber Music",
        "Chanson",
        "Chorus",
        "Christian Gangsta",
        "Christian Rap",
        "Christian Rock",
        "Classic Rock",
        "Classical",
        "Club",
        "Club House",
        "Comedy",
        "Contemporary C",
        "Country",
        "Crossover",
        "Cult",
        "Dance",
        "Dance Hall",
        "Darkwave",
        "Death Metal",
        "Disco",
        "Dream",
        "Drum & Bass",
        "Drum Solo",
        "Duet",
        "Easy Listening",
        "Electronic",
        "Ethnic",
        "Euro-House",
        "Euro-Techno",
        "Eurodance",
        "Fast-Fusion",
        "Folk",
        "Folk/Rock",
        "Folklore",
        "Freestyle",
        "Funk",
        "Fusion",
        "Game",
        "Gangsta",
        "Goa",
        "Gospel",
        "Gothic",
        "Gothic Rock",
        "Grunge",
        "Hard Rock",
        "Hardcore",
        "Heavy Metal",
        "Hip-Hop",
        "House",
        "Humour",
        "Indie",
        "Industrial",
        "Instrumental",
        "Instrumental Pop",
        "Instrumental Rock",
        "Jazz",
        "Jazz+Funk",
        "JPop",
        "Jungle",
        "Latin",
        "Lo-Fi",
        "Meditative",
        "Merengue",
        "Metal",
        "Musical",
        "National Folk",
        "Native American",
        "NegerPunk",
        "New Age",
        "New Wave",
        "Noise",
        "Oldies",
        "Opera",
        "Other",
        "Polka",
        "Polsk Punk",
        "Pop",
        "Pop-Folk",
        "Pop/Funk",
        "Porn Groove",
        "Power Ballad",
        "Pranks",
        "Primus",
        "Progressive Rock",
        "Psychadelic",
        "Psychedelic Rock",
        "Punk",
        "Punk Rock",
        "R&B",
        "Rap",
        "Rave",
        "Reggae",
        "Retro",
        "Revival",
        "Rhythmic Soul",
        "Rock",
        "Rock & Roll",
        "Salsa",
        "Samba",
        "Satire",
        "Showtunes",
        "Ska",
        "Slow Jam",
        "Slow Rock",
        "Sonata",
        "Soul",
        "Sound Clip",
        "Soundtrack",
        "Southern Rock",
        "Space",
        "Speech",
        "Swing",
        "Symphonic Rock",
        "Symphony",
        "SynthPop",
        "Tango",
        "Techno",
        "Techno-Industrial",
        "Terror",
        "Thrash Metal",
        "Top 40",
        "Trailer",
        "Trance",
        "Tribal",
        "Trip-Hop",
        "Vocal",
    };
    return names;
}

// The keys keep the order written here, starting with tracknumber; they are not sorted
// alphabetically.
const QStringList& SortKeys() {
    static const QStringList keys = {
        "tracknumber", "duration",  "size",       "name",        "path",
        "basename",    "extension", "attrib",     "time_access", "time_create",
        "bitrate",     "channels",  "samplerate", "format",      "artist",
        "album",       "title",     "comment",    "genre",       "year",
    };
    return keys;
}

// A caption's position is the tab number that BuildTableRows gives that tab's rows: Tag 0, Rename
// 1, Playlist 2.
const QStringList& TabCaptions() {
    static const QStringList captions = {"Tag", "Rename", "Playlist"};
    return captions;
}

} // namespace orvo
