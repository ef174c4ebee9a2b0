/*
 * Exposes the change-log window to Python, with its build steps callable one by one and its
 * widgets and layouts as attributes. The window's header only forward-declares those Qt types, and
 * QPointer needs them complete to hand out a pointer, hence the Qt includes here.
 */
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "notices/changelog_window.h"
#include "python/binders.h"
#include "python/pyclass.h"

namespace toklo::py {

void bind_changelog_window(pyb::module_& m) {
    using Window = ChangelogWindow;
    // The base class is looked up on the module at this moment, so FramelessWindow must already be
    // registered on m; otherwise the lookup raises AttributeError.
    PyClass(m, "ChangelogWindow", m.attr("FramelessWindow"), &Window::staticMetaObject)
        .init([] { return build<Window>(); })
        .method("build_ui", &Window::build_ui)
        .method("create_widgets", &Window::create_widgets)
        .method("create_layouts", &Window::create_layouts)
        .method("create_signals", &Window::create_signals)
        .method("set_style", &Window::set_style)
        .method("get_changelog", &Window::get_changelog)
        .method("browse_online_whats_new", &Window::browse_online_whats_new, extra_args_ignored)
        .TOKLO_HANDLER(Window, keyPressEvent, QKeyEvent)
        .field("text_changelog", &Window::text_changelog)
        .field("push_show_online_updates", &Window::push_show_online_updates)
        .field("push_close", &Window::push_close)
        .field("layout_main", &Window::layout_main)
        .field("layout_push", &Window::layout_push)
        .done();
}

}  // namespace toklo::py
