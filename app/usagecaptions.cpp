#include "app/usagecaptions.h"

#include "app/controltable.h"
#include "results/jobreport.h"

namespace orvo {

namespace {

// The tool's options whose values the window's controls hold, by job, with the label or check
// box that names each control on the window. For a rename job "--scheme" holds the old name
// scheme and "--rename" the new one (also where the new one came as --rentag --scheme).
struct OptionCaption {
    const char* job;
    const char* option;
    const char* control;
};

constexpr OptionCaption kOptionCaptions[] = {
    {"tag", "--artist", "Label8"},
    {"tag", "--album", "Label2"},
    {"tag", "--title", "Label16"},
    {"tag", "--year", "Label9"},
    {"tag", "--genre", "Label10"},
    {"tag", "--comment", "Label14"},
    {"tag", "-t", "Label17"},
    {"tag", "--scheme", "Label1"},
    {"rename", "--scheme", "Label4"},
    {"rename", "--rename", "Label5"},
    {"rename", "--move", "chkMove"},
    {"playlist", "--sort", "Label6"},
    {"playlist", "--sort+", "chkSecond"},
    {"playlist", "--plname", "optNameCustom"},
};

} // namespace

QString CaptionOfOption(const QString& job, const QString& option) {
    for (const OptionCaption& row : kOptionCaptions) {
        if (job != QLatin1String(row.job) || option != QLatin1String(row.option))
            continue;
        const ControlRow* control = FindControlRow(QLatin1String(row.control));
        QString caption = control ? QString::fromLatin1(control->caption) : QString();
        while (caption.endsWith(u':'))
            caption.chop(1);
        return caption;
    }
    return {};
}

QString DescribeUsageError(const QString& job, const UsageError& error) {
    const QString caption = CaptionOfOption(job, error.option);
    if (caption.isEmpty() || error.problem.isEmpty())
        return caption.isEmpty() ? error.message : caption + QStringLiteral(": ") + error.message;
    return QStringLiteral("%1: '%2' %3").arg(caption, error.value, error.problem);
}

} // namespace orvo
