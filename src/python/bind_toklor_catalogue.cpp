// The main window's catalogue state and search.

#include "python/binders.h"
#include "python/pyclass.h"
#include "window/toklor.h"

namespace toklo::py {

void bind_toklor_catalogue(PyClass& toklor) {
    toklor.def("search_tool_table", [](Toklor& t, pyb::args) { t.search_tool_table(); });
}

}  // namespace toklo::py
