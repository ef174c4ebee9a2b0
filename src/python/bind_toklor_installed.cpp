// The main window's methods of installed tools and uninstall.

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "python/binders.h"
#include "python/pyclass.h"
#include "window/toklor.h"

namespace toklo::py {

void bind_toklor_installed(PyClass& toklor) {
    toklor
        .def("load_toklo_install_data", [](Toklor& t, pyb::args) { t.load_toklo_install_data(); })
        .def("load_installed_tools", [](Toklor& t, pyb::args) { t.load_installed_tools(); })
        .def("update_tools_load", [](Toklor& t, QCheckBox* sender_widget, pyb::args) { t.update_tools_load(sender_widget); },
             pyb::arg("sender_widget"))
        .def("uninstall_tool", [](Toklor& t, QPushButton* sender_widget, pyb::args) { t.uninstall_tool(sender_widget); },
             pyb::arg("sender_widget"))
        .member("table_toklo", [](Toklor& t) { return t.table_toklo; },
                [](Toklor& t, QTableWidget* table) { t.table_toklo = table; })
        .member("table_installed_tools", [](Toklor& t) { return t.table_installed_tools; },
                [](Toklor& t, QTableWidget* table) { t.table_installed_tools = table; })
        .member("label_load", [](Toklor& t) { return t.label_load.data(); })
        .member("label_update", [](Toklor& t) { return t.label_update.data(); })
        .member("push_update", [](Toklor& t) { return t.push_update.data(); })
        .member("pWidget", [](Toklor& t) { return t.pWidget.data(); })
        .member("checkbox_load", [](Toklor& t) { return t.checkbox_load.data(); })
        .member("checkbox_layout", [](Toklor& t) { return t.checkbox_layout.data(); })
        .member("push_uninstall", [](Toklor& t) { return t.push_uninstall.data(); })
        .member("label_uninstall_web_required", [](Toklor& t) { return t.label_uninstall_web_required.data(); });
}

}  // namespace toklo::py
