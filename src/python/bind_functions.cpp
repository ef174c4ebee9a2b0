// The module-level functions, in their order.

#include <QPoint>

#include "python/binders.h"
#include "python/casters.h"
#include "window/show.h"
#include "window/toklor.h"

namespace toklo::py {

void bind_functions(pyb::module_& m) {
    m.def(
        "show",
        [](const QString& show_tab, pyb::object move) -> Toklor* {
            Toklor* window = toklo::show(show_tab);
            // A truth test: (0, 0) still moves the window; an empty pair does not.
            if (pyb::bool_(move))
                window->move(QPoint(pyb::int_(move[pyb::int_(0)]).cast<int>(), pyb::int_(move[pyb::int_(1)]).cast<int>()));
            return window;
        },
        pyb::arg("show_tab") = "alltools", pyb::arg("move") = pyb::none(),
        "Opens the one main window and returns it.");
}

}  // namespace toklo::py
