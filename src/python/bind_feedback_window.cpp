#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "python/binders.h"
#include "python/pyclass.h"
#include "settings/feedback.h"

namespace toklo::py {

void bind_feedback_window(pyb::module_& m) {
    using Window = FeedbackWindow;
    PyClass(m, "FeedbackWindow", qt_widgets("QDialog"), &Window::staticMetaObject)
        .init([] { return build<Window>(); })
        .def("build_ui", [](Window& w) { w.build_ui(); })
        .def("send_feedback", [](Window& w, pyb::args) { w.send_feedback(); })
        .member("label", [](Window& w) { return w.label; })
        .member("comment", [](Window& w) { return w.comment; })
        .member("check_send_log", [](Window& w) { return w.check_send_log; })
        .member("label_send_log", [](Window& w) { return w.label_send_log; })
        .member("push_send", [](Window& w) { return w.push_send; })
        .member("push_close", [](Window& w) { return w.push_close; })
        .member("layout_log", [](Window& w) { return w.layout_log; })
        .member("layout_push", [](Window& w) { return w.layout_push; })
        .member("layout_main", [](Window& w) { return w.layout_main; })
        .done();
}

}  // namespace toklo::py
