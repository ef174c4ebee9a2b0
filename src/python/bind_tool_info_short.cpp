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
        .def("get_name", [](ToolInfoShort& t, pyb::args) { return t.get_name(); })
        .member("name", [](ToolInfoShort& t) { return t.name; })
        .member("bulletpoints", [](ToolInfoShort& t) { return t.bulletpoints; })
        .member("label_name", [](ToolInfoShort& t) { return t.label_name; })
        .member("info", [](ToolInfoShort& t) { return t.info; })
        .member("layout_main", [](ToolInfoShort& t) { return t.layout_main; })
        .done();
}

}  // namespace toklo::py
