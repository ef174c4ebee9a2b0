#include "startup/startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>

#include "core/errors.h"
#include "core/file_tree.h"
#include "core/guard.h"
#include "core/helpers.h"
#include "core/machine_id.h"
#include "core/platform.h"
#include "core/statistics.h"
#include "core/web_client.h"
#include "notices/show_updates.h"

namespace toklo {

const QString LOADER_SCRIPT_FILE = QStringLiteral("load_version.py");

namespace {

// Paths are built from the product root's text the way the interpreter's path functions do, so
// that the folder three levels up is the same one the loader script's own tools expect.

bool is_separator(QChar c) {
#ifdef Q_OS_WIN
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
#else
    return c == QLatin1Char('/');
#endif
}

QString join_path(const QString& head, const QString& name) {
    if (QDir::isAbsolutePath(name))
        return name;
    if (head.isEmpty() || is_separator(head.back()))
        return head + name;
    return head + QDir::separator() + name;
}

// The text before the last separator, without trailing separators unless it is the root itself.
QString parent_path(const QString& path) {
    QString drive;
    QString rest = path;
#ifdef Q_OS_WIN
    if (rest.size() >= 2 && rest.at(1) == QLatin1Char(':')) {
        drive = rest.left(2);
        rest = rest.mid(2);
    }
#endif
    int end = rest.size();
    while (end > 0 && !is_separator(rest.at(end - 1)))
        --end;
    QString head = rest.left(end);
    int keep = head.size();
    while (keep > 0 && is_separator(head.at(keep - 1)))
        --keep;
    if (keep > 0)
        head.truncate(keep);
    return drive + head;
}

// Puts a copy of `waiting` (content and permission bits) in place of `installed`: written under a
// temporary name in the same folder and renamed over it, so `installed` is either the old script
// or the complete new one.
void replace_file(const QString& waiting, const QString& installed) {
    if (!QFileInfo(waiting).isFile())
        fail(ErrorKind::OS, QStringLiteral("the new loader script %1 is missing").arg(waiting));
    QFile source(waiting);
    if (!source.open(QIODevice::ReadOnly))
        fail(ErrorKind::OS, QStringLiteral("cannot read %1: %2").arg(waiting, source.errorString()));
    const QByteArray content = source.readAll();
    if (source.error() != QFileDevice::NoError)
        fail(ErrorKind::OS, QStringLiteral("cannot read %1: %2").arg(waiting, source.errorString()));

    QSaveFile target(installed);
    if (!target.open(QIODevice::WriteOnly))
        fail(ErrorKind::OS, QStringLiteral("cannot write beside %1: %2").arg(installed, target.errorString()));
    if (target.write(content) != content.size() || !target.setPermissions(source.permissions())) {
        const QString reason = target.errorString();
        target.cancelWriting();
        fail(ErrorKind::OS, QStringLiteral("cannot write beside %1: %2").arg(installed, reason));
    }
    if (!target.commit())
        fail(ErrorKind::OS, QStringLiteral("cannot replace %1: %2").arg(installed, target.errorString()));
}

void arm_update_check() noexcept {
    try {
        if (!qEnvironmentVariableIsEmpty("MORVEK_NO_WEB"))
            return;
        // Timers need the host's application; without one there is nothing to arm.
        if (!QCoreApplication::instance())
            return;
        // Precise: a coarse timer of this length may fire up to 100 ms early.
        QTimer::singleShot(UPDATE_CHECK_DELAY_MS, Qt::PreciseTimer,
                           [] { guarded("show_updates", [] { show_updates(); }); });
    } catch (...) {
        // Start-up goes on without the update check.
    }
}

}  // namespace

void patch_load_version_module() {
    if (QFileInfo(join_path(product().root(), QStringLiteral(".dev"))).isFile())
        return;
    const QString int_dir = join_path(product().root(), QStringLiteral("int"));
    if (!QFileInfo(int_dir).isDir())
        return;
    const QString patched_module_path = join_path(int_dir, LOADER_SCRIPT_FILE);
    QString morvek_root = product().root();
    for (int level = 0; level < 3; ++level)
        morvek_root = parent_path(morvek_root);
    const QString installed_module_path = join_path(morvek_root, LOADER_SCRIPT_FILE);
    if (!QFileInfo(installed_module_path).isFile())
        return;

    try {
        replace_file(patched_module_path, installed_module_path);
    } catch (const Error& e) {
        write_log_quietly(QStringLiteral("The loader script %1 was not replaced: %2").arg(installed_module_path, e.message()));
        throw;
    }
    // Removed without following any link inside it, and without changing any permission.
    remove_tree(int_dir);
    if (QFileInfo::exists(int_dir) || QFileInfo(int_dir).isSymLink()) {
        const QString message = QStringLiteral("The loader script %1 was replaced, but %2 could not be removed")
                                    .arg(installed_module_path, int_dir);
        write_log_quietly(message);
        fail(ErrorKind::OS, message);
    }
}

QString tool_root(const QString& tools_dir, const QString& name) {
    QString path = join_path(tools_dir, name);
    if (!QDir::isAbsolutePath(path))
        path = QDir::current().absoluteFilePath(path);
    return QDir::cleanPath(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

void load_tools() {
    const QStringList tools_to_load = helper().get_tools_to_load();
    const QString tools_dir = helper().get_tools_dir();
    for (const QString& name : tools_to_load)
        nuke().pluginAddPath(tool_root(tools_dir, name));
}

void init() {
    patch_load_version_module();
    set_send_statistic_state();
    set_api_lookup();
    load_tools();
    // Asked once more, its answer unused: every start-up so far has called the support module here,
    // between the plug-in path and the log, and a support module may rely on it; a failure of the
    // call still stops the start-up at this point.
    helper().get_tools_to_load();
    helper().start_log(get_mac_dotted().replace(QLatin1Char('-'), QLatin1Char(':')));
    helper().proxy_set_environment_variables();
    arm_update_check();
}

}  // namespace toklo
