// What a file is besides its contents: who may write it, and its owner, group, mode and extended
// attributes (access control lists among them), which a new file must take on to replace it.
#pragma once

#include <string>

#include <sys/stat.h>

#include "tool/disk/status.h"

namespace orvo {

// Why this user may not change `target` (Failure::PermissionDenied, or the system's reason);
// ok when it may. `st` is what stat() gives for it.
Status WriteRefusal(const std::string& target, const struct stat& st);

// Gives the new file open at `fd` the owner, group, mode and extended attributes of the file
// open at `from`, whose stat() is `st`. False when it cannot, or when that file has other hard
// links: a rename would then change the file in more than its contents.
bool TakeOnAttributes(int from, const struct stat& st, int fd);

// Gives the file open at `fd` its setuid and setgid bits of `mode` again, where it had them and
// the owner may: a write by anyone but root takes them away.
void GiveModeAgain(int fd, mode_t mode);

// Gives the new file open at `fd` the mode a new file gets by the process's umask.
void GiveUsualMode(int fd);

} // namespace orvo
