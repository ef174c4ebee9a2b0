// The main window's methods of downloads and updates.

#include "python/binders.h"
#include "python/pyclass.h"
#include "window/toklor.h"

namespace toklo::py {

void bind_toklor_install(PyClass& toklor) {
    toklor.def("update_tool", [](Toklor& t, const QString& version_data, pyb::args) { t.update_tool(version_data); },
               pyb::arg("version_data"));
}

}  // namespace toklo::py
