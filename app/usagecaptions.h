#pragma once

#include <QString>

namespace orvo {

struct UsageError;

// The caption of the window's control that holds the value an option of the tool takes in a job
// ("tag", "--year" -> "Year"); empty for an option no control holds.
QString CaptionOfOption(const QString& job, const QString& option);

// A usage error of a job in the window's words: "Year: 'abc' is not a year". Without a caption
// or a problem the tool's own message is shown.
QString DescribeUsageError(const QString& job, const UsageError& error);

} // namespace orvo
