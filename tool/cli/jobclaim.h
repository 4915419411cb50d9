// SPDX-License-Identifier: GPL-3.0-or-later
// The front end's claim on a job's files: it waits with the next job until the tool has read the
// files of this one.
#pragma once

namespace orvo {

// Takes away the claim that orvo-batch names in ORVO_JOB_CLAIM, when it still holds the token in
// ORVO_JOB_TOKEN (a later job's claim stays). Called once the @-files are read.
void ReleaseJobClaim();

} // namespace orvo
