#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "notices/update_notification.h"
#include "python/binders.h"
#include "python/pyclass.h"

namespace toklo::py {

namespace {

// A copy of a font as a PySide2 QFont.
pyb::object python_font(const QFont& font) {
    pyb::object copy = qt_gui("QFont")();
    copy.attr("fromString")(font.toString());
    return copy;
}

}  // namespace

void bind_update_notification(pyb::module_& m) {
    PyClass(m, "UpdateNotification", qt_widgets("QWidget"), &UpdateNotification::staticMetaObject)
        .init([](const QStringList& tools_list) { return build<UpdateNotification>(tools_list); },
              pyb::arg("tools_list"))
        .def("build_ui", [](UpdateNotification& n, pyb::args) { n.build_ui(); })
        .def("position_window", [](UpdateNotification& n) { n.position_window(); })
        .def("move_notification", [](UpdateNotification& n) { n.move_notification(); })
        .def("init_fade_out", [](UpdateNotification& n, bool show_toklor) { n.init_fade_out(show_toklor); },
             pyb::arg("show_toklor") = false)
        .def("notification_fade_out", [](UpdateNotification& n, bool show_toklor) { n.notification_fade_out(show_toklor); },
             pyb::arg("show_toklor"))
        .def("change_show_notification", [](UpdateNotification& n, pyb::args) { n.change_show_notification(); })
        .TOKLO_HANDLER(UpdateNotification, mousePressEvent, QMouseEvent)
        .member("offset", [](UpdateNotification& n) { return n.offset; })
        .member("tools_list", [](UpdateNotification& n) { return n.tools_list; })
        .member("timer_position", [](UpdateNotification& n) { return n.timer_position.get(); })
        .member("timer_fade_out", [](UpdateNotification& n) { return n.timer_fade_out.get(); })
        .member("push_close", [](UpdateNotification& n) { return n.push_close; })
        .member("checkbox_no_notification", [](UpdateNotification& n) { return n.checkbox_no_notification; })
        .member("label_pic", [](UpdateNotification& n) { return n.label_pic; })
        .member("font_name", [](UpdateNotification& n) { return python_font(n.font_name); })
        .member("label_name", [](UpdateNotification& n) { return n.label_name; })
        .member("font_message", [](UpdateNotification& n) { return python_font(n.font_message); })
        .member("label_message", [](UpdateNotification& n) { return n.label_message; })
        .member("layout_top", [](UpdateNotification& n) { return n.layout_top; })
        .member("layout_content", [](UpdateNotification& n) { return n.layout_content; })
        .member("layout_master", [](UpdateNotification& n) { return n.layout_master; })
        .member("quit_", [](UpdateNotification& n) { return n.faded_out; })
        .done();
}

}  // namespace toklo::py
