// The main window's methods of downloads and updates.

#include "python/binders.h"
#include "python/pyclass.h"
#include "window/toklor.h"

namespace toklo::py {

void bind_toklor_install(PyClass& /*toklor*/) {}

}  // namespace toklo::py
