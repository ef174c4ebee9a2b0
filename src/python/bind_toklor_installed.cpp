// The main window's methods of installed tools and uninstall.

#include "python/binders.h"
#include "python/pyclass.h"
#include "window/toklor.h"

namespace toklo::py {

void bind_toklor_installed(PyClass& /*toklor*/) {}

}  // namespace toklo::py
