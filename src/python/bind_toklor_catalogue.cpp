// The main window's catalogue state and search.

#include "python/binders.h"
#include "python/pyclass.h"
#include "window/toklor.h"

namespace toklo::py {

void bind_toklor_catalogue(PyClass& toklor) {
    toklor
        .def("search_tool_table", [](Toklor& t, pyb::args) { t.search_tool_table(); })
        // What the catalogue table reads of its window when it is built. Assignable, as the
        // attributes of a Python object are, so that a table can be built on a window whose state
        // was set by hand.
        .member("web_con", [](Toklor& t) { return t.web_con; }, [](Toklor& t, bool v) { t.web_con = v; })
        .member("settings", [](Toklor& t) { return t.settings; },
                [](Toklor& t, const SettingsMap& v) { t.settings = v; });
}

}  // namespace toklo::py
