#include "install/tool_update.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTabWidget>
#include <QWidget>

#include "core/errors.h"
#include "core/folder_names.h"
#include "core/helpers.h"
#include "core/lifetime.h"
#include "core/platform.h"
#include "core/state.h"
#include "core/web_address.h"
#include "core/web_client.h"
#include "core/window_frame.h"
#include "install/file_loader.h"
#include "install/notice.h"
#include "install/tool_archive.h"
#include "core/file_tree.h"
#include "install/tool_install.h"
#include "install/tool_version_changes.h"

namespace toklo {

namespace {

// Logs a step of the update flow that failed and tells the user.
void report_failed_step(QWidget* parent, const QString& what) {
    write_log_quietly(QStringLiteral("tool update: %1: %2").arg(what, failure_text(std::current_exception())));
    show_message_quietly(parent,
                         QStringLiteral("%1: %2\nPlease try it again.").arg(what, message_text(std::current_exception())));
}

// Unpacks the new version beside the old folder, then sets the old folder aside. The archive is
// first taken into a private folder (`archive_taken` says whether it was) and goes with it. A
// folder of the new version's name that is there already, as an update cut off between its two
// renames leaves it, is set aside for the new one.
void replace_version(const QString& zip_path, const QString& target_dir, const QString& new_folder,
                     const QString& old_folder, bool& archive_taken) {
    StagedFolder staged(zip_path, target_dir);
    archive_taken = true;
    staged.unpack(new_folder);
    staged.place_setting_aside();
    if (old_folder == new_folder)
        return;  // set aside by the step before
    const QString old_tool_dir = QDir(target_dir).filePath(old_folder);
    rename_no_replace(old_tool_dir, old_tool_dir + SET_ASIDE_SUFFIX);
}

// Closes the dialog a module variable holds and empties the variable.
void empty_slot(WindowSlot& slot) {
    slot.close_and_forget();
    slot.bind(nullptr);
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
    const QString running = QStringLiteral("An update is running already. Please try it again when it has finished.");
    if (worker.isRunning()) {
        show_message_quietly(parent, running);
        return;
    }
    UpdateNames names;
    try {
        names = read_update_descriptor(descriptor);
    } catch (...) {
        report_failed_step(parent, QStringLiteral("This update cannot be started"));
        return;
    }

    AnswerMap answer;
    try {
        answer = request_to_db({{QStringLiteral("a"), QStringLiteral("tool_info")}, {QStringLiteral("tool"), names.request_name}});
    } catch (...) {
        report_failed_step(parent, QStringLiteral("The changes of %1 could not be loaded").arg(names.request_name));
        return;
    }
    empty_slot(state().tool_version_changes);
    ToolVersionChanges* changes = nullptr;
    QString version;
    try {
        const QString text = value_at(answer, QStringLiteral("tool_changes")).replace(QStringLiteral("__"), QStringLiteral("<br />"));
        version = value_at(answer, QStringLiteral("tool_version"));
        changes = new ToolVersionChanges(names.request_name, version, text);
    } catch (...) {
        report_failed_step(parent, QStringLiteral("The changes of %1 could not be shown").arg(names.request_name));
        return;
    }
    state().tool_version_changes.bind(changes);
    if (version != QLatin1String("-1") && !run_modal(*changes))
        return;

    empty_slot(state().notice_window);
    Notice* notice = nullptr;
    try {
        notice = new Notice(QStringLiteral("standard"));
    } catch (...) {
        report_failed_step(parent, QStringLiteral("The terms of use could not be loaded"));
        return;
    }
    state().notice_window.bind(notice);
    if (!run_modal(*notice))
        return;
    if (!loader || !parent)
        return;  // the window went while the dialogs were open
    if (loader->isRunning()) {
        show_message_quietly(parent, running);
        return;
    }

    try {
        remove_stale_leftovers(update_target_dir(names.new_name));
        helper().write_log(QStringLiteral("<tool update>"));
        helper().write_log(QStringLiteral("tool: %1").arg(names.new_name));
        loader->set_download_data(QStringLiteral("update"), update_archive_url(names), update_zip_path(names),
                                  names.new_name, names.update_data());
        loader->start();
    } catch (...) {
        report_failed_step(parent, QStringLiteral("The update of %1 could not be started").arg(names.new_name));
    }
}

void finish_update(const QVariantList& data, WindowFrame& window) {
    QWidget* const self = &window.frame_widget();
    const KeepAlive keep(self);
    // The messages go over the window while it lives: its parent may delete it while the rebuilt
    // window is built (an event loop, or Python, runs then). Nothing below touches it otherwise.
    const QPointer<QWidget> parent(self);
    SupportModule& support = helper();
    QString zip_path;
    bool archive_ours = false;
    bool archive_taken = false;
    std::exception_ptr unreported;
    try {
        if (data.size() < 3)
            fail(ErrorKind::Index, QStringLiteral("the end of an update download is [zip path, tool name, update "
                                                  "data], not %1 item(s)")
                                       .arg(data.size()));
        zip_path = data.at(0).toString();
        const QString tool = data.at(1).toString();
        const QVariantList update_data = data.at(2).toList();
        if (update_data.size() < 4)
            fail(ErrorKind::Index, QStringLiteral("the update data holds %1 item(s), not 4").arg(update_data.size()));
        const QString new_version = update_data.at(1).toString();
        const QString old_folder = update_data.at(3).toString();
        const QString new_folder = archive_folder_name(zip_path);

        const QString target_dir = update_target_dir(tool);
        if (!lies_directly_in(zip_path, target_dir))
            fail(ErrorKind::Value, QStringLiteral("the archive %1 does not lie in %2")
                                       .arg(QDir::toNativeSeparators(zip_path), QDir::toNativeSeparators(target_dir)));
        archive_ours = true;
        if (!is_safe_name_part(tool) || !is_safe_name_part(new_folder) || !is_safe_name_part(old_folder))
            fail(ErrorKind::Value, QStringLiteral("the tool '%1', the new folder '%2' or the old folder '%3' cannot be "
                                                  "a file name")
                                       .arg(tool, new_folder, old_folder));

        // The new version beside the old one; nothing of an archive that fails its checks stays.
        replace_version(zip_path, target_dir, new_folder, old_folder, archive_taken);

        const QString update_success = QStringLiteral("Successfully updated %1 to version %2").arg(tool, new_version);
        support.write_log(update_success);
        support.write_log(QStringLiteral("</tool update>"));
        if (tool == MANAGER_NAME) {
            self->close();
        } else {
            WindowFrame* rebuilt = window.open_main_window(QStringLiteral("alltools"), std::nullopt);
            if (!rebuilt || !rebuilt->frame_tabs())
                fail(ErrorKind::Runtime, QStringLiteral("the main window was not rebuilt"));
            rebuilt->frame_tabs()->setCurrentIndex(1);
        }
        support.show_message_box(parent, QStringLiteral("%1. You need to restart Nuke before these changes apply. ")
                                             .arg(update_success));
        request_to_db({{QStringLiteral("a"), QStringLiteral("raise_downloads")}, {QStringLiteral("tool"), tool}});
    } catch (...) {
        const QString tool_update_error = QStringLiteral("An error occurred while trying to update the tool: %1");
        try {
            support.show_message_box(parent, tool_update_error.arg(message_text(std::current_exception())));
            support.write_log(tool_update_error.arg(failure_text(std::current_exception())));
        } catch (...) {
            unreported = std::current_exception();
        }
    }
    // An archive taken into the private folder went with it; its name may by now belong to another
    // download.
    if (archive_ours && !archive_taken && entry_exists(zip_path) && !is_real_directory(zip_path))
        QFile::remove(zip_path);
    if (unreported)
        std::rethrow_exception(unreported);
}

}  // namespace toklo
