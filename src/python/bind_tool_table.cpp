#include <QMouseEvent>

#include "catalogue/preview_image.h"
#include "catalogue/tool_info_short.h"
#include "catalogue/tool_table.h"
#include "python/binders.h"
#include "python/pyclass.h"

namespace toklo::py {

void bind_tool_table(pyb::module_& m) {
    PyClass(m, "ToolTable", qt_widgets("QTableWidget"), &ToolTable::staticMetaObject)
        .init([](Toklor* toklo_panel) { return build<ToolTable>(toklo_panel); }, pyb::arg("toklo_panel"))
        .def("populate_tool_table", [](ToolTable& t, pyb::args) { t.populate_tool_table(); })
        .def("form_tool_element",
             [](ToolTable& t, int current_row, const QString& tool, pyb::args) {
                 t.form_tool_element(current_row, tool);
             },
             pyb::arg("current_row"), pyb::arg("tool"))
        .TOKLO_HANDLER(ToolTable, mouseDoubleClickEvent, QMouseEvent)
        .member("toklo_panel", [](ToolTable& t) { return t.toklo_panel.data(); })
        // The main window's catalogue: a list of tool records, or an empty dict offline.
        .member("tool_data", [](ToolTable& t) -> pyb::object {
            if (!t.toklo_panel || !t.toklo_panel->get_db_tool_data())
                return pyb::dict();
            return pyb::cast(*t.toklo_panel->get_db_tool_data());
        })
        .member("use_cache", [](ToolTable& t) { return t.use_cache; })
        .member("label_preview_image", [](ToolTable& t) {
            if (!t.row_built)
                raise_absent("label_preview_image");
            return t.label_preview_image.data();
        })
        .member("tool_info", [](ToolTable& t) {
            if (!t.row_built)
                raise_absent("tool_info");
            return t.tool_info.data();
        })
        .done();
}

}  // namespace toklo::py
