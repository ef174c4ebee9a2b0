// Uninstalling a tool: the confirmation of the uninstall button and the procedure.

#include "installed/uninstall.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QWidget>

#include <exception>

#include "core/constants.h"
#include "core/errors.h"
#include "core/file_tree.h"
#include "core/helpers.h"
#include "core/platform.h"
#include "core/settings_keys.h"
#include "core/folder_names.h"
#include "core/window_frame.h"
#include "installed/installed_tab.h"

namespace toklo {

namespace {

bool is_directory(const QString& path) { return QFileInfo(path).isDir(); }

// Removes the tool's settings folder in the maker's home folder `home` when `delete_settings_dir`
// is true; logs the choice either way.
void remove_settings_folder(const QString& home, const QString& tool, bool delete_settings_dir) {
    if (!delete_settings_dir) {
        write_log_quietly(QStringLiteral("delete settings dir: False (%1)").arg(flag_text(delete_settings_dir)));
        return;
    }
    // The settings folder is one folder inside the home folder, never the home folder itself or
    // anything outside it.
    if (!is_single_path_component(tool) || !QDir::isAbsolutePath(home))
        fail(ErrorKind::Value, QStringLiteral("the settings folder of '%1' cannot be told apart").arg(tool));
    const QString settings_dir = QDir(home).filePath(tool);
    if (!is_directory(settings_dir))
        return;
    remove_tree(settings_dir);
    write_log_quietly(QStringLiteral("delete settings dir: True (%1)").arg(flag_text(delete_settings_dir)));
}

// Removes the tool folder; what resisted removal is set aside (the rename never replaces an entry
// of that name).
void remove_tool_folder(const QString& path) {
    if (is_directory(path)) {
        remove_tree(path);
        write_log_quietly(is_directory(path) ? QStringLiteral("remove tools dir: False")
                                             : QStringLiteral("remove tools dir: True"));
    }
    if (is_directory(path))
        rename_no_replace(path, path + SET_ASIDE_SUFFIX);
}

// Tells the user why the uninstall of `tool` failed; returns the failure of the message box
// itself, if it failed. Call it only inside a catch block.
std::exception_ptr tell_failed_uninstall(SupportModule& support, QWidget* parent, const QString& tool) {
    const QString reason = failure_text(std::current_exception());
    try {
        support.show_message_box(
            parent, QStringLiteral("An error occurred while trying to uninstall %1.\n%2\n\nPlease try it again. If "
                                    "this error persist, please contact the morvek support.")
                         .arg(tool, reason));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Shows the "Installed tools" tab anew in a new window; a failure here has nothing left to
// report to.
void reopen_installed_tools(WindowFrame& window) noexcept {
    try {
        WindowFrame* rebuilt = window.open_main_window(QStringLiteral("alltools"), std::nullopt);
        if (rebuilt && rebuilt->frame_tabs())
            rebuilt->frame_tabs()->setCurrentIndex(1);
    } catch (...) {
    }
}

}  // namespace

void run_uninstall(WindowFrame& window, const UninstallTarget& target, bool delete_settings_dir) {
    SupportModule& support = helper();
    QWidget* const parent = &window.frame_widget();
    const QString& tool = target.tool;
    std::exception_ptr message_failure;
    try {
        write_log_quietly(QStringLiteral("<uninstall tool='%1'>").arg(tool));
        remove_settings_folder(support.get_morvek_home_dir(), tool, delete_settings_dir);
        remove_tool_folder(target.path);
        support.show_message_box(parent, QStringLiteral("Successfully uninstalled %1.").arg(tool));
    } catch (...) {
        message_failure = tell_failed_uninstall(support, parent, tool);
    }
    write_log_quietly(QStringLiteral("</uninstall tool='%1'>").arg(tool));
    if (message_failure)
        std::rethrow_exception(message_failure);
    reopen_installed_tools(window);
}

void InstalledTab::uninstall_tool(QPushButton* sender_widget) {
    if (!sender_widget)
        fail(ErrorKind::Type, QStringLiteral("uninstall_tool needs the clicked button"));
    UninstallTarget target;
    target.folder = sender_widget->objectName();
    target.tool = tool_name_of(target.folder);
    const QString tools_directory = helper().get_tools_dir();
    // Only a folder directly inside the tools directory is ever removed.
    if (!is_single_path_component(target.folder))
        fail(ErrorKind::Value, QStringLiteral("'%1' is not the name of a folder in the tools directory").arg(target.folder));
    if (!QDir::isAbsolutePath(tools_directory))
        fail(ErrorKind::Value, QStringLiteral("the tools directory '%1' is not an absolute path").arg(tools_directory));
    target.path = QDir(tools_directory).filePath(target.folder);

    bool confirmed = false;
    // The window may be gone once the box is answered, and this tab with it.
    WindowFrame& window = window_;
    QPointer<QWidget> alive(&window.frame_widget());
    {
        QMessageBox msg_box(QMessageBox::Warning, QStringLiteral("Uninstall %1").arg(target.tool),
                            QStringLiteral("Please confirm to uninstall <font color=#33ccff>%1</font>. This can't be undone.")
                                .arg(target.tool.toHtmlEscaped()),
                            QMessageBox::NoButton, &window.frame_widget());
        msg_box.setTextFormat(Qt::RichText);
        QPushButton* deleteBtn = msg_box.addButton(QStringLiteral("Uninstall %1").arg(target.tool), QMessageBox::AcceptRole);
        deleteBtn->setStyleSheet(QStringLiteral("QPushButton {background-color: rgb(45,0,0); padding: 0px 10px; }"));
        deleteBtn->clearFocus();
        QPushButton* cancel = msg_box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        // Neither Return nor Escape uninstalls: both answer "Cancel".
        msg_box.setDefaultButton(cancel);
        msg_box.setEscapeButton(cancel);
        msg_box.exec();
        // Only a click on the uninstall button goes on: Cancel, Escape and closing the box do not.
        confirmed = msg_box.clickedButton() == deleteBtn;
    }
    if (!confirmed || !alive)
        return;
    run_uninstall(window, target, DELETE_SETTINGS_DIR);
}

}  // namespace toklo
