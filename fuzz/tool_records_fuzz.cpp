// The tool catalogue, the fields of a tool record, the reader of the version list and the update
// folders read from it.
// The input is "key|catalogue" when it holds a "|" (the key is read from every record), else the
// catalogue alone; it is also read as a version list.

#include <cstdint>

#include "core/folder_names.h"
#include "core/tool_records.h"
#include "fuzz_common.h"

namespace {

// A plain reader of a field to compare with: cut at "@", one matching segment, its text after the pattern
// up to the pattern's next occurrence.
QString reference_field(const QString& record, const QString& keyword) {
    const QString pattern = keyword + QLatin1Char(':');
    QStringList found;
    for (const QString& segment : record.split(QLatin1Char('@')))
        if (segment.contains(pattern))
            found.append(segment);
    if (found.size() != 1)
        return QString();
    return found[0].split(pattern).value(1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString input = fuzz_text(data, size);
    const int bar = input.indexOf(QLatin1Char('|'));
    const QString key = bar >= 0 ? input.left(bar) : QStringLiteral("tool_name");
    const QString text = bar >= 0 ? input.mid(bar + 1) : input;

    const QStringList records = toklo::split_catalogue(text);
    for (const QString& record : records) {
        FUZZ_CHECK(!record.isEmpty());
        FUZZ_CHECK(!record.contains(QLatin1Char('\n')) && !record.contains(QLatin1Char('\r')));
        FUZZ_CHECK(!record.contains(QStringLiteral("</tool>")));
        for (const QString& k : {key, QStringLiteral("tool_name"), QStringLiteral("tool_versions")}) {
            const QString value = toklo::extract_tool_data(record, k);
            FUZZ_CHECK(value == reference_field(record, k));
            FUZZ_CHECK(!value.contains(QLatin1Char('@')));
            FUZZ_CHECK(value.isEmpty() || record.contains(k + QLatin1Char(':') + value));
        }
    }

    const QList<toklo::VersionEntry> entries = toklo::read_version_list(text);
    for (const toklo::VersionEntry& entry : entries) {
        FUZZ_CHECK(!entry.name.contains(QLatin1Char('@')) && !entry.name.contains(QLatin1Char('/')));
        FUZZ_CHECK(!entry.versions.isEmpty());
        const std::optional<QString> newest = toklo::newest_version_of(text, entry.name);
        FUZZ_CHECK(newest.has_value());
    }
    // The strict reading gives the same entries, or fails exactly when a non-empty entry holds no "@".
    bool malformed = false;
    for (const QString& piece : text.split(QLatin1Char('/')))
        malformed = malformed || (!piece.isEmpty() && !piece.contains(QLatin1Char('@')));
    try {
        const QList<toklo::VersionEntry> strict = toklo::read_version_list(text, toklo::MalformedEntry::Fail);
        FUZZ_CHECK(!malformed && strict.size() == entries.size());
    } catch (const toklo::Error& e) {
        FUZZ_CHECK(malformed && e.kind() == toklo::ErrorKind::Index);
    }
    // A folder offered for an update is one safe path component of the tool's own name.
    const QString folder = toklo::latest_tool_folder(text.split(QLatin1Char('/')), key);
    FUZZ_CHECK(folder.isEmpty() ||
               (toklo::is_single_path_component(folder) && folder.startsWith(key + QLatin1Char('_')) &&
                toklo::is_safe_name_piece(folder.mid(key.size() + 1))));
    return 0;
}
