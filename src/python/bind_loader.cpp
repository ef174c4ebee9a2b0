/*
 * Gives Python the Loader widget: its constructor, which ignores its arguments, its building
 * steps, the fade and finish callbacks, the key handler and the widgets it holds. The chain on
 * PyClass collects these entries one after another and ends with done().
 */
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "python/binders.h"
#include "python/pyclass.h"
#include "startup/loader.h"

namespace toklo::py {

void bind_loader(pyb::module_& m) {
    // FADE_INTERVAL is turned into a Python float when this function runs, so the class attribute
    // is a copy: assigning another number to it in Python does not change the value the C++ code
    // uses. The callbacks carry extra_args_ignored, so a signal or timer that passes arguments can
    // still call them.
    PyClass(m, "Loader", qt_widgets("QWidget"), &Loader::staticMetaObject)
        .init([](pyb::args) { return build<Loader>(); })
        .attr("FADE_INTERVAL", pyb::float_(Loader::FADE_INTERVAL))
        .method("setup", &Loader::setup, extra_args_ignored)
        .method("build_ui", &Loader::build_ui, extra_args_ignored)
        .method("create_widgets", &Loader::create_widgets, extra_args_ignored)
        .method("create_layouts", &Loader::create_layouts, extra_args_ignored)
        .method("fade_in", &Loader::fade_in, extra_args_ignored)
        .method("on_finished", &Loader::on_finished, extra_args_ignored)
        .TOKLO_HANDLER(Loader, keyPressEvent, QKeyEvent)
        .field("timer", &Loader::timer)
        .field("label_title", &Loader::label_title)
        .field("label_legal", &Loader::label_legal)
        .field("label_loading", &Loader::label_loading)
        .field("label_url", &Loader::label_url)
        .field("label_bg", &Loader::label_bg)
        .field("layout_master", &Loader::layout_master)
        .done();
}

}  // namespace toklo::py
