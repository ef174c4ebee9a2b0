#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "catalogue/download_tool_chooser.h"
#include "python/binders.h"
#include "python/pyclass.h"

namespace toklo::py {

void bind_download_tool_chooser(pyb::module_& m) {
    // The cell in column 0 of a row: the row's choice and its tool name.
    PyClass(m, "InstallCell", qt_widgets("QWidget"), &InstallCell::staticMetaObject)
        .field("check", &InstallCell::check)
        .writable_field("toolname", &InstallCell::toolname)
        .done();

    using Dialog = DownloadToolChooser;
    PyClass(m, "DownloadToolChooser", qt_widgets("QDialog"), &Dialog::staticMetaObject)
        .init([] { return build<Dialog>(); })
        .def("setup_ui", [](Dialog& d) { d.setup_ui(); })
        .def("create_widgets", [](Dialog& d) { d.create_widgets(); })
        .def("create_layouts", [](Dialog& d) { d.create_layouts(); })
        .def("create_signals", [](Dialog& d) { d.create_signals(); })
        .def("set_all_tools", [](Dialog& d, pyb::args) { d.set_all_tools(); })
        .def("set_custom_tools_choice", [](Dialog& d, pyb::args) { d.set_custom_tools_choice(); })
        .def("populate_public_tools", [](Dialog& d) { d.populate_public_tools(); })
        .def("_browse_tool", [](Dialog& d, const QString& name) { d._browse_tool(name); }, pyb::arg("name"))
        .def("on_accept", [](Dialog& d, pyb::args) { d.on_accept(); })
        .member("label_info", [](Dialog& d) { return d.label_info; })
        .member("radio_install_all", [](Dialog& d) { return d.radio_install_all; })
        .member("radio_install_custom", [](Dialog& d) { return d.radio_install_custom; })
        .member("table", [](Dialog& d) { return d.table; })
        .member("button_install", [](Dialog& d) { return d.button_install; })
        .member("button_cancel", [](Dialog& d) { return d.button_cancel; })
        .member("layout_main", [](Dialog& d) { return d.layout_main; })
        .member("layout_radio", [](Dialog& d) { return d.layout_radio; })
        .member("group_radio", [](Dialog& d) { return d.group_radio; })
        .member("layout_buttons", [](Dialog& d) { return d.layout_buttons; })
        .member(
            "tools_to_install", [](Dialog& d) { return d.tools_to_install; },
            [](Dialog& d, const QStringList& names) { d.tools_to_install = names; })
        .done();
}

}  // namespace toklo::py
