// The main window's values, read from their sources once, when it is built.

#include <QDir>
#include <QFileInfo>
#include <exception>

#include "core/errors.h"
#include "core/helpers.h"
#include "core/platform.h"
#include "core/settings_keys.h"
#include "core/tool_records.h"
#include "core/web_client.h"
#include "window/toklor.h"

namespace toklo {

namespace {

// Creates `path` with every missing parent; a file in the way, or a folder that cannot be made,
// fails.
void make_cache_dir(const QString& path) {
    if (QFileInfo(path).isDir())
        return;
    if (!QDir().mkpath(path) || !QFileInfo(path).isDir())
        fail(ErrorKind::OS, QStringLiteral("cannot create the preview cache folder %1").arg(path));
}

// Runs `read`, the request of `what` from the web service. A failure ends the window's build, the
// error reaching the caller; its cause goes to the log as well.
template <typename Read>
void read_from_web(const QString& what, Read read) {
    try {
        read();
    } catch (const std::exception&) {
        write_log_quietly(QStringLiteral("%1 could not be loaded: %2").arg(what, failure_text(std::current_exception())));
        throw;
    }
}

}  // namespace

void Toklor::read_values() {
    values.online = helper().check_web_connection();
    if (values.online) {
        read_from_web(QStringLiteral("the tool catalogue"), [this] { values.catalogue = get_tools_data(); });
        read_from_web(QStringLiteral("the version list"), [this] {
            values.version_answer = request_to_db({{QStringLiteral("a"), QStringLiteral("load_all_tool_versions")}});
            values.versions_list =
                value_at(*values.version_answer, QStringLiteral("versions_all_tools")).split(QLatin1Char('/'));
        });
    }

    values.tools_dir = helper().get_tools_dir();
    values.installed_folders = helper().get_tools_to_load(false);
    values.excluded_folders = helper().load_excludes();
    values.settings = helper().load_settings();
    values.use_cache = is_true(values.settings, setting::CACHE);

    const QString cache_dir = helper().get_cache_dir();
    if (values.use_cache) {
        make_cache_dir(cache_dir);
        values.cache_dir = cache_dir;
    }
}

}  // namespace toklo
