#include "install/tool_install.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "core/errors.h"
#include "core/file_tree.h"
#include "core/folder_names.h"
#include "core/helpers.h"
#include "core/lifetime.h"
#include "core/platform.h"
#include "core/tool_records.h"
#include "core/web_address.h"
#include "core/window_frame.h"
#include "install/file_loader.h"
#include "install/install_steps.h"
#include "install/notice.h"
#include "install/tool_archive.h"

namespace toklo {

namespace {

// What the end of an install download carries: [zip path, tool name, last-download flag].
struct InstallEnd {
    QString zip_path;
    QString tool;
    bool last = false;  // the last of the downloads started together
};

InstallEnd read_install_end(const QVariantList& data) {
    if (data.size() < 3)
        fail(ErrorKind::Index, QStringLiteral("the end of a download is [zip path, tool name, last download], not "
                                              "%1 item(s)")
                                   .arg(data.size()));
    return {data.at(0).toString(), data.at(1).toString(), data.at(2).toBool()};
}

// Unpacks the archive into the tools directory: it is taken into a private folder, checked,
// unpacked there and moved into place, or nothing of it stays. An installed folder of the same
// version is set aside for the new one (`set_aside_same` takes the name it went under). Logs how
// it went; afterwards the archive is gone unless it lay outside the tools directory. Returns the
// cause of a failure, or an empty text.
QString unpack_install(const InstallEnd& end, const QString& tools_dir, const QString& folder,
                       QString& set_aside_same) {
    DownloadedArchive archive{end.zip_path};
    std::optional<StagedFolder> staged;
    QString cause;
    try {
        archive.check(tools_dir, QStringLiteral("the tools directory"), {end.tool, folder},
                      QStringLiteral("the tool name '%1' or the folder '%2' cannot be a file name").arg(end.tool, folder));
        staged.emplace(end.zip_path, tools_dir);
        archive.taken = true;
        staged->unpack(folder);
        set_aside_same = staged->place_setting_aside();
    } catch (...) {
        cause = failure_text(std::current_exception());
    }

    if (cause.isEmpty()) {
        write_log_quietly(QStringLiteral("Successfully unzipped to: %1").arg(end.zip_path));
    } else {
        write_log_quietly(QStringLiteral("Failed unzipping: %1").arg(end.zip_path));
        write_log_quietly(QStringLiteral("the archive was not installed: %1").arg(cause));
    }
    write_log_quietly(QStringLiteral("</tool installation>"));
    staged.reset();
    archive.delete_archive();
    return cause;
}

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

}  // namespace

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
    if (!step(parent, {QStringLiteral("install refused"), QStringLiteral("This tool cannot be installed"), QString()},
              [&] { plan = plan_install(tooldata, helper().get_tools_dir()); }))
        return;
    std::unique_ptr<Notice> notice;
    if (!step(parent,
              {QStringLiteral("the terms of use could not be loaded"), QStringLiteral("The terms of use could not be loaded")},
              [&] { notice = std::make_unique<Notice>(QStringLiteral("standard")); }))
        return;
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
    const InstallEnd end = read_install_end(data);
    const KeepAlive keep(page ? page->window() : nullptr);
    const QPointer<QWidget> parent(page);
    const QString tools_dir = helper().get_tools_dir();
    const QString folder = archive_folder_name(end.zip_path);

    QString set_aside_same;
    const QString cause = unpack_install(end, tools_dir, folder, set_aside_same);
    if (!cause.isEmpty()) {
        show_message_quietly(parent,
                             QStringLiteral("The installation of %1 failed: %2\nPlease try it again.").arg(end.tool, cause));
        return;
    }

    const FailedStep unfinished{
        QStringLiteral("the installation of %1 could not be finished").arg(end.tool),
        QStringLiteral("%1 was installed, but the installation could not be finished").arg(end.tool),
        QStringLiteral("\nYou need to restart Nuke before these changes apply.")};
    const bool finished = step(parent, unfinished, [&] {
        // The archive's name is left alone: another download of this version may be finishing.
        set_aside_entries(tools_dir, end.tool, {folder, set_aside_same, QFileInfo(end.zip_path).fileName()});
        count_download(end.tool);
        if (end.last)
            show_main_window();
    });
    if (finished && end.last)
        show_message_quietly(
            parent, QStringLiteral("Installation finished successfully.\nYou need to restart Nuke before these changes apply."));
}

}  // namespace toklo
