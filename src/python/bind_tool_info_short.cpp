/*
 * Registers the ToolInfoShort widget on a Python module, with QWidget as the Qt base named to
 * PyClass. One call chain names the constructor, the methods and the fields, and done() closes it.
 * Both constructor arguments are text, and the widget itself comes from build.
 */
#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

#include "catalogue/tool_info_short.h"
#include "python/binders.h"
#include "python/pyclass.h"

namespace toklo::py {

void bind_tool_info_short(pyb::module_& m) {
    PyClass(m, "ToolInfoShort", qt_widgets("QWidget"), &ToolInfoShort::staticMetaObject)
        .init([](const QString& name, const QString& bulletpoints) { return build<ToolInfoShort>(name, bulletpoints); },
              pyb::arg("name"), pyb::arg("bulletpoints"))
        .method("build_ui", &ToolInfoShort::build_ui)
        .method("get_name", &ToolInfoShort::get_name, extra_args_ignored)
        .field("name", &ToolInfoShort::name)
        .field("bulletpoints", &ToolInfoShort::bulletpoints)
        .field("label_name", &ToolInfoShort::label_name)
        .field("info", &ToolInfoShort::info)
        .field("layout_main", &ToolInfoShort::layout_main)
        .done();
}

}  // namespace toklo::py
