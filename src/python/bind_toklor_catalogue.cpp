// The main window's catalogue state and search.

#include "python/binders.h"
#include "python/pyclass.h"
#include "window/toklor.h"

namespace toklo::py {

void bind_toklor_catalogue(PyClass& /*toklor*/) {}

}  // namespace toklo::py
