#include "install/tool_update.h"

#include <QDir>
#include <QPointer>
#include <QTabWidget>
#include <QWidget>
#include <exception>
#include <optional>
#include <utility>

#include "core/errors.h"
#include "core/file_tree.h"
#include "core/folder_names.h"
#include "core/helpers.h"
#include "core/lifetime.h"
#include "core/platform.h"
#include "core/state.h"
#include "core/web_address.h"
#include "core/web_client.h"
#include "core/window_frame.h"
#include "install/file_loader.h"
#include "install/install_steps.h"
#include "install/notice.h"
#include "install/tool_archive.h"
#include "install/tool_version_changes.h"

namespace toklo {

namespace {

// One step of the update flow: a failure is logged as "tool update: <what>: <cause>" and told as
// "<what>: <cause>" (install_steps.h).
template <typename F>
bool update_step(const QPointer<QWidget>& parent, const QString& what, F&& fn) {
    return step(parent, {QStringLiteral("tool update: %1").arg(what), what}, std::forward<F>(fn));
}

// Tells the user that `worker` is busy with an update; whether it is.
bool refused_while_running(const QPointer<QWidget>& parent, const FileLoader& worker) {
    if (!worker.isRunning())
        return false;
    show_message_quietly(parent, QStringLiteral("An update is running already. Please try it again when it has finished."));
    return true;
}

// Closes the dialog a module variable holds and empties the variable.
void empty_slot(WindowSlot& slot) {
    slot.close_and_forget();
    slot.bind(nullptr);
}

// Asks the web service for the changes of `tool` and shows them (not when the answer's version is
// "-1"); whether the update goes on.
bool confirm_changes(const QPointer<QWidget>& parent, const QString& tool) {
    AnswerMap answer;
    if (!update_step(parent, QStringLiteral("The changes of %1 could not be loaded").arg(tool), [&] {
            answer = request_to_db({{QStringLiteral("a"), QStringLiteral("tool_info")}, {QStringLiteral("tool"), tool}});
        }))
        return false;
    empty_slot(state().tool_version_changes);
    ToolVersionChanges* changes = nullptr;
    QString version;
    if (!update_step(parent, QStringLiteral("The changes of %1 could not be shown").arg(tool), [&] {
            const QString text =
                value_at(answer, QStringLiteral("tool_changes")).replace(QStringLiteral("__"), QStringLiteral("<br />"));
            version = value_at(answer, QStringLiteral("tool_version"));
            changes = new ToolVersionChanges(tool, version, text);
        }))
        return false;
    state().tool_version_changes.bind(changes);
    return version == QLatin1String("-1") || run_modal(*changes);
}

// Shows the terms of use; whether the user accepted them.
bool accept_terms(const QPointer<QWidget>& parent) {
    empty_slot(state().notice_window);
    Notice* notice = nullptr;
    if (!update_step(parent, QStringLiteral("The terms of use could not be loaded"),
                     [&] { notice = new Notice(QStringLiteral("standard")); }))
        return false;
    state().notice_window.bind(notice);
    return run_modal(*notice);
}

// Starts the download of the new version on `worker`'s thread.
void start_download(FileLoader& worker, const UpdateNames& names) {
    remove_stale_leftovers(update_target_dir(names.new_name));
    helper().write_log(QStringLiteral("<tool update>"));
    helper().write_log(QStringLiteral("tool: %1").arg(names.new_name));
    worker.set_download_data(QStringLiteral("update"), update_archive_url(names), update_zip_path(names),
                             names.new_name, names.update_data());
    worker.start();
}

// What the end of an update download carries: [zip path, tool name, update data], the update data
// being [new name, new version, old name, old folder].
struct UpdateEnd {
    QString zip_path;
    QString tool;
    QString new_version;
    QString old_folder;
    QString new_folder;  // the archive's folder name
};

UpdateEnd read_update_end(const QVariantList& data) {
    if (data.size() < 3)
        fail(ErrorKind::Index, QStringLiteral("the end of an update download is [zip path, tool name, update "
                                              "data], not %1 item(s)")
                                   .arg(data.size()));
    const QVariantList update_data = data.at(2).toList();
    if (update_data.size() < 4)
        fail(ErrorKind::Index, QStringLiteral("the update data holds %1 item(s), not 4").arg(update_data.size()));
    const QString zip_path = data.at(0).toString();
    return {zip_path, data.at(1).toString(), update_data.at(1).toString(), update_data.at(3).toString(),
            archive_folder_name(zip_path)};
}

// Unpacks the new version beside the old folder, then sets the old folder aside. The archive is
// first taken into a private folder and goes with it. A folder of the new version's name that is
// there already, as an update cut off between its two renames leaves it, is set aside for the new
// one.
void replace_version(DownloadedArchive& archive, const QString& target_dir, const UpdateEnd& end) {
    StagedFolder staged(archive.zip_path, target_dir);
    archive.taken = true;
    staged.unpack(end.new_folder);
    staged.place_setting_aside();
    if (end.old_folder == end.new_folder)
        return;  // set aside by the step before
    const QString old_tool_dir = QDir(target_dir).filePath(end.old_folder);
    rename_no_replace(old_tool_dir, old_tool_dir + SET_ASIDE_SUFFIX);
}

// After the manager's own update its window only closes; after a tool's, the main window is built
// anew on "Installed tools".
void show_updated(WindowFrame& window, const QString& tool) {
    if (tool == MANAGER_NAME) {
        window.frame_widget().close();
        return;
    }
    WindowFrame* rebuilt = window.open_main_window(QStringLiteral("alltools"), std::nullopt);
    if (!rebuilt || !rebuilt->frame_tabs())
        fail(ErrorKind::Runtime, QStringLiteral("the main window was not rebuilt"));
    rebuilt->frame_tabs()->setCurrentIndex(1);
}

// The end of an update download: checks the archive, unpacks the new version beside the old one,
// logs, shows the result (show_updated), tells the user and counts the download. Failures are
// thrown; `archive` says afterwards whether the archive is still to be deleted.
void install_update(WindowFrame& window, const QPointer<QWidget>& parent, const QVariantList& data,
                    DownloadedArchive& archive) {
    SupportModule& support = helper();
    const UpdateEnd end = read_update_end(data);
    archive.zip_path = end.zip_path;
    const QString target_dir = update_target_dir(end.tool);
    archive.check(target_dir, QDir::toNativeSeparators(target_dir), {end.tool, end.new_folder, end.old_folder},
                  QStringLiteral("the tool '%1', the new folder '%2' or the old folder '%3' cannot be a file name")
                      .arg(end.tool, end.new_folder, end.old_folder));
    // The new version beside the old one; nothing of an archive that fails its checks stays.
    replace_version(archive, target_dir, end);

    const QString update_success = QStringLiteral("Successfully updated %1 to version %2").arg(end.tool, end.new_version);
    support.write_log(update_success);
    support.write_log(QStringLiteral("</tool update>"));
    show_updated(window, end.tool);
    support.show_message_box(parent,
                             QStringLiteral("%1. You need to restart Nuke before these changes apply. ").arg(update_success));
    count_download(end.tool);
}

}  // namespace

UpdateNames read_update_descriptor(const QString& descriptor) {
    const QStringList parts = descriptor.split(QLatin1Char('/'));
    UpdateNames names;
    names.request_name = tool_name_of(QString(parts.at(0)).remove(QStringLiteral("old:")));
    if (parts.size() < 2)
        fail(ErrorKind::Value, QStringLiteral("the update '%1' names no new version").arg(descriptor));
    names.old_folder = QString(parts.at(0)).remove(QStringLiteral("old:")).remove(QLatin1Char(' '));
    names.new_folder = QString(parts.at(1)).remove(QStringLiteral("new:")).remove(QLatin1Char(' '));
    if (!names.new_folder.contains(VERSION_MARK))
        fail(ErrorKind::Value, QStringLiteral("the update '%1' names no new version").arg(descriptor));
    names.old_name = tool_name_of(names.old_folder);
    names.new_name = tool_name_of(names.new_folder);
    names.new_version = version_text_of(names.new_folder);
    for (const QString& part : {names.old_folder, names.new_folder, names.old_name, names.new_name, names.new_version})
        if (!is_safe_name_part(part))
            fail(ErrorKind::Value, QStringLiteral("the update '%1' names a folder that cannot be a file name").arg(descriptor));
    return names;
}

QString update_target_dir(const QString& tool) {
    const QString dir = tool == MANAGER_NAME ? helper().get_morvek_root_dir() : helper().get_tools_dir();
    if (!QDir::isAbsolutePath(dir))
        fail(ErrorKind::Value, QStringLiteral("the folder '%1' for the update of %2 is not an absolute path").arg(dir, tool));
    return dir;
}

QString update_zip_path(const UpdateNames& names) {
    return QDir(update_target_dir(names.new_name)).filePath(names.new_folder + QStringLiteral(".zip"));
}

QString update_archive_url(const UpdateNames& names) {
    return web_host_page(QStringLiteral("https"), {QStringLiteral("tools"), names.new_name, QStringLiteral("downloads"),
                                                   names.new_folder + QStringLiteral(".zip")})
        .toString(QUrl::FullyEncoded);
}

void start_update(WindowFrame& window, FileLoader& worker, const QString& descriptor) {
    QWidget* const self = &window.frame_widget();
    const KeepAlive keep(self);
    const QPointer<QWidget> parent(self);
    const QPointer<FileLoader> loader(&worker);
    if (refused_while_running(parent, worker))
        return;
    UpdateNames names;
    if (!update_step(parent, QStringLiteral("This update cannot be started"),
                     [&] { names = read_update_descriptor(descriptor); }))
        return;
    if (!confirm_changes(parent, names.request_name) || !accept_terms(parent))
        return;
    if (!loader || !parent)
        return;  // the window went while the dialogs were open
    if (refused_while_running(parent, *loader))
        return;
    update_step(parent, QStringLiteral("The update of %1 could not be started").arg(names.new_name),
                [&] { start_download(*loader, names); });
}

void finish_update(const QVariantList& data, WindowFrame& window) {
    QWidget* const self = &window.frame_widget();
    const KeepAlive keep(self);
    // The messages go over the window while it lives: its parent may delete it while the rebuilt
    // window is built (an event loop, or Python, runs then). Nothing below touches it otherwise.
    const QPointer<QWidget> parent(self);
    SupportModule& support = helper();
    DownloadedArchive archive;
    std::exception_ptr unreported;
    try {
        install_update(window, parent, data, archive);
    } catch (...) {
        const QString tool_update_error = QStringLiteral("An error occurred while trying to update the tool: %1");
        try {
            support.show_message_box(parent, tool_update_error.arg(message_text(std::current_exception())));
            support.write_log(tool_update_error.arg(failure_text(std::current_exception())));
        } catch (...) {
            unreported = std::current_exception();
        }
    }
    archive.delete_archive();
    if (unreported)
        std::rethrow_exception(unreported);
}

}  // namespace toklo
