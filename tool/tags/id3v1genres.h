// The genres of ID3v1 tags, which keep a genre as its number in a fixed list.
#pragma once

#include <taglib/tstring.h>

namespace orvo {

// The number of `name` in the ID3v1 list, also for the spellings of the front end's genre list
// that differ from TagLib's ("AlternRock", "Psychadelic"); 255, "none", for any other name.
int Id3v1GenreNumber(const TagLib::String& name);

} // namespace orvo
