// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a change to a file's tags leaves its audio as it was.
//
// TagLib trusts the size fields of the tags it reads: a damaged one makes it write a tag over
// part of the audio, or remove audio with a tag. So before a changed file is written, its audio
// is found in the old and in the new bytes from the audio's own structure (frame headers,
// blocks, pages, atoms and chunks), never from a tag's size field, and the two are compared.
// Pure functions over bytes: the caller holds them in memory or maps them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "tool/audio/readat.h"
#include "tool/base/bytes.h"

namespace orvo {

// The families of formats whose audio lies the same way in their files.
enum class AudioLayout {
    Mpeg,         // MPEG frames between ID3v2 and ID3v1/APE tags (.mp3, .mp2)
    Flac,         // FLAC frames after the metadata blocks
    Ogg,          // Ogg pages of Vorbis, Opus, Speex or FLAC packets
    Musepack,     // audio up to the APE/ID3v1 tags at the end
    WavPack,      // blocks "wvpk", likewise
    MonkeysAudio, // likewise
    Mp4,          // the payload of the mdat atoms
    Wav,          // the payload of the data chunk
    Aiff,         // the payload of the SSND chunk
    Asf,          // all after the Header Object: the Data Object's packets, the indexes
    TrueAudio,    // the header, seek table and frames between ID3v2 and ID3v1 tags
    Module,       // all of a tracker module but its title and names (MOD, S3M, XM, IT)
    Unknown,      // no comparison is made
};

enum class AudioVerdict {
    Intact,          // the audio is byte for byte as it was
    SizeField,       // a tag's size field points into the audio
    Changed,         // the audio would change
    NotFound,        // the file holds no audio where its format puts it
    NotChecked,      // orvo cannot compare the audio of this format
    ContainerBroken, // the new file's chunks would not hold its sound, or lose a chunk
    Streamed,        // likewise, of a file written as a stream whose sizes could not be mended
    Multiplexed, // Ogg with streams at once, where TagLib takes one stream's packets for another's
};

// Where a file's audio lies: byte ranges [first, second) in file order.
struct AudioRanges {
    bool found = false;
    // A tag's size field claims bytes of the audio (found) or hides where the audio ends (not
    // found); TagLib would write over the audio or cut it.
    bool sizeFieldIntoAudio = false;
    std::vector<std::pair<size_t, size_t>> ranges;
};

// The audio of a file of any layout but Ogg (whose packets are compared instead) and Unknown.
AudioRanges FindAudio(AudioLayout layout, Bytes file);

// The same for a change written in place, whose new bytes need only miss the audio: found from
// the start of the file and the tags at its end only (MPEG frames are not walked, so that a
// large file is not read whole); wider than FindAudio's ranges where anything lies between the
// audio and the tags at the end.
AudioRanges FindAudioBounds(AudioLayout layout, Bytes file);

// Compares the audio of a file before and after its tags were changed.
AudioVerdict CompareAudio(AudioLayout layout, Bytes before, Bytes after);

// WAV and AIFF: whether the new file's form holds its sound chunk whole within the form's size,
// and every chunk of the old file but the tags, in order and byte for byte. Intact for other
// layouts. Only headers and the small chunks are read from `after`.
AudioVerdict CheckContainer(AudioLayout layout, Bytes before, uint64_t afterSize,
                            const ReadAt& after);

// Bytes to put at `offset`.
struct FilePatch {
    uint64_t offset;
    std::vector<unsigned char> bytes;
};

// A WAV or AIFF file written as a stream (its sound chunk claims more than the file holds, or
// nothing while sound follows) gets the sizes that make its sound run to the end of the file,
// or to tag chunks proven there, and its form hold it all: the size fields to write before
// TagLib reads the file. Nothing for any other file, and for one whose sound is too long for a
// chunk.
std::vector<FilePatch> MendStreamedSizes(uint64_t size, const ReadAt& read);

// Ogg with one stream, where a change keeps the audio pages byte for byte: where its first page
// after the header packets begins (nothing for any other file, or one with no audio page); and
// whether new header pages, which must fill the same number of pages numbered from 0 and
// carry every header packet but the comment as it was, may stand before those pages. Then
// the audio is proven unchanged without reading it.
std::optional<uint64_t> OggAudioStart(Bytes before);
AudioVerdict CompareOggHeads(Bytes beforeHead, Bytes afterHead);

// Ogg with one stream of Vorbis, Opus or Speex: where the pages after its header packets begin,
// so that TagLib may be given the header pages alone to change the comment (nothing for any
// other file). FollowOggHead then tells what the pages after them need to follow the new
// header pages: where these take more or fewer pages, each following page's sequence number
// moved by as many, as TagLib numbers them, with its checksum: 8 bytes at 18 of each page, at
// offsets in `rest`, up to the stream's last page. The checksum is moved with the number rather
// than summed again, so that a page whose sum was wrong stays so.
std::optional<uint64_t> OggHeadersEnd(Bytes file);
std::vector<FilePatch> FollowOggHead(Bytes oldHead, Bytes newHead, Bytes rest);
// By how many the numbers of the pages after the header pages move (modulo 2^32); 0 where they
// keep them, and FollowOggHead reads none of them.
uint32_t OggPageShift(Bytes oldHead, Bytes newHead);

// TagLib 1.13 writes the comment block of Ogg FLAC without its "last block" flag; where that
// block was the last, no decoder finds the end of the metadata any more. Read after TagLib's
// save: the flag to set again and the page's new checksum; nothing where the chain is whole.
std::vector<FilePatch> MendOggFlacChain(uint64_t size, const ReadAt& read);

// A text field of a tracker module that a change of its tags writes.
struct ModuleField {
    enum class Kind {
        Title,
        InstrumentName, // the comment's lines, one a name, instruments first
        SampleName,
        Message,      // IT: the rest of the comment, in place or at the end of the file
        MessagePlace, // IT: the header's fields that tell where the message lies
    } kind;
    uint64_t offset;
    uint64_t length;
};

// The fields of a module, in the order the comment's lines fill them; nothing where a pointer
// or size of the module does not lead to what it must (an instrument's or sample's header, a
// message that overlaps no pattern or sample).
std::optional<std::vector<ModuleField>> FindModuleFields(uint64_t size, const ReadAt& read);

// Whether the change mended the sizes of a WAV or AIFF file written as a stream.
bool SoundSizeMended(AudioLayout layout, Bytes before, uint64_t afterSize, const ReadAt& after);

// The reason printed when a file is not written; empty for Intact.
const char* RefusalReason(AudioVerdict verdict);

} // namespace orvo
