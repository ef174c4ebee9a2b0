/*
 * Exposes the tool chooser dialog and the cell type of its table to Python. Both classes derive
 * from the Python Qt classes that qt_widgets looks up, so those must be available before this
 * binder runs. The dialog's build steps, actions and widgets are reachable by their C++ names,
 * which makes a renamed member here a change to the Python interface.
 */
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
    // Unlike InstallCell, the dialog has an init, which takes no arguments and goes through build.
    // Of its members, tools_to_install alone is registered as writable; the widgets and layouts
    // use the plain field form. The argument of _browse_tool is named, so Python may call it as
    // _browse_tool(name="x"), and renaming it would break such calls.
    PyClass(m, "DownloadToolChooser", qt_widgets("QDialog"), &Dialog::staticMetaObject)
        .init([] { return build<Dialog>(); })
        .method("setup_ui", &Dialog::setup_ui)
        .method("create_widgets", &Dialog::create_widgets)
        .method("create_layouts", &Dialog::create_layouts)
        .method("create_signals", &Dialog::create_signals)
        .method("set_all_tools", &Dialog::set_all_tools, extra_args_ignored)
        .method("set_custom_tools_choice", &Dialog::set_custom_tools_choice, extra_args_ignored)
        .method("populate_public_tools", &Dialog::populate_public_tools)
        .method("_browse_tool", &Dialog::_browse_tool, pyb::arg("name"))
        .method("on_accept", &Dialog::on_accept, extra_args_ignored)
        .field("label_info", &Dialog::label_info)
        .field("radio_install_all", &Dialog::radio_install_all)
        .field("radio_install_custom", &Dialog::radio_install_custom)
        .field("table", &Dialog::table)
        .field("button_install", &Dialog::button_install)
        .field("button_cancel", &Dialog::button_cancel)
        .field("layout_main", &Dialog::layout_main)
        .field("layout_radio", &Dialog::layout_radio)
        .field("group_radio", &Dialog::group_radio)
        .field("layout_buttons", &Dialog::layout_buttons)
        .writable_field("tools_to_install", &Dialog::tools_to_install)
        .done();
}

}  // namespace toklo::py
