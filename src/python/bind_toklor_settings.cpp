// The main window's methods of blog, settings and feedback.

#include <QTableWidget>

#include "python/binders.h"
#include "python/pyclass.h"
#include "window/toklor.h"

namespace toklo::py {

void bind_toklor_settings(PyClass& toklor) {
    toklor.def("create_blog_tab", [](Toklor& t) { t.create_blog_tab(); })
        .def("populate_blog", [](Toklor& t) { t.populate_blog(); })
        .def("browse_blog_entry", [](Toklor& t, const QString& timestamp_id) { t.browse_blog_entry(timestamp_id); },
             pyb::arg("timestamp_id"))
        .def("update_online_status", [](Toklor& t, pyb::args) { t.update_online_status(); })
        .def("test_proxy_connection", [](Toklor& t, pyb::args) { t.test_proxy_connection(); })
        .def("flush_cache", [](Toklor& t, pyb::args) { t.flush_cache(); })
        .def("toggle_show_log", [](Toklor& t, pyb::args) { t.toggle_show_log(); })
        .def("update_change_settings", [](Toklor& t, pyb::args) { t.update_change_settings(); })
        .def("validate_proxy_settings", [](Toklor& t, pyb::args) { return t.validate_proxy_settings(); })
        .member("table_blog_entries", [](Toklor& t) { return t.table_blog_entries; });
}

}  // namespace toklo::py
