#include "tool/names/scheme.h"

#include <QDir>
#include <QStringList>

namespace orvo {

namespace {

// The letter that disregards a part of an old name; every other letter names a field.
constexpr char kDisregard = 'X';
// A disc number before the track number ("1-01 Title"), which the common schemes disregard.
const QString kDiscPrefix = QStringLiteral("X-");

bool IsSeparator(QChar c) {
    return c == '/' || c == '\\';
}

// Every part between folder separators must be able to match a folder's or a file's name, so a
// leading, doubled or trailing separator and . or .. parts are refused rather than left to
// fail on every file.
bool CheckFolderParts(const QString& scheme, const std::string& quoted, std::string& error) {
    QString path = scheme;
    path.replace('\\', '/');
    for (const QString& part : path.split('/')) {
        if (part.isEmpty() || part == "." || part == "..") {
            error = quoted + " needs a name between its folder separators and no . or .. parts";
            return false;
        }
    }
    return true;
}

bool CheckParseScheme(const QString& scheme, std::string& error) {
    if (!CheckFolderParts(scheme, "scheme \"" + scheme.toStdString() + "\"", error))
        return false;
    bool anyField = false;
    for (qsizetype i = 0; i < scheme.size(); ++i) {
        if (!IsFieldLetter(scheme[i]))
            continue;
        anyField = anyField || scheme[i] != kDisregard;
        if (i + 1 < scheme.size() && IsFieldLetter(scheme[i + 1])) {
            error = "scheme \"" + scheme.toStdString() + "\" puts " + scheme[i].toLatin1() +
                    " and " + scheme[i + 1].toLatin1() +
                    " together; fields need some text between them";
            return false;
        }
    }
    if (!anyField)
        error = "scheme \"" + scheme.toStdString() + "\" has none of the letters A L N T Y C G";
    return anyField;
}

bool CheckNewScheme(const QString& scheme, SchemeUse use, std::string& error) {
    const std::string quoted = "new name scheme \"" + scheme.toStdString() + "\"";
    bool anyField = false;
    for (QChar c : scheme)
        anyField = anyField || (IsFieldLetter(c) && c != kDisregard);
    if (scheme.contains(QChar(kDisregard)))
        error = quoted + " uses X, which only disregards a part of an old name";
    else if (!anyField)
        error = quoted + " has none of the letters A L N T Y C G, so every file would get the "
                         "same name";
    else if (use == SchemeUse::NewName && (scheme.contains('/') || scheme.contains('\\')))
        error = quoted + " holds a folder separator; add --move to make subfolders";
    if (!error.empty() || use != SchemeUse::NewPath)
        return error.empty();
    return CheckFolderParts(scheme, quoted, error);
}

// The last `depth` folder names and the stem of `stemPath`, joined by '/'. The folders are those
// the file really lies in, also for a relative path such as "./01 - Title".
QString Subject(const std::string& stemPath, int depth) {
    QString path = QString::fromLocal8Bit(stemPath);
    if (depth > 0)
        path = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    const QStringList parts = path.split('/');
    return parts.mid(std::max<qsizetype>(0, parts.size() - depth - 1)).join('/');
}

// A name that begins with a track number: one to three digits, then a blank, a dot, a dash or an
// underscore. Four digits are a year rather than a track, since no album holds a thousand.
bool BeginsWithTrackNumber(const QString& stem) {
    static const QRegularExpression re(QStringLiteral("^[0-9]{1,3}[ .\\-_]"));
    return re.match(stem).hasMatch();
}

// A scheme that reads a leading number as the track, also after a disc number ("1-01 Title").
bool ReadsLeadingTrack(const QString& scheme) {
    return scheme.startsWith('N') || scheme.startsWith(kDiscPrefix);
}

// Values a common scheme may read: a track number of up to three digits, a year of four, a disc
// number of one or two digits before the dash.
bool Plausible(const QString& stem, const QString& scheme, const Fields& fields) {
    static const QRegularExpression disc(QStringLiteral("^[0-9]{1,2}-[0-9]"));
    const auto digits = [&fields](char letter) {
        const auto it = fields.find(letter);
        return it == fields.end() ? -1 : it->second.size();
    };
    if (digits('N') > 3 || (digits('Y') >= 0 && digits('Y') != 4))
        return false;
    return !scheme.startsWith(kDiscPrefix) || disc.match(stem).hasMatch();
}

// How well a scheme explains a name: the characters it reads as literal text or numbers (more is
// better), then its fields of free text (fewer is better).
std::pair<qsizetype, int> Fit(const QString& stem, const Fields& fields) {
    qsizetype freeText = 0;
    int freeFields = 0;
    for (const auto& [letter, value] : fields) {
        if (IsNumberField(letter))
            continue;
        freeText += value.size();
        ++freeFields;
    }
    return {stem.size() - freeText, -freeFields};
}

// The common schemes. Order decides only between schemes that fit a name equally well.
const std::vector<NameParser>& CommonSchemes() {
    static const std::vector<NameParser> parsers = [] {
        std::vector<NameParser> list;
        const auto add = [&list](std::initializer_list<const char*> forms) {
            for (const char* sep : {" - ", "_-_", "-"})
                for (const char* form : forms)
                    list.emplace_back(QString(form).replace("|", sep));
        };
        add({"A|L|N|T", "A|N|T", "N|A|T"});
        for (const char* form : {"N. A - T", "N A - T"})
            list.emplace_back(form);
        add({"N|T", "A|T"});
        for (const char* form : {"N. T", "N.T", "N_T", "N T", "Y - A - T", "Y - T"})
            list.emplace_back(form);
        for (const char* form : {"N - A - T", "N A - T", "N - T", "N T"})
            list.emplace_back(kDiscPrefix + QString(form));
        return list;
    }();
    return parsers;
}

} // namespace

bool IsFieldLetter(QChar c) {
    return c == kDisregard || (c.unicode() < 0x80 && FieldByLetter(char(c.unicode())));
}

bool IsYearText(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^[0-9]{0,4}$"));
    return re.match(text).hasMatch();
}

bool IsFreeFieldName(const QString& name) {
    if (name.isEmpty())
        return false;
    for (QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() > 0x7d || c == '=')
            return false;
    return true;
}

bool CheckScheme(const QString& scheme, SchemeUse use, std::string& error) {
    if (scheme.isEmpty()) {
        error = use == SchemeUse::Parse ? "the old name scheme is empty"
                                        : "the new name scheme is empty";
        return false;
    }
    return use == SchemeUse::Parse ? CheckParseScheme(scheme, error)
                                   : CheckNewScheme(scheme, use, error);
}

const char* FieldName(char letter) {
    const Field* field = FieldByLetter(letter);
    return field ? field->name : "part";
}

NameParser::NameParser(const QString& scheme) : scheme_(scheme) {
    QString pattern = "^";
    QString literal;
    // Literal text is escaped a run at a time: a character outside the Basic Multilingual Plane
    // is two UTF-16 units, which must not be escaped one by one.
    const auto endLiteral = [&] {
        pattern += QRegularExpression::escape(literal);
        literal.clear();
    };
    std::map<char, int> firstGroup;
    for (QChar qc : scheme) {
        const char c = qc.toLatin1();
        if (!IsSeparator(qc) && !IsFieldLetter(qc)) {
            literal += qc;
            continue;
        }
        endLiteral();
        if (IsSeparator(qc)) {
            pattern += '/';
            ++depth_;
        } else if (c != kDisregard && firstGroup.count(c)) {
            // A letter used twice must read the same text both times. The braces keep a digit
            // that follows in the scheme out of the group number.
            pattern += QString("\\g{%1}").arg(firstGroup[c]);
        } else {
            pattern += IsNumberField(c) ? "([0-9]+)" : "([^/]+?)";
            groups_.push_back(c);
            firstGroup.emplace(c, int(groups_.size()));
        }
    }
    endLiteral();
    re_.setPattern(pattern + "$");
    re_.optimize();
}

std::optional<Fields> NameParser::match(const std::string& stemPath) const {
    const QRegularExpressionMatch m = re_.match(Subject(stemPath, depth_));
    if (!m.hasMatch())
        return std::nullopt;
    Fields fields;
    for (size_t i = 0; i < groups_.size(); ++i) {
        if (groups_[i] == kDisregard)
            continue;
        const QString value = m.captured(int(i) + 1).trimmed();
        if (value.isEmpty())
            return std::nullopt;
        fields.emplace(groups_[i], value);
    }
    return fields;
}

std::optional<DetectedScheme> DetectScheme(const std::string& stemPath) {
    const QString stem = Subject(stemPath, 0);
    const bool leadingTrack = BeginsWithTrackNumber(stem);
    std::optional<DetectedScheme> best;
    std::pair<qsizetype, int> bestFit;
    for (const NameParser& p : CommonSchemes()) {
        if (leadingTrack && !ReadsLeadingTrack(p.scheme()))
            continue;
        std::optional<Fields> fields = p.match(stemPath);
        if (!fields || !Plausible(stem, p.scheme(), *fields))
            continue;
        if (const auto fit = Fit(stem, *fields); !best || fit > bestFit) {
            bestFit = fit;
            best = DetectedScheme{p.scheme(), std::move(*fields)};
        }
    }
    return best;
}

std::optional<Fields> FieldsFromName(const std::string& stemPath,
                                     const std::optional<NameParser>& parser, QString& detected,
                                     std::string& error) {
    if (parser) {
        std::optional<Fields> fields = parser->match(stemPath);
        if (!fields)
            error = "the name does not fit the scheme \"" + parser->scheme().toStdString() + "\"";
        return fields;
    }
    if (std::optional<DetectedScheme> found = DetectScheme(stemPath)) {
        detected = found->scheme;
        return std::move(found->fields);
    }
    error = "the name fits none of the common schemes; give one with --scheme";
    return std::nullopt;
}

std::optional<QString> FormatScheme(const QString& scheme, const Fields& values, char& missing) {
    QString out;
    for (QChar qc : scheme) {
        if (!IsFieldLetter(qc)) {
            out += IsSeparator(qc) ? QChar('/') : qc;
            continue;
        }
        const auto it = values.find(qc.toLatin1());
        if (it == values.end() || it->second.isEmpty()) {
            missing = qc.toLatin1();
            return std::nullopt;
        }
        out += it->second;
    }
    return out;
}

} // namespace orvo
