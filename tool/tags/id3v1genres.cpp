#include "tool/tags/id3v1genres.h"

#include <taglib/id3v1genres.h>

namespace orvo {

namespace {

struct Spelling {
    const char* name;
    int number;
};

// The names of the front end's genre list that TagLib spells another way, or, for 133, renamed.
// clang-format off
const Spelling kOtherSpellings[] = {
    {"AlternRock",         40},
    {"Psychadelic",        67},
    {"Fast-Fusion",        84},
    {"A capella",         123},
    {"Club House",        128},
    {"NegerPunk",         133},
    {"Christian Gangsta", 136},
    {"Contemporary C",    140},
    {"JPop",              146},
    {"SynthPop",          147},
};
// clang-format on

} // namespace

int Id3v1GenreNumber(const TagLib::String& name) {
    for (const Spelling& s : kOtherSpellings)
        if (name == s.name)
            return s.number;
    return TagLib::ID3v1::genreIndex(name);
}

} // namespace orvo
