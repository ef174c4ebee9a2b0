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
    PyClass(m, "ChangelogWindow", m.attr("FramelessWindow"), &Window::staticMetaObject)
        .init([] { return build<Window>(); })
        .def("build_ui", [](Window& w) { w.build_ui(); })
        .def("create_widgets", [](Window& w) { w.create_widgets(); })
        .def("create_layouts", [](Window& w) { w.create_layouts(); })
        .def("create_signals", [](Window& w) { w.create_signals(); })
        .def("set_style", [](Window& w) { w.set_style(); })
        .def("get_changelog", [](Window& w) { return w.get_changelog(); })
        .def("browse_online_whats_new", [](Window& w, pyb::args) { w.browse_online_whats_new(); })
        .TOKLO_HANDLER(Window, keyPressEvent, QKeyEvent)
        .member("text_changelog", [](Window& w) { return w.text_changelog; })
        .member("push_show_online_updates", [](Window& w) { return w.push_show_online_updates; })
        .member("push_close", [](Window& w) { return w.push_close; })
        .member("layout_main", [](Window& w) { return w.layout_main; })
        .member("layout_push", [](Window& w) { return w.layout_push; })
        .done();
}

}  // namespace toklo::py
