/*
 * Turns the web service's flat text answers into lists and picks single values out of them.
 * split_catalogue yields the records that extract_tool_data reads one field at a time;
 * read_version_list parses the version list, and newest_version_of searches the entries it
 * returns. The functions work on the text passed in and keep no state between calls.
 */
#include "core/tool_records.h"

#include <QByteArray>
#include <algorithm>
#include <utility>
#include <vector>

#include "core/errors.h"

namespace toklo {

void sort_by_code_points(QStringList& records) {
    // UTF-8 bytes compare in code-point order; UTF-16 units do not (surrogates).
    std::vector<std::pair<QByteArray, QString>> keyed;
    keyed.reserve(records.size());
    for (const QString& r : std::as_const(records))
        keyed.emplace_back(r.toUtf8(), r);
    // U+FF5E sorts before U+1F600 here (first bytes EF and F0); as UTF-16 the surrogate D83D would
    // come first.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (int i = 0; i < records.size(); ++i)
        records[i] = std::move(keyed[static_cast<size_t>(i)].second);
}

QStringList split_catalogue(const QString& answer) {
    QString text = answer;
    // Line ends go before the cut, so a "</tool>" broken across two lines is still found.
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\r'));
    QStringList records;
    for (const QString& piece : text.split(QStringLiteral("</tool>")))
        if (!piece.isEmpty())
            records.append(piece);
    return records;
}

QString extract_tool_data(const QString& tooldata, const QString& keyword) {
    // The record's "@"-segments are not cut out: each occurrence of the pattern is placed in its
    // segment by the "@" around it. A pattern holding "@" lies in no segment.
    const QString pattern = keyword + QLatin1Char(':');
    if (pattern.contains(QLatin1Char('@')))
        return QString();
    int value_start = -1, segment_end = -1;
    for (int pos = tooldata.indexOf(pattern); pos >= 0;) {
        if (value_start >= 0)
            return QString();  // a second segment holds the pattern
        const int next_at = tooldata.indexOf(QLatin1Char('@'), pos);
        segment_end = next_at < 0 ? tooldata.size() : next_at;
        value_start = pos + pattern.size();
        // The search resumes behind the segment's closing "@", so a repeat within the same segment
        // does not count as a second one.
        pos = next_at < 0 ? -1 : tooldata.indexOf(pattern, next_at + 1);
    }
    if (value_start < 0)
        return QString();
    // A repeat of the pattern ends the value: "@a:1a:2@" with keyword "a" gives "1".
    const int second = tooldata.indexOf(pattern, value_start);
    const int value_end = second >= 0 && second < segment_end ? second : segment_end;
    return tooldata.mid(value_start, value_end - value_start);
}

QList<VersionEntry> read_version_list(const QString& versions_all_tools, MalformedEntry malformed) {
    QList<VersionEntry> entries;
    for (const QString& entry : versions_all_tools.split(QLatin1Char('/'))) {
        const int first = entry.indexOf(QLatin1Char('@'));
        if (first < 0) {
            if (malformed == MalformedEntry::Fail && !entry.isEmpty())
                fail(ErrorKind::Index, QStringLiteral("version list entry without \"@\": %1").arg(entry));
            continue;
        }
        const int second = entry.indexOf(QLatin1Char('@'), first + 1);
        const QString versions = second < 0 ? entry.mid(first + 1) : entry.mid(first + 1, second - first - 1);
        // "Blur@" gives one empty version, not an empty list, since split keeps empty parts.
        entries.append(VersionEntry{entry.left(first), versions.split(QLatin1Char(','))});
    }
    return entries;
}

std::optional<QString> newest_version_of(const QString& versions_all_tools, const QString& tool) {
    std::optional<QString> newest;
    // No early exit: a later entry of the same name replaces an earlier one.
    for (const VersionEntry& entry : read_version_list(versions_all_tools))
        if (entry.name == tool)
            newest = entry.newest();
    return newest;
}

}  // namespace toklo
