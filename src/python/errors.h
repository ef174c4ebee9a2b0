#pragma once

#include <pybind11/pybind11.h>

namespace toklo::py {

// Maps the core's errors to Python exception types; the one place where that happens.
void bind_errors(pybind11::module_& m);

}  // namespace toklo::py
