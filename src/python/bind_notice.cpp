/*
 * Gives Python the Notice dialog, which is built for one version text and keeps the user's answer
 * in accept_notice. Python can run the building steps one by one, reach the widgets and layouts
 * they work with, and read or set the answer through the get and set methods.
 */
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "install/notice.h"
#include "python/binders.h"
#include "python/pyclass.h"

namespace toklo::py {

void bind_notice(pyb::module_& m) {
    // The version has no default, so Notice() without it fails with TypeError. Of the methods,
    // check_radio alone carries extra_args_ignored, which lets a button signal that also sends its
    // checked state call it directly. The answer is bound as a plain field; set_accept_notice is
    // the entry for changing it from Python.
    PyClass(m, "Notice", qt_widgets("QDialog"), &Notice::staticMetaObject)
        .init([](const QString& version) { return build<Notice>(version); }, pyb::arg("version"))
        .method("build_ui", &Notice::build_ui)
        .method("create_widgets", &Notice::create_widgets)
        .method("create_layouts", &Notice::create_layouts)
        .method("create_signals", &Notice::create_signals)
        .method("check_radio", &Notice::check_radio, extra_args_ignored)
        .method("set_accept_notice", &Notice::set_accept_notice, pyb::arg("accept"))
        .method("get_accept_notice", &Notice::get_accept_notice)
        .field("accept_notice", &Notice::accept_notice)
        .field("content_text_license", &Notice::content_text_license)
        .field("header", &Notice::header)
        .field("label_logo", &Notice::label_logo)
        .field("label_line", &Notice::label_line)
        .field("label_text_top", &Notice::label_text_top)
        .field("text_license", &Notice::text_license)
        .field("radio_accept", &Notice::radio_accept)
        .field("radio_decline", &Notice::radio_decline)
        .field("label_line2", &Notice::label_line2)
        .field("push_install", &Notice::push_install)
        .field("push_install_disabled", &Notice::push_install_disabled)
        .field("push_cancel", &Notice::push_cancel)
        .field("layout_top", &Notice::layout_top)
        .field("layout_main", &Notice::layout_main)
        .field("layout_push", &Notice::layout_push)
        .done();
}

}  // namespace toklo::py
