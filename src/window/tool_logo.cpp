/*
 * Works out where an installed tool's logo lies from its folder name: the tool name is cut out of
 * it, the interpreter-specific path is looked up on disk, and the plain path is the unchecked
 * fallback.
 */
#include "window/tool_logo.h"

#include <QFileInfo>
#include <QStringList>

#include "core/platform.h"

namespace toklo {

namespace {

// Joins path parts with "/", as the host's path join does for relative parts.
QString join(const QStringList& parts) {
    QString path;
    for (const QString& part : parts) {
        if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
            path += part;
        else
            path += QLatin1Char('/') + part;
    }
    return path;
}

}  // namespace

QString tool_name_of_folder(const QString& folder) {
    // "paint_v1_v2" gives "paint"; a folder starting with "_v" gives an empty name, as position 0
    // counts as found.
    const int at = folder.indexOf(QLatin1String("_v"));
    return at < 0 ? folder : folder.left(at);
}

QString tool_logo_path(const QString& tools_dir, const QString& folder) {
    const QString tool = tool_name_of_folder(folder);
    const InterpreterVersion& v = platform().interpreter;
    const QString versioned = QStringLiteral("cp%1%2").arg(v.major).arg(v.minor);
    const QString icons = QStringLiteral("icons"), logo = QStringLiteral("logo.png");
    const QString first = join({tools_dir, folder, versioned, tool, icons, logo});
    if (QFileInfo(first).isFile())
        return first;
    return join({tools_dir, folder, tool, icons, logo});
}

}  // namespace toklo
