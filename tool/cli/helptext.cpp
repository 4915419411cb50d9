// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/cli/cmdline.h"

namespace orvo {

// Each part goes through std::to_string, so the three version macros must expand to integers.
// Major 1, minor 5 and patch 1 give "orvo 1.5.1".
std::string VersionText() {
    return "orvo " + std::to_string(ORVO_VERSION_MAJOR) + "." + std::to_string(ORVO_VERSION_MINOR) +
           "." + std::to_string(ORVO_VERSION_PATCH);
}

// Every line fits a terminal of 80 columns, so that no word is broken; the options come first,
// the rules a reader looks up once (names, words from a file) last.
const char* HelpText() {
    // The text is a raw string literal, so everything between R"( and )" is kept byte for byte. It
    // starts at "Usage:" and ends with the line break after "2 usage error.". Backslashes and
    // quotes such as "12\" Mix" and "/music/a\b\\" print exactly as they stand and need no
    // escaping. A line added here should stay within 80 columns like the rest. The --sort key list
    // should keep the order of SortKeys(), which lists the keys in the order the help gives them.
    // The pointer returned refers to static storage and stays valid for the whole run.
    return R"(Usage: orvo [options] [files and folders]
Shows, writes or removes the tags of audio files, renames them and makes
playlists; without options the tags are shown. An argument @FILE stands for
the words in FILE (see "Words from a file" below).

Inputs
  --recursive        folders also give the files of their subfolders; linked
                     folders inside are not entered (a folder named on the
                     command line is read even through a link), and no
                     folder is read twice
  --test             change nothing on disk; print what would change, file
                     by file
  --help, -h         print this help
  --version          print the version of orvo
  --                 every word after it is a file or folder, even one that
                     begins with -

Tags
  --artist "TEXT"    set the artist (an empty TEXT removes the field; so for
                     all fields)
  --album "TEXT"     set the album
  --title "TEXT"     set the title
  --year "YEAR"      set the year, a number such as 1999
  --genre "TEXT"     set the genre
  --comment "TEXT"   set the comment
  -t "ITEM=VALUE"    set a free field: Vorbis comment, APE item, ID3v2 user
                     text (TXXX) frame or MP4 free-form atom; may be given
                     more than once
  --auto             take tags from each file's name, detecting its scheme
                     among the common ones (N - A - T, A - N - T, N - T,
                     A - T, N. T ...); a number that begins a name, followed
                     by a blank, a dot or a dash, is its track number; the
                     report names the scheme detected
  --auto --scheme "S"
                     take tags from each file's name (without its
                     extension) read by S
  --caps             capitalise every word of each value written
  --Caps             capitalise only the first word of each value written
  --oldtype          write ID3v2.3 tags (MP3): new tags, and ID3v2.4 tags
                     turned into ID3v2.3; without it a new tag is ID3v2.4
                     and an ID3v2.3 tag stays ID3v2.3
  --ape2             write APEv2 tags to Musepack files; without it a
                     Musepack file keeps the APEv2 tag it has, and one
                     without gets an ID3v1 tag (no free fields)
  --remove           remove every tag (with FLAC and Vorbis pictures)
  --removeid3v2      remove only the ID3v2 tag (MP3, FLAC, and one in front
                     of Monkey's Audio, Musepack or WavPack audio)

Renaming (the extension stays; an existing file is never overwritten)
  --rentag --scheme "NEW"
                     new names from the tags
  --rename "NEW" --scheme "OLD"
                     new names from the old names read by OLD
  --autoscheme --rename "NEW"
                     new names from the old names, their scheme detected as
                     with --auto and named in the report
  --move             a / in NEW makes subfolders; without it NEW cannot
                     hold one
  --caps, --Caps     capitalise the values put into the new names

Playlists (extended M3U)
  --playlist         one playlist per folder of the inputs, saved in that
                     folder
  --oneplaylist      one playlist of all inputs, saved in the current folder
  --playlists        one playlist per album, saved in the current folder
  --sort KEY         sort by KEY: track (or tracknumber), duration, size,
                     name, path, basename, extension, attrib, time_access,
                     time_create, bitrate, channels, samplerate, format,
                     artist, album, title, comment, genre, year; text by
                     the language of the locale, numbers in names by value
  --sort+ KEY        sort entries that --sort finds equal by KEY; ties last
                     go by path
  --sortdesc         sort in descending order
  --dirname          name a playlist after the folder that holds its files
  --plname "NAME"    name the playlist NAME

Undo
  --undo             take back the last run that changed files and is not
                     yet taken back (an undo run itself is taken back by
                     naming its number); with --test, print what it would
                     restore
  --undo N           take back run N
  --history          list the runs kept, newest last, with their numbers
  --history N        list what run N changed and which files failed
  Every run that changes files keeps a journal of what it changed in
  $XDG_STATE_HOME/orvo (else ~/.local/state/orvo): the bytes of the tags it
  replaced and wrote, its renames and the playlists it wrote. The last 50
  runs are kept, at most 1 GiB of journals. A file that changed since the
  run is left as it is and named; the others get back their bytes, names
  and folders of before, and a playlist the run made is removed. An undo is
  a run too: undoing it does the run again.

Schemes
  Letters: A artist, L album, N track number, T title, Y year, C comment,
  G genre, X a part to disregard (old names only). Every other character
  stands for itself. In an old name scheme a / reads the names of the folders
  above too ("A/L/N - T"); no scheme may begin or end with a / or hold //,
  which would name no folder.

Writing tags
  Fields given as options win over fields read from names. MP3 files get
  ID3v2 (and an existing ID3v1 or APE tag is kept up to date); Ogg and FLAC
  get Vorbis comments; WavPack and Monkey's Audio get APEv2. A field is
  written only where its value changes: the same track number keeps its total
  (3/12), a new one too (5/12), and a year keeps the full date it is the year
  of (2001-05-12); fields and frames no option names stay as they are. An
  ID3v1 tag keeps a genre as its number in the ID3v1 list. Each file's report
  lists every field that changes, also those a change of tag version touches.
  Every change is written to a copy that replaces the file in one step, so a
  file is never left half written; a file with other hard links, or one whose
  owner a copy cannot keep, is written in place after its new contents were
  saved beside it, and the next run in that folder finishes such a write if
  it was interrupted. Files the user may not write are left alone (permission
  denied). A file whose audio would change is left alone too: orvo compares
  the audio of MP3, MP2, FLAC, Ogg, Musepack, WavPack, Monkey's Audio, MP4,
  WAV and AIFF files before and after, and does not write files of other
  formats.

Names
  Track numbers get two digits (01). In the values put into a name, control
  characters and / \ : ? * < > | " become _, so that the names also fit FAT,
  exFAT and NTFS (memory cards, Windows shares); the text typed in NEW itself
  is kept as typed. Without --dirname or --plname a playlist is named after
  the artist and album of its files; in its name the same characters become
  _. Entries below the playlist's folder are written relative to it.

Files and folders
  A folder gives its .mp3 .ogg .mpc .mp+ .aac .ape .wv .flac files in name
  order; a file named by itself is taken whatever its extension. A file given
  twice, also under another name (a link), is worked on once.

Words from a file
  An argument @FILE stands for the words in FILE, read by the C runtime's
  rules: blanks, tabs and line ends separate; double quotes group (a line end
  also closes one); \" is a literal double quote, and backslashes are literal
  unless they precede a quote, where 2n of them stand for n: "12\" Mix" is
  the word 12" Mix, "/music/a\b\\" is /music/a\b\. Words from FILE are not
  expanded again.

Exit status: 0 done, 1 some file failed (each is named with the reason),
2 usage error.
)";
}

} // namespace orvo
