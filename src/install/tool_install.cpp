#include "install/tool_install.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "core/errors.h"
#include "core/folder_names.h"
#include "core/helpers.h"
#include "core/lifetime.h"
#include "core/platform.h"
#include "core/tool_records.h"
#include "core/web_address.h"
#include "core/web_client.h"
#include "core/window_frame.h"
#include "install/file_loader.h"
#include "install/notice.h"
#include "install/tool_archive.h"
#include "core/file_tree.h"

namespace toklo {

namespace {

// Appends "--" to every entry of `tool` in `dir` (its name before the first "_v" is the tool name)
// but those in `keep`, in the order the file system lists them; a rename that fails (the new name
// taken, no permission) leaves that entry as it is.
void set_aside_entries(const QString& dir, const QString& tool, const QStringList& keep) {
    const QFileInfo folder(dir);
    if (!folder.isDir() || !folder.isReadable())
        fail(ErrorKind::OS, QStringLiteral("cannot list %1").arg(QDir::toNativeSeparators(dir)));
    const QStringList names =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& name : names) {
        if (tool_name_of(name) != tool || keep.contains(name))
            continue;
        try {
            rename_no_replace(QDir(dir).filePath(name), QDir(dir).filePath(name + SET_ASIDE_SUFFIX));
        } catch (const Error&) {
        }
    }
}

// Deletes the archive when it is a file (a link is removed itself); a failure is ignored.
void delete_archive(const QString& zip_path) {
    if (entry_exists(zip_path) && !is_real_directory(zip_path))
        QFile::remove(zip_path);
}


}  // namespace

QString archive_folder_name(const QString& zip_path) {
    return QFileInfo(zip_path).fileName().remove(QStringLiteral(".zip"));
}

bool lies_directly_in(const QString& path, const QString& dir) {
    const QFileInfo entry(path);
    if (!is_single_path_component(entry.fileName()))
        return false;
    const QString parent = QFileInfo(entry.absolutePath()).canonicalFilePath();
    const QString folder = QFileInfo(dir).canonicalFilePath();
    return !parent.isEmpty() && parent == folder;
}

InstallPlan plan_install(const QString& tooldata, const QString& tools_dir) {
    InstallPlan plan;
    plan.tool = extract_tool_data(tooldata, QStringLiteral("tool_name"));
    plan.version = extract_tool_data(tooldata, QStringLiteral("tool_versions")).split(QLatin1Char(',')).last();
    if (!is_safe_name_part(plan.tool) || !is_safe_name_part(plan.version))
        fail(ErrorKind::Value, QStringLiteral("the tool name '%1' or its version '%2' cannot be part of a file name")
                                   .arg(plan.tool, plan.version));
    if (!QDir::isAbsolutePath(tools_dir))
        fail(ErrorKind::Value, QStringLiteral("the tools directory '%1' is not an absolute path").arg(tools_dir));
    const QString zip_name = plan.tool + QLatin1Char('_') + plan.version + QStringLiteral(".zip");
    plan.zip_path = QDir(tools_dir).filePath(zip_name);
    plan.url = web_host_page(QStringLiteral("https"), {QStringLiteral("tools"), plan.tool, QStringLiteral("downloads"),
                                                      zip_name})
                   .toString(QUrl::FullyEncoded);
    return plan;
}

void install_tool(QObject* page, QWidget* main_window, const QString& tooldata) {
    const KeepAlive keep(main_window);
    const QPointer<QWidget> parent(main_window);
    const QPointer<QObject> owner(page);
    InstallPlan plan;
    try {
        plan = plan_install(tooldata, helper().get_tools_dir());
    } catch (...) {
        const QString reason = failure_text(std::current_exception());
        write_log_quietly(QStringLiteral("install refused: %1").arg(reason));
        show_message_quietly(parent, QStringLiteral("This tool cannot be installed: %1").arg(reason));
        return;
    }

    std::unique_ptr<Notice> notice;
    try {
        notice = std::make_unique<Notice>(QStringLiteral("standard"));
    } catch (...) {
        write_log_quietly(
            QStringLiteral("the terms of use could not be loaded: %1").arg(failure_text(std::current_exception())));
        show_message_quietly(parent, QStringLiteral("The terms of use could not be loaded: %1\nPlease try it again.")
                                         .arg(message_text(std::current_exception())));
        return;
    }
    if (!run_modal(*notice))
        return;
    // The dialog's event loop runs what was posted before: a window that show() had replaced goes
    // then, its page with it, and the install ends here.
    if (!owner)
        return;

    remove_stale_leftovers(QFileInfo(plan.zip_path).path());
    FileLoader loader(owner);
    loader.set_download_data(QStringLiteral("download"), plan.url, plan.zip_path, plan.tool);
    loader.run_download();
}

