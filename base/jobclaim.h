#pragma once

#include <QString>

#include <chrono>

namespace orvo {

// A job's claim on its job files. The option file, the file list and the job script have fixed
// names, and the tool reads them only once its terminal has started; a job started while the
// last one's tool has not read them yet would write over them. So a job writes a claim beside its
// files first, holding a token of its own; orvo-batch hands claim and token to the tool, which
// takes the claim away once it has read its @-files (orvo-batch does it at its end where the tool
// never did). The next job waits for that.
inline constexpr char kJobClaimName[] = "Job.claim";
inline constexpr char kJobClaimVariable[] = "ORVO_JOB_CLAIM";
inline constexpr char kJobTokenVariable[] = "ORVO_JOB_TOKEN";

// How long a job waits for the last one's tool to read its files, and after what time a claim is
// taken for the leftover of a job that never ran (its terminal was closed before the tool read).
inline constexpr std::chrono::milliseconds kJobClaimWait{5000};
inline constexpr std::chrono::seconds kJobClaimStale{60};

// Waits up to `wait` until no live claim lies at `path`; false when one still does.
bool WaitForJobClaim(const QString& path, std::chrono::milliseconds wait);

// A fresh token for a job's claim: hexadecimal digits.
QByteArray NewJobClaimToken();

// Writes a new claim holding `token`; false with *error set when it cannot be written.
bool MakeJobClaim(const QString& path, const QByteArray& token, QString* error);

// Takes away the claim at `path` when it still holds `token`: a later job's claim stays.
void ReleaseJobClaim(const QString& path, const QByteArray& token);

// The token of the claim at `path`; empty when there is none.
QByteArray JobClaimToken(const QString& path);

// The report of the job whose claim holds `token`, in the job folder: orvo-batch names it to the
// tool in ORVO_REPORT and holds a lock on it while the job's script runs, so that the window
// learns when the job has ended (see jobs/jobwatcher.h).
inline constexpr char kJobReportVariable[] = "ORVO_REPORT";
QString JobReportPath(const QString& folder, const QByteArray& token);

} // namespace orvo
