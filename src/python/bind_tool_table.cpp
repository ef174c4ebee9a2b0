/*
 * Offers the ToolTable widget to Python, with its row-building methods, its double-click handler
 * and its state. Three members are computed on each read, because their value depends on how far
 * the table has come: the catalogue may be missing, and the widgets of a row exist only once a row
 * was built.
 */
#include <QMouseEvent>

#include "catalogue/preview_image.h"
#include "catalogue/tool_info_short.h"
#include "catalogue/tool_table.h"
#include "python/binders.h"
#include "python/exceptions.h"
#include "python/pyclass.h"
#include "window/toklor.h"

namespace toklo::py {

void bind_tool_table(pyb::module_& m) {
    PyClass(m, "ToolTable", qt_widgets("QTableWidget"), &ToolTable::staticMetaObject)
        .init([](Toklor* toklo_panel) { return build<ToolTable>(toklo_panel); }, pyb::arg("toklo_panel"))
        .method("populate_tool_table", &ToolTable::populate_tool_table, extra_args_ignored)
        .method("form_tool_element", &ToolTable::form_tool_element, extra_args_ignored, pyb::arg("current_row"),
                pyb::arg("tool"))
        .TOKLO_HANDLER(ToolTable, mouseDoubleClickEvent, QMouseEvent)
        .field("toklo_panel", &ToolTable::toklo_panel)
        // The main window's catalogue: a list of tool records, or an empty dict offline.
        .member("tool_data", [](ToolTable& t) -> pyb::object {
            // The window is tested first, so tool_data() is not called on a table without one. The
            // lambda names its return type because the two branches give different Python types.
            if (!t.toklo_panel || !t.tool_data())
                return pyb::dict();
            return pyb::cast(*t.tool_data());
        })
        .field("use_cache", &ToolTable::use_cache)
        .member("label_preview_image", [](ToolTable& t) {
            // Before a row is built the member raises AttributeError, so hasattr() is False in
            // Python instead of the member reading as None.
            if (!t.row_built)
                raise_absent("label_preview_image");
            return t.label_preview_image.data();
        })
        .member("tool_info", [](ToolTable& t) {
            if (!t.row_built)
                raise_absent("tool_info");
            // Once a row was built, a null pointer is no longer an error here: it reaches Python
            // as None.
            return t.tool_info.data();
        })
        .done();
}

}  // namespace toklo::py
