#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "python/binders.h"
#include "python/pyclass.h"
#include "startup/loader.h"

namespace toklo::py {

void bind_loader(pyb::module_& m) {
    PyClass(m, "Loader", qt_widgets("QWidget"), &Loader::staticMetaObject)
        .init([](pyb::args) { return build<Loader>(); })
        .attr("FADE_INTERVAL", pyb::float_(Loader::FADE_INTERVAL))
        .def("setup", [](Loader& l, pyb::args) { l.setup(); })
        .def("build_ui", [](Loader& l, pyb::args) { l.build_ui(); })
        .def("create_widgets", [](Loader& l, pyb::args) { l.create_widgets(); })
        .def("create_layouts", [](Loader& l, pyb::args) { l.create_layouts(); })
        .def("fade_in", [](Loader& l, pyb::args) { l.fade_in(); })
        .def("on_finished", [](Loader& l, pyb::args) { l.on_finished(); })
        .TOKLO_HANDLER(Loader, keyPressEvent, QKeyEvent)
        .member("timer", [](Loader& l) { return l.timer.get(); })
        .member("label_title", [](Loader& l) { return l.label_title; })
        .member("label_legal", [](Loader& l) { return l.label_legal; })
        .member("label_loading", [](Loader& l) { return l.label_loading; })
        .member("label_url", [](Loader& l) { return l.label_url; })
        .member("label_bg", [](Loader& l) { return l.label_bg; })
        .member("layout_master", [](Loader& l) { return l.layout_master; })
        .done();
}

}  // namespace toklo::py
