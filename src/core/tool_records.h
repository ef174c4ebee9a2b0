#pragma once
// The tool catalogue (tool records) and the version list of the web service.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/errors.h"
#include "core/web_client.h"

namespace toklo {

// A tool record: the text of one tool of the catalogue, fields "@" + key + ":" + value.
using ToolRecord = QString;

// The tool catalogue as the main window holds it: the list of tool records when the window was
// built online, nothing (an empty map to Python callers) when it was built offline.
using Catalogue = std::optional<QStringList>;

// Sorts records in place in ascending order of their character codes (code-point order).
void sort_by_code_points(QStringList& records);

// Cuts the catalogue answer into tool records: line feeds, then carriage returns removed, cut at
// every "</tool>", pieces that are exactly empty dropped; the rest in the order of the answer.
QStringList split_catalogue(const QString& answer);

// Fetches the catalogue ("load_tools_data", as raw text) and cuts it into tool records.
inline QStringList get_tools_data() {
    return split_catalogue(request_text({{QStringLiteral("a"), QStringLiteral("load_tools_data")}}));
}

// One field of a tool record: the value of the one "@"-segment holding keyword + ":", or "" when no
// segment or more than one holds it.
QString extract_tool_data(const QString& tooldata, const QString& keyword);

// One entry of the version list: a tool's name and its versions, the newest last.
struct VersionEntry {
    QString name;
    QStringList versions;
    QString newest() const { return versions.isEmpty() ? QString() : versions.last(); }
};

// What read_version_list does with a non-empty entry that holds no "@".
enum class MalformedEntry {
    Skip,  // passes it over
    Fail,  // fails the whole reading (ErrorKind::Index, naming the entry)
};

// The entries of a version list (the answer value versions_all_tools): entries separated by "/",
// each a name, "@" and versions separated by ","; the versions are the text between the first and
// the second "@". Empty entries are passed over, entries without "@" as `malformed` says; the
// order is kept. Names are kept exactly as listed: compare them whole, never by a part.
QList<VersionEntry> read_version_list(const QString& versions_all_tools,
                                      MalformedEntry malformed = MalformedEntry::Skip);

// Fetches the version list ("load_all_tool_versions") and returns its answer value
// versions_all_tools; an answer without it fails (ErrorKind::Key).
inline QString get_versions_all_tools() {
    const AnswerMap answer = request_to_db({{QStringLiteral("a"), QStringLiteral("load_all_tool_versions")}});
    const auto found = answer.constFind(QStringLiteral("versions_all_tools"));
    if (found == answer.constEnd())
        fail(ErrorKind::Key, QStringLiteral("versions_all_tools"));
    return found.value();
}

// The newest version of the entry whose name equals `tool` exactly (the last such entry), or
// nothing.
std::optional<QString> newest_version_of(const QString& versions_all_tools, const QString& tool);

}  // namespace toklo
