/*
 * Gives Python the FramelessWindow class on the base QDialog, built with whatever arguments it
 * gets ignored, with its mouse press and move handlers and a view of old_pos.
 */
#include <QMouseEvent>

#include "notices/frameless_window.h"
#include "python/binders.h"
#include "python/pyclass.h"

namespace toklo::py {

void bind_frameless_window(pyb::module_& m) {
    PyClass(m, "FramelessWindow", qt_widgets("QDialog"), &FramelessWindow::staticMetaObject)
        .init([](pyb::args) { return build<FramelessWindow>(); })
        .TOKLO_HANDLER(FramelessWindow, mousePressEvent, QMouseEvent)
        .TOKLO_HANDLER(FramelessWindow, mouseMoveEvent, QMouseEvent)
        .member("old_pos", [](FramelessWindow& w) -> pyb::object {
            // An unset old_pos reads as None, so a script has to test for that before it asks for
            // coordinates.
            if (!w.old_pos)
                return pyb::none();
            // The point is built anew from the two numbers, so changing it in Python leaves the
            // window's old_pos as it was.
            return qt_core("QPoint")(w.old_pos->x(), w.old_pos->y());
        })
        .done();
}

}  // namespace toklo::py
