// The main window's "Installed tools" tab, with the update and its progress display.

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "install/tool_download_status.h"
#include "installed/installed_tab.h"
#include "python/binders.h"
#include "python/pyclass.h"
#include "window/toklor.h"

namespace toklo::py {

// Puts the tab's methods and widgets on the flat Toklor class, including the entries for updating
// a tool and showing its progress. Scripts call them on the window, and it must run before
// bind_toklor calls done().
void bind_toklor_installed(PyClass& toklor) {
    // A pointer to a member names the place of the tab inside any Toklor, not one window's tab.
    // The window comes from the Python object at each call, so one binding serves every window.
    constexpr auto tab = &Toklor::installed_tab;
    using Tab = InstalledTab;
    // Where extra_args_ignored stands beside a named argument, that argument is still required and
    // only what follows it is dropped; toggle_file_update_progress lacks the flag and takes just
    // its mode. Two Python names differ from the C++ ones and must stay as scripts know them:
    // exec_upload_postprocess calls finish_update, and pWidget reads load_cell. The two tables and
    // tools_load_changed are writable, so a script can put its own in place; the other widgets can
    // be reached but not exchanged.
    toklor.method("load_toklo_install_data", tab, &Tab::load_toklo_install_data, extra_args_ignored)
        .method("load_installed_tools", tab, &Tab::load_installed_tools, extra_args_ignored)
        .method("update_tools_load", tab, &Tab::update_tools_load, extra_args_ignored,
                pyb::arg("sender_widget"))
        .method("uninstall_tool", tab, &Tab::uninstall_tool, extra_args_ignored,
                pyb::arg("sender_widget"))
        .method("update_tool", tab, &Tab::update_tool, extra_args_ignored, pyb::arg("version_data"))
        .method("execute_action_listener", tab, &Tab::execute_action_listener, extra_args_ignored,
                pyb::arg("data"))
        .method("toggle_file_update_progress", tab, &Tab::toggle_file_update_progress,
                pyb::arg("mode"))
        .method("update_download_status", tab, &Tab::update_download_status, extra_args_ignored,
                pyb::arg("data"))
        .method("exec_upload_postprocess", tab, &Tab::finish_update, extra_args_ignored,
                pyb::arg("data"))
        .writable_field("tools_load_changed", tab, &Tab::tools_load_changed)
        .field("group_installed_tools", tab, &Tab::group_installed_tools)
        .field("layout_installedtools", tab, &Tab::layout_installedtools)
        .writable_field("table_toklo", tab, &Tab::table_toklo)
        .writable_field("table_installed_tools", tab, &Tab::table_installed_tools)
        .field("file_update_progress", tab, &Tab::file_update_progress)
        .field("label_load", tab, &Tab::label_load)
        .field("label_update", tab, &Tab::label_update)
        .field("push_update", tab, &Tab::push_update)
        .field("pWidget", tab, &Tab::load_cell)
        .field("checkbox_load", tab, &Tab::checkbox_load)
        .field("checkbox_layout", tab, &Tab::checkbox_layout)
        .field("push_uninstall", tab, &Tab::push_uninstall)
        .field("label_uninstall_web_required", tab, &Tab::label_uninstall_web_required);
}

}  // namespace toklo::py
