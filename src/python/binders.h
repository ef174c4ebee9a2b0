#pragma once
// One binder per class, one for the functions, one for the constants; module.cpp only calls them.

#include <pybind11/pybind11.h>

namespace toklo::py {

namespace pyb = pybind11;

void bind_constants(pyb::module_& m);
void bind_state(pyb::module_& m);
void bind_functions(pyb::module_& m);

void bind_loader(pyb::module_& m);
void bind_toklor(pyb::module_& m);
// The members and methods of the main window's tabs, offered on the window itself, one binder file
// per tab.
class PyClass;
void bind_toklor_catalogue(PyClass& toklor);  // "All tools"
void bind_toklor_installed(PyClass& toklor);  // "Installed tools", with the update
void bind_toklor_settings(PyClass& toklor);   // "Settings"
void bind_toklor_blog(PyClass& toklor);       // "Blog"
void bind_picture_label(pyb::module_& m);
void bind_update_notification(pyb::module_& m);
void bind_feedback_window(pyb::module_& m);
void bind_download_tool_chooser(pyb::module_& m);
void bind_frameless_window(pyb::module_& m);
void bind_changelog_window(pyb::module_& m);
void bind_file_loader(pyb::module_& m);
void bind_tool_table(pyb::module_& m);
void bind_preview_image(pyb::module_& m);
void bind_tool_info_short(pyb::module_& m);
void bind_tool_information_detail(pyb::module_& m);
void bind_tool_download_status(pyb::module_& m);
void bind_notice(pyb::module_& m);
void bind_tool_version_changes(pyb::module_& m);

}  // namespace toklo::py
