// SPDX-License-Identifier: GPL-3.0-or-later
// One file of a tag or removal run: read it, edit its tags, check that its audio stays as it
// was, and hand on its new contents; what happened goes into the file's report.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tool/disk/replacer.h"
#include "tool/runs/filereport.h"
#include "tool/runs/writepolicy.h"
#include "tool/tags/audiofile.h"
#include "tool/tags/tagedit.h"

namespace TagLib {
class File;
}

namespace orvo {

// What a killed run's recovery file would write into a file is judged as every write is: by
// the audio of the file's format, known from its name (the replacer's AudioCheck).
bool RecoveredAudioIntact(const std::string& target, Bytes before, Bytes after);

enum class TagEdit { SetFields, RemoveAll, RemoveId3v2 };

struct TagRequest {
    TagEdit edit = TagEdit::SetFields;
    TagChange change; // for SetFields
};

class TagStep {
public:
    // Hears the new contents of each file that is to be written; they are valid during the
    // call only. A test run hears of nothing.
    using Stage = std::function<void(const NewContents&)>;

    TagStep(const TagRequest& request, const WritePolicy& policy, Stage stage);

    // Changes `target`, a regular file of `size` bytes: in memory up to the policy's limit, else
    // through pieces of the original, so that only what changes is written.
    void run(const std::string& target, uint64_t size, FileReport& r) const;

private:
    bool edit(TagLib::File& file, FieldNotes& told, FileReport& r) const;
    void noteRemoved(const std::vector<TagFields>& had, FileReport& r) const;
    void changeInMemory(const std::string& target, FileReport& r) const;
    void changeByPieces(const std::string& target, FileReport& r) const;

    const TagRequest& request_;
    const WritePolicy& policy_;
    Stage stage_;
};

} // namespace orvo
