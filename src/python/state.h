#pragma once

#include <pybind11/pybind11.h>

namespace toklo::py {

// Shows the module state (STATISTICS_SENT, PREVIEW_IMAGE_DATA, tklr and the six window names) as
// attributes of the module that always read the core's state. The window names other than tklr
// are not bound until their binder first runs: reading one before fails with AttributeError.
void bind_state(pybind11::module_& m);

}  // namespace toklo::py
