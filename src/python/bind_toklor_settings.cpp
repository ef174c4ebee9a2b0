// The main window's methods of blog, settings and feedback.

#include "python/binders.h"
#include "python/pyclass.h"
#include "window/toklor.h"

namespace toklo::py {

void bind_toklor_settings(PyClass& /*toklor*/) {}

}  // namespace toklo::py