void finish_install(const QVariantList& data, QWidget* page) {
    if (data.size() < 3)
        fail(ErrorKind::Index, QStringLiteral("the end of a download is [zip path, tool name, last download], not "
                                              "%1 item(s)")
                                   .arg(data.size()));
    const QString zip_path = data.at(0).toString();
    const QString tool = data.at(1).toString();
    const bool last_tool_to_process = data.at(2).toBool();
    const KeepAlive keep(page ? page->window() : nullptr);
    const QPointer<QWidget> parent(page);
    SupportModule& support = helper();

    // Unpack: the archive is taken into a private folder, checked, unpacked there and moved into
    // place, or nothing of it stays. An installed folder of the same version is set aside for the
    // new one.
    const QString tools_dir = support.get_tools_dir();
    const QString folder = archive_folder_name(zip_path);
    bool archive_ours = false;
    std::optional<StagedFolder> staged;
    QString set_aside_same;
    QString cause;
    try {
        if (!QDir::isAbsolutePath(tools_dir) || !lies_directly_in(zip_path, tools_dir))
            fail(ErrorKind::Value, QStringLiteral("the archive %1 does not lie in the tools directory")
                                       .arg(QDir::toNativeSeparators(zip_path)));
        archive_ours = true;
        if (!is_safe_name_part(tool) || !is_safe_name_part(folder))
            fail(ErrorKind::Value, QStringLiteral("the tool name '%1' or the folder '%2' cannot be a file name")
                                       .arg(tool, folder));
        staged.emplace(zip_path, tools_dir);
        staged->unpack(folder);
        set_aside_same = staged->place_setting_aside();
    } catch (...) {
        cause = failure_text(std::current_exception());
    }

    if (cause.isEmpty()) {
        write_log_quietly(QStringLiteral("Successfully unzipped to: %1").arg(zip_path));
    } else {
        write_log_quietly(QStringLiteral("Failed unzipping: %1").arg(zip_path));
        write_log_quietly(QStringLiteral("the archive was not installed: %1").arg(cause));
    }
    write_log_quietly(QStringLiteral("</tool installation>"));
    // An archive taken into the private folder goes with it; the archive's name may meanwhile
    // belong to another download.
    const bool archive_taken = staged.has_value();
    staged.reset();
    if (archive_ours && !archive_taken)
        delete_archive(zip_path);
    if (!cause.isEmpty()) {
        show_message_quietly(parent, QStringLiteral("The installation of %1 failed: %2\nPlease try it again.").arg(tool, cause));
        return;
    }

    try {
        // The archive's name is left alone: another download of this version may be finishing.
        set_aside_entries(tools_dir, tool, {folder, set_aside_same, QFileInfo(zip_path).fileName()});
        request_to_db({{QStringLiteral("a"), QStringLiteral("raise_downloads")}, {QStringLiteral("tool"), tool}});
        if (!last_tool_to_process)
            return;
        show_main_window();
    } catch (...) {
        write_log_quietly(QStringLiteral("the installation of %1 could not be finished: %2")
                              .arg(tool, failure_text(std::current_exception())));
        show_message_quietly(parent, QStringLiteral("%1 was installed, but the installation could not be finished: %2\n"
                                    "You need to restart Nuke before these changes apply.")
                         .arg(tool, message_text(std::current_exception())));
        return;
    }
    show_message_quietly(parent, QStringLiteral("Installation finished successfully.\nYou need to restart Nuke before these changes apply."));
}

}  // namespace toklo
