/*
 * Fetches Qt classes by name from the Python Qt modules that outside() holds, for use as base
 * classes.
 */
#include "python/binders.h"
#include "python/exceptions.h"
#include "python/outside.h"
#include "python/pyclass.h"

namespace toklo::py {

pyb::object qt_widgets(const char* name) { return outside().QtWidgets.attr(name); }
pyb::object qt_core(const char* name) { return outside().QtCore.attr(name); }

}  // namespace toklo::py
