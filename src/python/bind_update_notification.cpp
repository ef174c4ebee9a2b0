/*
 * Offers the UpdateNotification widget to Python, from placing and moving it to fading it out,
 * together with its timers, widgets and layouts. The constructor takes the list of tool names as a
 * QStringList. Fonts need a way of their own, since a QFont is a plain value and no QObject that
 * could travel as a wrapper: they are rebuilt on the Python side by python_font.
 */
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
    // Starts from a default font made by calling the Python class, which the next step overwrites.
    pyb::object copy = qt_gui("QFont")();
    // QFont::toString packs family, size, weight and style into one comma-separated text that
    // fromString reads back, so no C++ font pointer has to cross into PySide2.
    copy.attr("fromString")(font.toString());
    // Each read of font_name or font_message makes a new font; changing it in Python does not
    // change the widget's own.
    return copy;
}

}  // namespace

// Python's quit_ is the C++ field faded_out, so a rename on either side must keep the pairing.
// show_toklor may be left out for init_fade_out, where it is False, but must be given to
// notification_fade_out.
void bind_update_notification(pyb::module_& m) {
    PyClass(m, "UpdateNotification", qt_widgets("QWidget"), &UpdateNotification::staticMetaObject)
        .init([](const QStringList& tools_list) { return build<UpdateNotification>(tools_list); },
              pyb::arg("tools_list"))
        .method("build_ui", &UpdateNotification::build_ui, extra_args_ignored)
        .method("position_window", &UpdateNotification::position_window)
        .method("move_notification", &UpdateNotification::move_notification)
        .method("init_fade_out", &UpdateNotification::init_fade_out, pyb::arg("show_toklor") = false)
        .method("notification_fade_out", &UpdateNotification::notification_fade_out, pyb::arg("show_toklor"))
        .method("change_show_notification", &UpdateNotification::change_show_notification, extra_args_ignored)
        .TOKLO_HANDLER(UpdateNotification, mousePressEvent, QMouseEvent)
        .field("offset", &UpdateNotification::offset)
        .field("tools_list", &UpdateNotification::tools_list)
        .field("timer_position", &UpdateNotification::timer_position)
        .field("timer_fade_out", &UpdateNotification::timer_fade_out)
        .field("push_close", &UpdateNotification::push_close)
        .field("checkbox_no_notification", &UpdateNotification::checkbox_no_notification)
        .field("label_pic", &UpdateNotification::label_pic)
        .member("font_name", [](UpdateNotification& n) { return python_font(n.font_name); })
        .field("label_name", &UpdateNotification::label_name)
        .member("font_message", [](UpdateNotification& n) { return python_font(n.font_message); })
        .field("label_message", &UpdateNotification::label_message)
        .field("layout_top", &UpdateNotification::layout_top)
        .field("layout_content", &UpdateNotification::layout_content)
        .field("layout_master", &UpdateNotification::layout_master)
        .field("quit_", &UpdateNotification::faded_out)
        .done();
}

}  // namespace toklo::py
