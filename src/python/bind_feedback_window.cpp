/*
 * Exposes the feedback dialog to Python: a constructor without arguments, the build step, the send
 * action, and the widgets and layouts as attributes. The Qt includes complete the types behind
 * those attributes.
 */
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
    // The Python base is the QDialog of the Python Qt module, looked up here, so a failed lookup
    // stops the registration before any member is added.
    PyClass(m, "FeedbackWindow", qt_widgets("QDialog"), &Window::staticMetaObject)
        .init([] { return build<Window>(); })
        .method("build_ui", &Window::build_ui)
        .method("send_feedback", &Window::send_feedback, extra_args_ignored)
        .field("label", &Window::label)
        .field("comment", &Window::comment)
        .field("check_send_log", &Window::check_send_log)
        .field("label_send_log", &Window::label_send_log)
        .field("push_send", &Window::push_send)
        .field("push_close", &Window::push_close)
        .field("layout_log", &Window::layout_log)
        .field("layout_push", &Window::layout_push)
        .field("layout_main", &Window::layout_main)
        .done();
}

}  // namespace toklo::py
