// The main window. Python sees one flat class: the window's own members and methods here, each
// tab's in its own binder file (bind_toklor_<tab>.cpp), all under the names Python has always used.

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "install/file_loader.h"
#include "python/binders.h"
#include "python/exceptions.h"
#include "python/pyclass.h"
#include "window/picture_label.h"
#include "window/toklor.h"

namespace toklo::py {

namespace {

// The catalogue: a list of tool records online, an empty dict offline.
pyb::object catalogue_to_python(const Catalogue& catalogue) {
    if (!catalogue)
        return pyb::dict();
    return pyb::cast(*catalogue);
}

Catalogue catalogue_from_python(pyb::handle data) {
    if (pyb::isinstance<pyb::dict>(data)) {
        if (pyb::len(data) != 0)
            raise_type_error("the catalogue is a list of tool records, or an empty dict offline");
        return std::nullopt;
    }
    return data.cast<QStringList>();
}

}  // namespace

void bind_toklor(pyb::module_& m) {
    PyClass toklor(m, "Toklor", qt_widgets("QWidget"), &Toklor::staticMetaObject);
    toklor
        .init([](const QString& show_tab) { return build<Toklor>(show_tab); }, pyb::arg("show_tab") = "alltools")
        .method("build_ui", &Toklor::build_ui, extra_args_ignored)
        .method("create_signals", &Toklor::create_signals)
        .method("close_toklor", &Toklor::close_toklor, extra_args_ignored)
        .def("get_db_tool_data", [](Toklor& t, pyb::args) { return catalogue_to_python(t.get_db_tool_data()); })
        .def("set_db_tool_data", [](Toklor& t, pyb::object data) { t.set_db_tool_data(catalogue_from_python(data)); },
             pyb::arg("data"))
        .TOKLO_HANDLER(Toklor, keyPressEvent, QKeyEvent)
        .TOKLO_HANDLER(Toklor, closeEvent, QCloseEvent)
        // What the window read when it was built. web_con and settings are assignable, as the
        // attributes of a Python object are, so that a catalogue table can be built on a window
        // whose state was set by hand.
        .writable_field("web_con", &Toklor::values, &WindowState::online)
        .field("icons", &Toklor::values, &WindowState::icons)
        .member("db_tool_data", [](Toklor& t) { return catalogue_to_python(t.values.catalogue); })
        .field("load_versions", &Toklor::values, &WindowState::version_answer)
        .field("versions_list", &Toklor::values, &WindowState::versions_list)
        .field("tools_dir", &Toklor::values, &WindowState::tools_dir)
        .field("tools_dir_in_folder", &Toklor::values, &WindowState::installed_folders)
        .field("exclude_list", &Toklor::values, &WindowState::excluded_folders)
        .writable_field("settings", &Toklor::values, &WindowState::settings)
        .field("use_cache", &Toklor::values, &WindowState::use_cache)
        .field("master_table", &Toklor::tabs)
        .field("file_update_loader", &Toklor::file_update_loader)
        // Header row and window layout.
        .field("label_logo", &Toklor::label_logo)
        .field("badges", &Toklor::badges)
        .field("push_close", &Toklor::push_close)
        .field("tools_layout_top", &Toklor::tools_layout_top)
        .field("master_layout", &Toklor::master_layout);
    bind_toklor_catalogue(toklor);
    bind_toklor_installed(toklor);
    bind_toklor_settings(toklor);
    bind_toklor_blog(toklor);
    toklor.done();
}

}  // namespace toklo::py
