// The plug-in module. Loading binds the outside modules, sets the constants and the state, creates
// the functions and declares the classes, in that order; it starts nothing.

#include <pybind11/pybind11.h>

#include "core/web_limits.h"
#include "python/binders.h"
#include "python/exceptions.h"
#include "python/interpreter.h"
#include "python/module_file.h"
#include "python/outside.h"
#include "python/pyside.h"

namespace py = toklo::py;

namespace {

void load(pybind11::module_& m) {
    py::bind_outside_modules();
    py::install_platform();
#if TOKLO_SHORT_TIME_LIMITS
    toklo::use_web_limits(toklo::SHORT_WEB_LIMITS);  // the test module (module-short-limits/)
#endif
    py::install_exit_hook();
    py::install_object_observer();
    py::find_module_file();
    py::bind_exceptions(m);

    py::bind_constants(m);
    py::bind_state(m);
    py::bind_functions(m);

    // Classes, in their order; each reads its base from the Qt layer.
    py::bind_loader(m);
    py::bind_toklor(m);
    py::bind_notice(m);
    py::bind_feedback_window(m);
    py::bind_download_tool_chooser(m);
    py::bind_tool_table(m);
    py::bind_preview_image(m);
    py::bind_tool_info_short(m);
    py::bind_tool_information_detail(m);
    py::bind_tool_download_status(m);
    py::bind_picture_label(m);
    py::bind_update_notification(m);
    py::bind_tool_version_changes(m);
    py::bind_frameless_window(m);
    py::bind_changelog_window(m);
    py::bind_file_loader(m);
}

PyModuleDef definition;

}  // namespace

#define TOKLO_JOIN_(a, b) a##b
#define TOKLO_JOIN(a, b) TOKLO_JOIN_(a, b)

// Written out instead of PYBIND11_MODULE so that a failed load raises the error that stopped it
// (an ImportError naming what is missing, with the original error as its cause) rather than a
// generic "initialization failed".
extern "C" PYBIND11_EXPORT PyObject* TOKLO_JOIN(PyInit_, TOKLO_MODULE_NAME)() {
    PYBIND11_CHECK_PYTHON_VERSION
    PYBIND11_ENSURE_INTERNALS_READY
    auto m = pybind11::module_::create_extension_module(PYBIND11_TOSTRING(TOKLO_MODULE_NAME), nullptr,
                                                        &definition);
    try {
        load(m);
        return m.release().ptr();
    } catch (pybind11::error_already_set& e) {
        e.restore();
    } catch (const std::exception& e) {
        PyErr_SetString(PyExc_ImportError, e.what());
    }
    return nullptr;
}
