#pragma once
// The one place where the module decides which Python exception type a failure raises: the core's
// errors (toklo::Error, by kind) and the few failures of the Python face itself.

#include <pybind11/pybind11.h>

#include <string>

namespace toklo::py {

// Declares toklo_l.HTTPStatusError and maps the core's error kinds to Python types.
void bind_exceptions(pybind11::module_& m);

// AttributeError "<member> is not set yet": a member holding a value that is absent until
// something sets it.
[[noreturn]] void raise_absent(const char* member);

// AttributeError "module '<module>' has no attribute '<name>'": a module attribute that is not
// bound yet.
[[noreturn]] void raise_unbound_attribute(const std::string& module, const std::string& name);

// TypeError with `message`: an argument of the wrong type.
[[noreturn]] void raise_type_error(const std::string& message);

// The name of a Python object's type, for messages.
std::string type_name(pybind11::handle value);

}  // namespace toklo::py
