#include "tool/tags/id3v2.h"

#include <taglib/commentsframe.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2header.h>
#include <taglib/textidentificationframe.h>
#include <taglib/unknownframe.h>

#include "tool/tags/tagtext.h"

namespace orvo {

namespace {

using TagLib::String;
using TagLib::ID3v2::Tag;

bool IsId3v2(const TagLib::Tag& tag) {
    return dynamic_cast<const Tag*>(&tag) != nullptr;
}

std::string Name(const TagLib::Tag& tag) {
    return "ID3v2." + std::to_string(Id3v2Version(&tag));
}

TagLib::PropertyMap Properties(const TagLib::Tag& tag) {
    return static_cast<const Tag&>(tag).properties();
}

String NumberText(TagLib::Tag& tag, const Field& field) {
    const TagLib::ID3v2::FrameList& frames = static_cast<Tag&>(tag).frameList(field.id3v2Frame);
    return frames.isEmpty() ? String() : frames.front()->toString();
}

void SetNumberText(TagLib::Tag& tag, const Field& field, const String& v) {
    auto& id3 = static_cast<Tag&>(tag);
    const TagLib::ByteVector id = field.id3v2Frame;
    const TagLib::ID3v2::FrameList& frames = id3.frameList(id);
    auto* old = frames.isEmpty()
                    ? nullptr
                    : dynamic_cast<TagLib::ID3v2::TextIdentificationFrame*>(frames.front());
    if (v.isEmpty()) {
        id3.removeFrames(id);
    } else if (old) {
        old->setText(v); // keeps the frame's encoding
    } else {
        id3.removeFrames(id); // any frame TagLib could not read as text
        auto* frame = new TagLib::ID3v2::TextIdentificationFrame(
            id, TagLib::ID3v2::FrameFactory::instance()->defaultTextEncoding());
        frame->setText(v);
        id3.addFrame(frame);
    }
}

// The comment frames that the comment field stands for: those without a description, as
// TagLib reads it; when every one has a description, all of them.
TagLib::ID3v2::FrameList CommentFrames(Tag& tag) {
    TagLib::ID3v2::FrameList plain;
    for (TagLib::ID3v2::Frame* frame : tag.frameList("COMM"))
        if (auto* comm = dynamic_cast<TagLib::ID3v2::CommentsFrame*>(frame);
            comm && comm->description().isEmpty())
            plain.append(frame);
    return plain.isEmpty() ? tag.frameList("COMM") : plain;
}

// TagLib would remove every comment frame, also those other programs keep under a description
// of their own.
void RemoveComment(TagLib::Tag& tag) {
    auto& id3 = static_cast<Tag&>(tag);
    for (TagLib::ID3v2::Frame* frame : CommentFrames(id3))
        id3.removeFrame(frame);
}

// A free field is a user text frame.
bool SetFreeField(TagLib::Tag& tag, const QString& item, const QString& value, FreeFieldSet& set,
                  std::string&) {
    using Frame = TagLib::ID3v2::UserTextIdentificationFrame;
    auto& id3 = static_cast<Tag&>(tag);
    const String key = ToTag(item);
    Frame* frame = Frame::find(&id3, key);
    if (frame)
        set.old = FromTag(frame->fieldList().size() > 1 ? frame->fieldList()[1] : String());
    if ((set.changed = FreeFieldDiffers(value, frame != nullptr, set.old))) {
        if (value.isEmpty())
            id3.removeFrame(frame);
        else if (frame)
            frame->setText(ToTag(value));
        else
            id3.addFrame(new Frame(key, TagLib::StringList(ToTag(value)), String::UTF8));
    }
    return true;
}

// Lets us reach a frame's header, which TagLib keeps to its frame classes.
struct FrameHeaderAccess : TagLib::ID3v2::Frame {
    static Header* Of(TagLib::ID3v2::Frame* frame) {
        return (frame->*(&FrameHeaderAccess::header))();
    }
};

} // namespace

const TagKind kId3v2Kind = {IsId3v2,       Name,    Properties,      NumberText,   SetNumberText,
                            RemoveComment, nullptr, FreeFields::Own, SetFreeField, nullptr};

unsigned Id3v2Version(const TagLib::Tag* tag) {
    return tag && IsId3v2(*tag) ? static_cast<const Tag*>(tag)->header()->majorVersion() : 0;
}

// TagLib reads some ID3v2.3 frames that ID3v2.4 no longer has (relative volume, equalisation,
// recording dates, size) as unknown frames to be dropped when the tag is written. Written as
// ID3v2.3 again, the tag can keep them as they are. (TDAT and TIME are not among them: TagLib
// joins them to the date and writes them anew from it.) TagLib writes every frame without its
// flags, so a compressed or encrypted one is left to be dropped rather than written wrongly.
void KeepId3v23Frames(Tag& tag) {
    for (TagLib::ID3v2::Frame* frame : tag.frameList()) {
        const TagLib::ByteVector id = frame->frameID();
        auto* header = FrameHeaderAccess::Of(frame);
        if (dynamic_cast<TagLib::ID3v2::UnknownFrame*>(frame) &&
            (id == "RVAD" || id == "EQUA" || id == "TRDA" || id == "TSIZ") &&
            !header->compression() && !header->encryption() && !header->groupingIdentity())
            header->setTagAlterPreservation(false);
    }
}

} // namespace orvo
