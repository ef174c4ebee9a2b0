// The main window's methods of downloads and updates.

#include "install/tool_download_status.h"
#include "python/binders.h"
#include "python/pyclass.h"
#include "window/toklor.h"

namespace toklo::py {

// These entries call the window's own methods and do not go through a tab member.
void bind_toklor_install(PyClass& toklor) {
    // A trailing pyb::args takes up further positional arguments and drops them;
    // toggle_file_update_progress has none and accepts its mode alone. The getter of
    // file_update_progress reads the pointer at each access, so Python sees the current widget
    // even after it has been replaced.
    toklor
        .def("update_tool", [](Toklor& t, const QString& version_data, pyb::args) { t.update_tool(version_data); },
             pyb::arg("version_data"))
        .def("execute_action_listener", [](Toklor& t, const QVariantList& data, pyb::args) { t.execute_action_listener(data); },
             pyb::arg("data"))
        .def("toggle_file_update_progress", [](Toklor& t, const QString& mode) { t.toggle_file_update_progress(mode); },
             pyb::arg("mode"))
        .def("update_download_status", [](Toklor& t, const QVariantList& data, pyb::args) { t.update_download_status(data); },
             pyb::arg("data"))
        .member("file_update_progress", [](Toklor& t) { return t.file_update_progress; });
}

}  // namespace toklo::py
