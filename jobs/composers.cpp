// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/composers.h"

#include "base/text.h"
#include "jobs/jobtext.h"

#include <array>
#include <utility>

namespace orvo {

namespace {

// The window's "tracknumber" is the tool's "track"; every other key passes as it stands, and
// gets quotes only when it would otherwise not reach the tool as one word.
QString SortKey(const QString& key) {
    return key == QLatin1String("tracknumber") ? QStringLiteral("track") : ArgumentWord(key);
}

// The "Other options:" text is options by design and goes in unquoted; only a line break from an
// edited preset file is made a blank, since the option file is one line.
void AppendOther(QString& options, const QString& other) {
    if (!other.isEmpty())
        options += QChar(' ') + OneLine(other);
}

} // namespace

// Each option is appended to one string in a fixed order: removal, then auto or scheme, then
// fields, then switches, then the typed extra options.
std::optional<QString> ComposeTagOptions(const ControlValues& tab) {
    const bool remove = tab.checked("chkRemove");
    const bool removeId3v2 = tab.checked("chkRmvID3v2");
    // Removal skips every other control except chkTest; if both removal boxes are checked,
    // "--removeid3v2" wins over "--remove".
    if (remove || removeId3v2) {
        QString options = removeId3v2 ? "--removeid3v2" : "--remove";
        if (tab.checked("chkTest"))
            options += " --test";
        return options;
    }

    QString options;
    if (tab.checked("chkAuto"))
        options = "--auto";
    // A checked "Custom:" overwrites the "--auto" set above rather than appending to it, so the
    // scheme always comes with "--auto". An empty scheme returns before any field is read.
    if (tab.checked("chkCustom")) {
        const QString scheme = tab.text("cmbPreset");
        if (scheme.isEmpty())
            return std::nullopt;
        options = "--auto --scheme " + QuotedArgument(scheme);
    }

    // Fields are written in this table's order, and an empty text adds nothing. Both user fields
    // use "-t", so two filled fields give two "-t" options.
    static const std::array<std::pair<const char*, const char*>, 8> fields{{
        {"txtAlbum", " --album "},
        {"txtArtist", " --artist "},
        {"txtTitle", " --title "},
        {"txtYear", " --year "},
        {"cmbGenre", " --genre "},
        {"txtComment", " --comment "},
        {"txtUser1", " -t "},
        {"txtUser2", " -t "},
    }};
    for (const auto& [control, option] : fields) {
        const QString value = tab.text(control);
        if (!value.isEmpty())
            options += option + QuotedArgument(value);
    }

    static const std::array<std::pair<const char*, const char*>, 5> switches{{
        {"chkCaps", " --caps"},
        {"chkCapsFirst", " --Caps"},
        {"chkOldType", " --oldtype"},
        {"chkApe2", " --ape2"},
        {"chkTest", " --test"},
    }};
    for (const auto& [control, option] : switches) {
        if (tab.checked(control))
            options += option;
    }
    AppendOther(options, tab.text("cmbOther"));
    return options;
}

QString ComposeRenameOptions(const ControlValues& tab) {
    const QString newScheme = QuotedArgument(tab.text("cmbNew"));
    QString options;
    // optTag beats chkAutoRename. cmbOld is read only in the last case. The new scheme is quoted
    // even when empty, so empty texts still give `--rename "" --scheme ""`.
    if (tab.chosen("optTag"))
        options = "--rentag --scheme " + newScheme;
    else if (tab.checked("chkAutoRename"))
        options = "--autoscheme --rename " + newScheme;
    else
        options = "--rename " + newScheme + " --scheme " + QuotedArgument(tab.text("cmbOld"));

    static const std::array<std::pair<const char*, const char*>, 4> switches{{
        {"chkMove", " --move"},
        {"chkCapsRename", " --caps"},
        {"chkCapsRenameFirst", " --Caps"},
        {"chkTestRename", " --test"},
    }};
    for (const auto& [control, option] : switches) {
        if (tab.checked(control))
            options += option;
    }
    AppendOther(options, tab.text("cmbOtherRename"));
    return options;
}

PlaylistOptions ComposePlaylistOptions(const ControlValues& tab) {
    PlaylistOptions result;
    const QString folder = tab.text("txtPath");
    // "D:\Music" gives the lines "D:" and `cd "D:\Music"`, with any % doubled by ScriptPath. The
    // single playlist option never changes folder.
    if (!tab.chosen("optPlaylist") && !folder.isEmpty()) {
        result.folderChangeLines = {folder.left(2), "cd " + Quoted(ScriptPath(folder))};
    }

    QString& options = result.options;
    // Option buttons are tested in turn, so the last one chosen wins. If none is chosen, the text
    // starts with the blank of " --sort".
    if (tab.chosen("optPlaylist"))
        options = "--playlist";
    if (tab.chosen("optOneplaylist"))
        options = "--oneplaylist";
    if (tab.chosen("optPlaylists"))
        options = "--playlists";

    // The sort key is always written. An empty cmbMethod passes through ArgumentWord unchanged,
    // leaving " --sort " with nothing after it.
    options += " --sort " + SortKey(tab.text("cmbMethod"));
    if (tab.checked("chkSecond"))
        options += " --sort+ " + SortKey(tab.text("cmbMethod2"));
    if (tab.checked("chkSortDesc"))
        options += " --sortdesc";
    if (tab.chosen("optNameDir"))
        options += " --dirname";
    if (tab.chosen("optNameCustom"))
        options += " --plname " + QuotedArgument(tab.text("txtCustomName"));
    AppendOther(options, tab.text("cmbOtherPl"));
    return result;
}

} // namespace orvo
