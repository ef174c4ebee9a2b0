#include <QMouseEvent>

#include "notices/frameless_window.h"
#include "python/binders.h"
#include "python/outside.h"
#include "python/pyclass.h"

namespace toklo::py {

namespace {
QMouseEvent* mouse_event(pyb::object event) {
    return static_cast<QMouseEvent*>(cpp_pointer(event, outside().QtGui.attr("QMouseEvent"), "QMouseEvent"));
}
}  // namespace

void bind_frameless_window(pyb::module_& m) {
    PyClass(m, "FramelessWindow", qt_widgets("QDialog"), &FramelessWindow::staticMetaObject)
        .init([](pyb::args) { return Built{new FramelessWindow()}; })
        .def("mousePressEvent", [](FramelessWindow& w, pyb::object event) { w.mousePressEvent(mouse_event(event)); },
             pyb::arg("event"))
        .def("mouseMoveEvent", [](FramelessWindow& w, pyb::object event) { w.mouseMoveEvent(mouse_event(event)); },
             pyb::arg("event"))
        .member("old_pos", [](FramelessWindow& w) -> pyb::object {
            if (!w.old_pos)
                return pyb::none();
            return qt_core("QPoint")(w.old_pos->x(), w.old_pos->y());
        })
        .done();
}

}  // namespace toklo::py
