/*
 * Decides which Python exception a C++ failure becomes. bind_exceptions creates HTTPStatusError
 * and registers a translator that sends each core Error through python_type. The raise functions
 * serve the binders directly: they set a Python error and throw it as error_already_set. They,
 * like type_name, touch Python objects and so need the interpreter lock.
 */
#include "python/exceptions.h"

#include "core/errors.h"

namespace toklo::py {

namespace pyb = pybind11;

namespace {

// Null until bind_exceptions has run, which must therefore come before an HttpStatus error is
// translated.
PyObject* http_status_error = nullptr;

PyObject* python_type(ErrorKind kind) {
    switch (kind) {
    case ErrorKind::Index: return PyExc_IndexError;
    case ErrorKind::Key: return PyExc_KeyError;
    case ErrorKind::Value: return PyExc_ValueError;
    case ErrorKind::Type: return PyExc_TypeError;
    case ErrorKind::Unicode: return PyExc_UnicodeError;
    case ErrorKind::OS: return PyExc_OSError;
    case ErrorKind::Connection: return PyExc_ConnectionError;
    case ErrorKind::Timeout: return PyExc_TimeoutError;
    case ErrorKind::HttpStatus: return http_status_error;
    case ErrorKind::Import: return PyExc_ImportError;
    case ErrorKind::NotImplemented: return PyExc_NotImplementedError;
    // Leaves the switch for the return below, which also catches a value outside the listed kinds.
    case ErrorKind::Runtime: break;
    }
    return PyExc_RuntimeError;
}

}  // namespace

void bind_exceptions(pyb::module_& m) {
    // An answer of the web service with an error status.
    const std::string name = pyb::str(m.attr("__name__")).cast<std::string>() + ".HTTPStatusError";
    // PyErr_NewException needs the dotted "module.class" name built above. With OSError as the
    // base, an except OSError clause in Python also catches this error.
    http_status_error = PyErr_NewException(name.c_str(), PyExc_OSError, nullptr);  // kept for good
    if (!http_status_error)
        throw pyb::error_already_set();
    // The attribute takes a reference of its own, so deleting it from the module does not free the
    // type that the static pointer still uses.
    m.attr("HTTPStatusError") = pyb::handle(http_status_error);

    pyb::register_exception_translator([](std::exception_ptr p) {
        if (!p)
            return;
        try {
            // Only Error is caught. Any other exception leaves the translator again, and pybind11
            // hands it to the next one registered.
            std::rethrow_exception(p);
        } catch (const Error& e) {
            PyErr_SetString(python_type(e.kind()), e.what());
        }
    });
}

namespace {

[[noreturn]] void raise(PyObject* type, const std::string& message) {
    PyErr_SetString(type, message.c_str());
    // The constructor of error_already_set picks up the error just set, so PyErr_SetString has to
    // come first.
    throw pyb::error_already_set();
}

}  // namespace

// raise_absent("tool_info") gives the message "tool_info is not set yet". AttributeError is the
// type that hasattr() and getattr() with a default understand.
void raise_absent(const char* member) { raise(PyExc_AttributeError, std::string(member) + " is not set yet"); }

void raise_unbound_attribute(const std::string& module, const std::string& name) {
    raise(PyExc_AttributeError, "module '" + module + "' has no attribute '" + name + "'");
}

void raise_type_error(const std::string& message) { raise(PyExc_TypeError, message); }

// Gives the bare class name without its module: "int" for 5, "NoneType" for None.
std::string type_name(pyb::handle value) {
    return pyb::str(pyb::type::handle_of(value).attr("__name__")).cast<std::string>();
}

}  // namespace toklo::py
