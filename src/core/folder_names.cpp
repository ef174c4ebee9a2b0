/*
 * Takes folder names apart at VERSION_MARK, tests names with three filters of different
 * strictness, and builds names and paths from the pieces. The lookups answer with an empty QString
 * instead of failing, so callers must test for it. Both searches for a newest version join the
 * list with "/" for newest_version_of and filter what comes back.
 */
#include "core/folder_names.h"

#include <QDir>
#include <QFileInfo>

#include "core/tool_records.h"

namespace toklo {

const QString VERSION_MARK = QStringLiteral("_v");
const QString SET_ASIDE_SUFFIX = QStringLiteral("--");
const QString MANAGER_NAME = QStringLiteral("toklo");

QString tool_name_of(const QString& folder) {
    const int mark = folder.indexOf(VERSION_MARK);
    return mark < 0 ? folder : folder.left(mark);
}

QString version_text_of(const QString& folder) {
    const int mark = folder.indexOf(VERSION_MARK);
    if (mark < 0)
        return QString();
    // For "blur_v1.2_v3" the mark is at 4, start is 6 and next is 9, so three characters from 6
    // are taken: "1.2".
    const int start = mark + VERSION_MARK.size();
    const int next = folder.indexOf(VERSION_MARK, start);
    return next < 0 ? folder.mid(start) : folder.mid(start, next - start);
}

bool is_single_path_component(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // The backslash is refused on every platform, also where it is an ordinary character in a
    // name.
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QChar(0))
            return false;
    return true;
}

bool is_safe_name_part(const QString& text) {
    if (!is_single_path_component(text) || text.contains(QLatin1String("..")))
        return false;
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

QString tool_logo_path(const QString& tools_dir, const QString& folder, const QString& tool,
                       const InterpreterVersion& interpreter) {
    if (tools_dir.isEmpty() || !is_single_path_component(folder))
        return QString();
    const QDir tool_folder(QDir(tools_dir).filePath(folder));
    const QString logo = tool + QStringLiteral("/icons/logo.png");
    // Interpreter 3.10 gives "cp310/" before the tool's name.
    const QString for_interpreter = tool_folder.filePath(
        QStringLiteral("cp%1%2/").arg(interpreter.major).arg(interpreter.minor) + logo);
    if (QFileInfo(for_interpreter).isFile())
        return for_interpreter;
    // This fallback is returned without a look at the disk, so the file may not exist.
    return tool_folder.filePath(logo);
}

// Empty text passes here, so a caller that needs a version tests for that itself. Other_Control
// also covers 0x80 to 0x9f, which is_safe_name_part lets through.
bool is_safe_name_piece(const QString& text) {
    static const QString forbidden = QStringLiteral("<>:\"/\\|?*");
    if (text.contains(QLatin1String("..")))
        return false;
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || forbidden.contains(c))
            return false;
    return true;
}

QString latest_tool_folder(const QStringList& version_list, const QString& tool) {
    if (tool.isEmpty())
        return QString();
    const std::optional<QString> newest = newest_version_of(version_list.join(QLatin1Char('/')), tool);
    if (!newest || newest->isEmpty() || !is_safe_name_piece(*newest))
        return QString();
    // The version brings its own "v", so only "_" is added: "blur" and "v1.2" give "blur_v1.2".
    // The whole name is then tested, since the tool's part has not been checked yet.
    const QString folder = tool + QLatin1Char('_') + *newest;
    return is_single_path_component(folder) ? folder : QString();
}

QString latest_manager_version(const QStringList& versions_list) {
    const std::optional<QString> newest = newest_version_of(versions_list.join(QLatin1Char('/')), MANAGER_NAME);
    if (!newest || !is_safe_name_piece(*newest))
        return QString();
    return *newest;
}

}  // namespace toklo
