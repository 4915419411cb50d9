// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/runs/tagstep.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <taglib/tfile.h>

#include "tool/audio/guard.h"
#include "tool/audio/id3v2.h"
#include "tool/base/fd.h"
#include "tool/base/inputfile.h"
#include "tool/base/paths.h"
#include "tool/contents/mappedfile.h"
#include "tool/contents/piecestream.h"
#include "tool/tags/audiofile.h"
#include "tool/tags/formats.h"
#include "tool/tags/keptframes.h"
#include "tool/tags/keptitems.h"
#include "tool/tags/tagdiff.h"

namespace orvo {

namespace {

constexpr const char* kUnreadable =
    "the tags written could not be read back; the file is left as it was";
constexpr const char* kSoundMended = "sound chunk size mended";

// `read` receives the file's identity, by which it is replaced only while it is unchanged. The
// target was resolved from any link before, so a link in its place now was swapped in.
bool ReadWholeFile(const std::string& path, TagLib::ByteVector& data, OriginalFile& read,
                   std::string& error) {
    struct stat st;
    const Fd fd = OpenRegularFile(path, Links::Refuse, st, error);
    if (!fd)
        return false;
    if (uint64_t(st.st_size) > PieceStream::kLongestBlock) {
        error = kClaimsTooMuch;
        return false;
    }
    read = OriginalFile::Of(fd.get());
    read.fd = -1; // closed below: the new contents reuse nothing of it
    data.resize(static_cast<unsigned int>(st.st_size));
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::read(fd.get(), data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    if (done != data.size()) {
        error = std::string("cannot read the file: ") + std::strerror(errno);
        return false;
    }
    return true;
}

Bytes BytesOf(const TagLib::ByteVector& v) {
    return Bytes(reinterpret_cast<const unsigned char*>(v.data()), v.size());
}

ReadAt ReaderOfPieces(const PieceStream& pieces) {
    return [&pieces](uint64_t offset, unsigned char* out, size_t n) {
        const TagLib::ByteVector got = pieces.read(offset, n);
        std::copy(got.begin(), got.end(), out);
        return got.size() == n;
    };
}

// A change that would alter the audio is refused, whatever TagLib made of the tags: the audio
// is found in the old and in the new bytes and compared.
bool AudioIntactInBytes(AudioLayout layout, Bytes before, Bytes after, FileReport& r) {
    const AudioVerdict verdict = CompareAudio(layout, before, after);
    if (verdict == AudioVerdict::Intact) {
        if (SoundSizeMended(layout, before, after.size(), ReaderOf(after)))
            r.notes.push_back(kSoundMended);
        return true;
    }
    r.error = RefusalReason(verdict);
    return false;
}

// Whether the audio of the original lies in the new contents as it was, judged from the pieces:
// its bounds are found without trusting a tag's size field, and the bytes inside them must be
// runs of the original, kept in order and not cut. In place (`where` kept) they also stay
// where they were. Ogg pages are renumbered by a change, so Ogg audio is compared by packets.
bool AudioIntactInPieces(AudioLayout layout, Bytes original, const PieceStream& pieces,
                         FileReport& r) {
    if (layout == AudioLayout::Unknown) {
        r.error = RefusalReason(AudioVerdict::NotChecked);
        return false;
    }
    const AudioRanges audio = FindAudioBounds(layout, original);
    if (!audio.found) {
        r.error = RefusalReason(audio.sizeFieldIntoAudio ? AudioVerdict::SizeField
                                                         : AudioVerdict::NotFound);
        return false;
    }
    for (const auto& [begin, end] : audio.ranges)
        if (!pieces.keepsRun(begin, end)) {
            r.error = RefusalReason(audio.sizeFieldIntoAudio ? AudioVerdict::SizeField
                                                             : AudioVerdict::Changed);
            return false;
        }
    const ReadAt after = ReaderOfPieces(pieces);
    const AudioVerdict form = CheckContainer(layout, original, pieces.size(), after);
    if (form != AudioVerdict::Intact) {
        r.error = RefusalReason(form);
        return false;
    }
    if (SoundSizeMended(layout, original, pieces.size(), after))
        r.notes.push_back(kSoundMended);
    return true;
}

// Where the original's bytes from `from` to its end lie in the new contents as one run of
// kept bytes that ends them; nothing where they do not.
std::optional<uint64_t> WhereKeptToTheEnd(const PieceStream& pieces, uint64_t from,
                                          uint64_t originalSize) {
    if (from >= originalSize || !pieces.keepsRun(from, originalSize))
        return std::nullopt;
    uint64_t at = 0;
    for (const PieceRun& run : pieces.runs()) {
        if (!run.bytes && run.from <= from && from < run.from + run.length) {
            const uint64_t where = at + (from - run.from);
            return where + (originalSize - from) == pieces.size() ? std::optional(where)
                                                                  : std::nullopt;
        }
        at += run.length;
    }
    return std::nullopt;
}

// Ogg pages are renumbered where a change needs more or fewer header pages; where it does not,
// the audio pages stay byte for byte, which the pieces prove without reading them, and only the
// header pages are compared. Otherwise every packet is compared, in memory.
bool OggIntactInPieces(Bytes original, const PieceStream& pieces, FileReport& r) {
    if (const std::optional<uint64_t> start = OggAudioStart(original)) {
        if (const std::optional<uint64_t> at = WhereKeptToTheEnd(pieces, *start, original.size())) {
            const TagLib::ByteVector head = pieces.read(0, *at);
            if (head.size() == *at &&
                CompareOggHeads(original.first(*start), BytesOf(head)) == AudioVerdict::Intact)
                return true;
        }
    }
    if (pieces.size() > PieceStream::kLongestBlock) {
        r.error = kClaimsTooMuch; // Ogg is compared in memory, which holds no more
        return false;
    }
    WillReadWhole(original);
    return AudioIntactInBytes(AudioLayout::Ogg, original, BytesOf(pieces.contents()), r);
}

// Puts the original's pages from `headEnd` on back after the header pages TagLib saved,
// renumbered where those take more or fewer pages than before.
void FollowNewOggHead(PieceStream& pieces, Bytes original, uint64_t headEnd) {
    const uint64_t newEnd = pieces.size();
    const TagLib::ByteVector head = pieces.read(0, newEnd);
    if (OggPageShift(original.first(headEnd), BytesOf(head)) != 0)
        WillReadWhole(original.subspan(headEnd)); // every page is read, and then copied
    const std::vector<FilePatch> renumbered =
        FollowOggHead(original.first(headEnd), BytesOf(head), original.subspan(headEnd));
    pieces.appendOriginal(headEnd, original.size());
    for (const FilePatch& p : renumbered) {
        pieces.seek(long(newEnd + p.offset));
        pieces.writeBlock(TagLib::ByteVector(reinterpret_cast<const char*>(p.bytes.data()),
                                             static_cast<unsigned int>(p.bytes.size())));
    }
}

// Every frame of the old ID3v2 tag and every item of the old Vorbis comment or APE tag that the
// change does not name must lie in the new tag as it was, whatever TagLib made of the tag; else
// the file is left as it is.
bool FramesKept(const TagRequest& request, AudioLayout layout, uint64_t beforeSize,
                const ReadAt& before, uint64_t afterSize, const ReadAt& after, FileReport& r) {
    if (request.edit != TagEdit::SetFields)
        return true; // a removal takes the whole tag
    const std::set<std::string> named = NamedKeys(request.change);
    if (const std::optional<Id3v2Frames> old = FindId3v2Frames(layout, beforeSize, before))
        if (const auto lost =
                LostId3v2Frame(*old, FindId3v2Frames(layout, afterSize, after), named)) {
            r.error = kFrameNotKept + *lost;
            return false;
        }
    if (const auto old = FindTagItems(layout, beforeSize, before))
        if (const auto lost = LostTagItem(*old, FindTagItems(layout, afterSize, after), named)) {
            r.error = kItemNotKept + *lost;
            return false;
        }
    return true;
}

// The file as it was, with a leading ID3v2 tag that TagLib would misread (an extended header, a
// frame of no data ...) written plainly in its room, so that the report compares the new tags
// with what the file held.
TagLib::ByteVector AsHeld(const TagLib::ByteVector& file) {
    TagLib::ByteVector shown = file;
    if (const std::optional<std::string> head = PlainId3v2Tag(BytesOf(file)))
        std::copy(head->begin(), head->end(), shown.begin());
    return shown;
}

std::vector<TagFields> TagsAsHeld(Bytes original, const std::string& target,
                                  const AudioFile& audio) {
    const std::optional<std::string> head = PlainId3v2Tag(original);
    if (!head)
        return ReadTags(audio);
    auto shown = std::make_unique<PieceStream>(original, target);
    shown->writeBlock(TagLib::ByteVector(head->data(), static_cast<unsigned>(head->size())));
    std::string error;
    const auto file = AudioFile::Open(std::move(shown), Read::Tags, error);
    return file ? ReadTags(*file) : ReadTags(audio);
}

// The new contents as the replacer takes them: runs of the original open at `fd` and new runs.
// The size is the one read: bytes added since make the file another than the one read.
NewContents ContentsOf(const PieceStream& pieces, int fd, Bytes original) {
    OriginalFile file = OriginalFile::Of(fd);
    file.identity.size = original.size();
    file.bytes = original;
    std::vector<ContentRun> runs;
    for (const PieceRun& p : pieces.runs())
        runs.push_back(p.bytes ? ContentRun::OfBytes(Bytes(
                                     reinterpret_cast<const unsigned char*>(p.bytes), p.length))
                               : ContentRun::OfOriginal(p.from, p.length));
    return NewContents::FromOriginal(file, std::move(runs));
}

// The same padding rule as for files changed through pieces (PieceStream::alignAfterLeadingTag),
// so that a file comes out the same whichever way it was changed.
void AlignLeadingTag(const TagLib::ByteVector& before, TagLib::ByteVector& after, uint64_t block) {
    const uint64_t was = Id3v2ClaimedEnd(BytesOf(before)), now = Id3v2ClaimedEnd(BytesOf(after));
    if (now == 0 || now > after.size() || was > before.size() ||
        after.size() - now != before.size() - was ||
        std::memcmp(after.data() + now, before.data() + was, size_t(after.size() - now)) != 0)
        return;
    const unsigned int tagSize = static_cast<unsigned int>(now);
    if (auto grown = AlignedLeadingTag(after.mid(0, tagSize), was, block))
        after = *grown + after.mid(tagSize);
}

// Beyond the fields already told, every tag, version, field and frame that a save changed,
// from the file as it was and as saved. What TagLib cannot read back does not replace a file.
bool NoteSavedChanges(const AudioFile* old, const AudioFile* saved, const FieldNotes& told,
                      FileReport& r) {
    if (!saved) {
        r.error = kUnreadable;
        return false;
    }
    NoteTagChanges(old ? ReadTags(*old) : std::vector<TagFields>(), ReadTags(*saved), told.keys,
                   r.notes);
    return true;
}

} // namespace

bool RecoveredAudioIntact(const std::string& target, Bytes before, Bytes after) {
    const Format* format = FormatByExtension(ExtensionOf(target));
    return format && CompareAudio(format->layout, before, after) == AudioVerdict::Intact;
}

TagStep::TagStep(const TagRequest& request, const WritePolicy& policy, Stage stage)
    : request_(request), policy_(policy), stage_(std::move(stage)) {}

void TagStep::run(const std::string& target, uint64_t size, FileReport& r) const {
    size <= policy_.inMemoryLimit ? changeInMemory(target, r) : changeByPieces(target, r);
}

bool TagStep::edit(TagLib::File& file, FieldNotes& told, FileReport& r) const {
    if (request_.edit != TagEdit::SetFields)
        return RemoveTags(
            file, request_.edit == TagEdit::RemoveId3v2 ? Removal::Id3v2Only : Removal::AllTags,
            r.error);
    const bool done = ApplyTagChange(file, request_.change, told, r.error);
    r.notes.insert(r.notes.end(), told.lines.begin(), told.lines.end());
    return done;
}

// The tags that a removal takes away: all of them, or the ID3v2 tags only.
void TagStep::noteRemoved(const std::vector<TagFields>& had, FileReport& r) const {
    for (const TagFields& tag : had)
        if (request_.edit == TagEdit::RemoveAll || tag.kind.rfind("ID3v2", 0) == 0)
            r.notes.push_back("removed: " + tag.kind +
                              (tag.kind.size() > 4 && tag.kind.ends_with(" tag") ? "" : " tag"));
}

void TagStep::changeInMemory(const std::string& target, FileReport& r) const {
    TagLib::ByteVector before;
    OriginalFile read;
    if (!ReadWholeFile(target, before, read, r.error))
        return;
    auto audio = AudioFile::Open(MemoryStream(target, before), Read::Tags, r.error);
    if (!audio)
        return;
    const std::vector<TagFields> had = request_.edit == TagEdit::SetFields
                                           ? std::vector<TagFields>()
                                           : TagsAsHeld(BytesOf(before), target, *audio);
    FieldNotes told;
    if (!edit(audio->file(), told, r))
        return;
    TagLib::ByteVector after = audio->memoryData();
    if (before.size() >= policy_.alignFrom)
        AlignLeadingTag(before, after, policy_.block);
    r.changed = after != before;
    if (!r.changed || !AudioIntactInBytes(audio->layout(), BytesOf(before), BytesOf(after), r) ||
        !FramesKept(request_, audio->layout(), before.size(), ReaderOf(BytesOf(before)),
                    after.size(), ReaderOf(BytesOf(after)), r))
        return;
    if (request_.edit != TagEdit::SetFields) {
        noteRemoved(had, r);
    } else if (auto quick = QuickTagChanges(AsHeld(before), after, told.keys)) {
        r.notes.insert(r.notes.end(), quick->begin(), quick->end());
    } else {
        std::string error;
        const auto old = AudioFile::Open(MemoryStream(target, AsHeld(before)), Read::Tags, error);
        const auto saved = AudioFile::Open(MemoryStream(target, after), Read::Tags, error);
        if (!NoteSavedChanges(old.get(), saved.get(), told, r))
            return;
    }
    read.bytes = BytesOf(before);
    stage_(NewContents::Whole(BytesOf(after), read));
}

// Files past the in-memory limit are edited through pieces over the mapped original, so that
// only what changes is written: the replacer writes the new runs in place or copies the
// unchanged runs into a new file by the kernel.
void TagStep::changeByPieces(const std::string& target, FileReport& r) const {
    struct stat st;
    const Fd fd = OpenRegularFile(target, Links::Refuse, st, r.error);
    if (!fd)
        return;
    const MappedFile original(fd.get());
    if (!original.ok()) {
        r.error = original.error();
        return;
    }
    auto owned = std::make_unique<PieceStream>(original.bytes(), target);
    PieceStream& pieces = *owned;
    auto audio = AudioFile::Open(std::move(owned), Read::Tags, r.error);
    if (!audio)
        return;
    // An Ogg file opened for its comment is edited with its header pages alone (guard.h,
    // OggHeadersEnd): renumbering the pages after them, TagLib reads each and sums it again.
    // TagLib has read only header pages when it opens a file for its tags.
    // (0: not so; the header pages come first.)
    const uint64_t oggHead =
        audio->layout() == AudioLayout::Ogg ? OggHeadersEnd(original.bytes()).value_or(0) : 0;
    if (oggHead > 0)
        pieces.removeBlock(oggHead, original.bytes().size() - oggHead);
    const std::vector<TagFields> had = TagsAsHeld(original.bytes(), target, *audio);
    FieldNotes told;
    const bool edited = edit(audio->file(), told, r);
    if (oggHead > 0)
        FollowNewOggHead(pieces, original.bytes(), oggHead);
    if (pieces.refused()) { // TagLib met the end of the file where it asked for more
        r.error = kClaimsTooMuch;
        return;
    }
    if (!edited || !(r.changed = !pieces.unchanged()))
        return;
    const AudioLayout layout = audio->layout();
    if (original.bytes().size() >= policy_.alignFrom &&
        !pieces.alignAfterLeadingTag(policy_.block) && layout == AudioLayout::Flac)
        pieces.alignFlacFrames(policy_.block);
    bool keep = layout == AudioLayout::Ogg
                    ? OggIntactInPieces(original.bytes(), pieces, r)
                    : AudioIntactInPieces(layout, original.bytes(), pieces, r);
    keep = keep && FramesKept(request_, layout, original.bytes().size(), ReaderOf(original.bytes()),
                              pieces.size(), ReaderOfPieces(pieces), r);
    if (keep && request_.edit != TagEdit::SetFields) {
        noteRemoved(had, r);
    } else if (keep) {
        std::string error;
        const auto saved =
            AudioFile::Open(std::make_unique<PieceStream>(pieces), Read::Tags, error);
        if (!saved)
            r.error = kUnreadable;
        else
            NoteTagChanges(had, ReadTags(*saved), told.keys, r.notes);
        keep = saved != nullptr;
    }
    if (keep)
        stage_(ContentsOf(pieces, fd.get(), original.bytes()));
}

} // namespace orvo
