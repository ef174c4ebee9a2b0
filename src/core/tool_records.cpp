#include "core/tool_records.h"

namespace toklo {

QStringList split_catalogue(const QString& answer) {
    QString text = answer;
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\r'));
    QStringList records;
    for (const QString& piece : text.split(QStringLiteral("</tool>")))
        if (!piece.isEmpty())
            records.append(piece);
    return records;
}

QString extract_tool_data(const QString& tooldata, const QString& keyword) {
    const QString pattern = keyword + QLatin1Char(':');
    QString found;
    int matches = 0;
    for (const QString& segment : tooldata.split(QLatin1Char('@'))) {
        if (!segment.contains(pattern))
            continue;
        if (++matches > 1)
            return QString();
        found = segment;
    }
    if (matches != 1)
        return QString();
    const int start = found.indexOf(pattern) + pattern.size();
    const int end = found.indexOf(pattern, start);
    return end < 0 ? found.mid(start) : found.mid(start, end - start);
}

QList<VersionEntry> read_version_list(const QString& versions_all_tools) {
    QList<VersionEntry> entries;
    for (const QString& entry : versions_all_tools.split(QLatin1Char('/'))) {
        const int first = entry.indexOf(QLatin1Char('@'));
        if (first < 0)
            continue;
        const int second = entry.indexOf(QLatin1Char('@'), first + 1);
        const QString versions = second < 0 ? entry.mid(first + 1) : entry.mid(first + 1, second - first - 1);
        entries.append(VersionEntry{entry.left(first), versions.split(QLatin1Char(','))});
    }
    return entries;
}

std::optional<QString> newest_version_of(const QString& versions_all_tools, const QString& tool) {
    std::optional<QString> newest;
    for (const VersionEntry& entry : read_version_list(versions_all_tools))
        if (entry.name == tool)
            newest = entry.newest();
    return newest;
}

std::optional<QString> newest_version_mentioning(const QString& versions_all_tools, const QString& name) {
    if (name.isEmpty())
        return std::nullopt;
    std::optional<QString> newest;
    for (const QString& entry : versions_all_tools.split(QLatin1Char('/'))) {
        const int first = entry.indexOf(name);
        if (first < 0)
            continue;
        const int start = first + name.size();
        const int second = entry.indexOf(name, start);
        QString rest = second < 0 ? entry.mid(start) : entry.mid(start, second - start);
        rest.remove(QLatin1Char('@'));
        newest = rest.split(QLatin1Char(',')).last();
    }
    return newest;
}

}  // namespace toklo
