// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/jobreport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace orvo {

namespace {

// A row is a failure when its status says so; found without parsing the whole line.
bool LooksFailed(const QByteArray& line) {
    // The status is matched with and without a space after the colon. A failed status written any
    // other way is indexed among the non-failures, though row() still parses its real status.
    return line.contains("\"status\":\"failed\"") || line.contains("\"status\": \"failed\"");
}

ReportRow RowOf(const QJsonObject& o) {
    ReportRow row;
    row.file = o.value("file").toString();
    row.status = o.value("status").toString();
    row.to = o.value("to").toString();
    row.error = o.value("error").toString();
    for (const QJsonValue& change : o.value("changes").toArray())
        row.changes.append(change.toString());
    return row;
}

} // namespace

JobReport::JobReport(const QString& path) : file_(path) {
    // When the file cannot be opened, index never runs, so the state stays Missing with no rows.
    if (file_.open(QIODevice::ReadOnly))
        index();
}

void JobReport::index() {
    // The state is Unfinished until a summary line is seen, so a report cut off before its summary
    // reads as Unfinished.
    state_ = State::Unfinished;
    std::vector<qint64> others;
    qint64 offset = 0;
    while (!file_.atEnd()) {
        const QByteArray line = file_.readLine();
        if (line.isEmpty())
            break;
        // Only the start of the line is tested here, with no parse. Failures go straight into
        // order_ and the rest wait in others. Rows at offsets 0 (changed), 40 (failed) and 95
        // (unchanged) end as order_ 40, 0, 95.
        if (line.startsWith("{\"file\":")) {
            (LooksFailed(line) ? order_ : others).push_back(offset);
            failures_ += LooksFailed(line) ? 1 : 0;
        } else {
            take(line, offset);
        }
        // readLine keeps the newline, so the running sum is the byte position where the next line
        // starts, ready for seek in row().
        offset += line.size();
    }
    order_.insert(order_.end(), others.begin(), others.end());
}

// A line that is not a file's row: the summary, a usage error, or damage.
void JobReport::take(const QByteArray& line, qint64) {
    // A line that is not JSON gives an empty object, which falls through to the damage count
    // unless the line is blank.
    const QJsonObject o = QJsonDocument::fromJson(line).object();
    if (o.contains("summary")) {
        // A later summary line overwrites an earlier one.
        summary_ = {o.value("summary").toString(), o.value("job").toString(),
                    o.value("test").toBool(),      o.value("failed").toInt(),
                    o.value("seconds").toDouble(), qulonglong(o.value("run").toDouble())};
        state_ = State::Whole;
    } else if (o.contains("usage")) {
        usage_.push_back({o.value("usage").toString(), o.value("option").toString(),
                          o.value("value").toString(), o.value("problem").toString()});
    } else if (!line.trimmed().isEmpty()) {
        ++damaged_;
    }
}

ReportRow JobReport::row(int i) const {
    if (i < 0 || i >= rowCount())
        return {};
    // The cache holds up to 2048 rows at cost 1 each. An evicted row is read and parsed from the
    // file again on its next request.
    if (const ReportRow* cached = cache_.object(i))
        return *cached;
    ReportRow row;
    QJsonParseError error;
    if (file_.seek(order_[size_t(i)])) {
        const QJsonDocument document = QJsonDocument::fromJson(file_.readLine(), &error);
        if (error.error == QJsonParseError::NoError && document.isObject())
            row = RowOf(document.object());
    }
    // An empty file name covers a failed seek, a failed parse, a non-object line or a row without
    // "file". Such a row is shown as failed, though it keeps the place it was indexed in.
    if (row.file.isEmpty()) {
        row.status = QStringLiteral("failed");
        row.error = QStringLiteral("this line of the report is damaged");
    }
    // The cache owns the copy and deletes it when evicting.
    cache_.insert(i, new ReportRow(row));
    return row;
}

} // namespace orvo
