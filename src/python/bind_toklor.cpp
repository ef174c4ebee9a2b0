#include <QCloseEvent>
#include <QKeyEvent>
#include <QTabWidget>

#include "install/file_loader.h"
#include "python/binders.h"
#include "python/outside.h"
#include "python/pyclass.h"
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
            throw pyb::type_error("the catalogue is a list of tool records, or an empty dict offline");
        return std::nullopt;
    }
    return data.cast<QStringList>();
}

}  // namespace

void bind_toklor(pyb::module_& m) {
    PyClass toklor(m, "Toklor", qt_widgets("QWidget"), &Toklor::staticMetaObject);
    toklor
        .signal("sig_action_listener")
        .signal("sig_update_download_status")
        .signal("sig_exec_post_update")
        .init([](const QString& show_tab) { return Built{new Toklor(show_tab)}; }, pyb::arg("show_tab") = "alltools")
        .def("get_db_tool_data", [](Toklor& t, pyb::args) { return catalogue_to_python(t.get_db_tool_data()); })
        .def("set_db_tool_data", [](Toklor& t, pyb::object data) { t.set_db_tool_data(catalogue_from_python(data)); },
             pyb::arg("data"))
        .def("get_search", [](Toklor& t, pyb::args) { return t.get_search(); })
        .def("set_search", [](Toklor& t, const QString& search) { t.set_search(search); }, pyb::arg("search"))
        .def("keyPressEvent",
             [](Toklor& t, pyb::object event) {
                 t.keyPressEvent(static_cast<QKeyEvent*>(cpp_pointer(event, outside().QtGui.attr("QKeyEvent"), "QKeyEvent")));
             },
             pyb::arg("event"))
        .def("closeEvent",
             [](Toklor& t, pyb::object event) {
                 t.closeEvent(static_cast<QCloseEvent*>(cpp_pointer(event, outside().QtGui.attr("QCloseEvent"), "QCloseEvent")));
             },
             pyb::arg("event"))
        .member("web_con", [](Toklor& t) { return t.web_con; })
        .member("icons", [](Toklor& t) { return t.icons; })
        .member("blog_entries", [](Toklor& t) { return t.blog_entries; },
                [](Toklor& t, const QVariantList& v) { t.blog_entries = v; })
        .member("db_tool_data", [](Toklor& t) { return catalogue_to_python(t.db_tool_data); })
        .member("search", [](Toklor& t) { return t.search; })
        .member("load_versions", [](Toklor& t) -> pyb::object {
            if (!t.load_versions)
                raise_absent("load_versions");
            return pyb::cast(*t.load_versions);
        })
        .member("versions_list", [](Toklor& t) { return t.versions_list; })
        .member("tools_dir", [](Toklor& t) { return t.tools_dir; })
        .member("tools_dir_in_folder", [](Toklor& t) { return t.tools_dir_in_folder; })
        .member("exclude_list", [](Toklor& t) { return t.exclude_list; })
        .member("settings", [](Toklor& t) { return t.settings; })
        .member("use_cache", [](Toklor& t) { return t.use_cache; })
        .member("tools_load_changed", [](Toklor& t) { return t.tools_load_changed; },
                [](Toklor& t, bool v) { t.tools_load_changed = v; })
        .member("master_table", [](Toklor& t) { return t.master_table; })
        .member("file_update_loader", [](Toklor& t) { return t.file_update_loader; });
    bind_toklor_catalogue(toklor);
    bind_toklor_install(toklor);
    bind_toklor_installed(toklor);
    bind_toklor_settings(toklor);
    toklor.done();
}

}  // namespace toklo::py
