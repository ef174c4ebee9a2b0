/*
 * Turns the names of the core's module state into live attributes of the Python module. Each name
 * becomes a property whose getter and setter go to state() when they are called, so no second set
 * of values has to be kept in step. A property works only from a type, so bind_state collects them
 * in a namespace, builds a subclass of ModuleType from it and makes that the module's class.
 */
#include "python/state.h"

#include <QWidget>

#include "core/state.h"
#include "python/casters.h"

namespace toklo::py {

namespace pyb = pybind11;

namespace {

pyb::object property(pyb::cpp_function get, pyb::object set = pyb::none()) {
    return pyb::module_::import("builtins").attr("property")(get, set);
}

// The member pointer lets one function serve every window name. The getter keeps its own copy of
// the name because it builds its message long after this call has returned.
void add_window_slot(pyb::dict& ns, const char* name, WindowSlot ModuleState::*slot) {
    std::string n(name);
    ns[name] = property(pyb::cpp_function([slot, n](pyb::handle) -> pyb::object {
                            const WindowSlot& s = state().*slot;
                            // AttributeError makes an unbound name look absent: hasattr() gives
                            // False, and getattr() with a default gives the default.
                            if (!s.bound) {
                                PyErr_SetString(PyExc_AttributeError,
                                                ("module 'toklo_l' has no attribute '" + n + "'").c_str());
                                throw pyb::error_already_set();
                            }
                            return wrap(s.window.data());
                        }),
                        pyb::cpp_function([slot](pyb::handle, QWidget* w) { (state().*slot).bind(w); }));
}

}  // namespace

void bind_state(pyb::module_& m) {
    pyb::dict ns;
    ns["__module__"] = m.attr("__name__");
    ns["STATISTICS_SENT"] = property(pyb::cpp_function([](pyb::handle) { return state().STATISTICS_SENT; }),
                                     pyb::cpp_function([](pyb::handle, bool v) { state().STATISTICS_SENT = v; }));
    ns["PREVIEW_IMAGE_DATA"] = property(
        pyb::cpp_function([](pyb::handle) {
            // Each read builds a new dict, so changing the dict Python received leaves the state
            // as it was; only assigning to the attribute changes it.
            pyb::dict out;
            const auto& data = state().PREVIEW_IMAGE_DATA;
            for (auto it = data.cbegin(); it != data.cend(); ++it)
                out[pyb::cast(it.key())] = pyb::cast(it.value());
            return out;
        }),
        pyb::cpp_function([](pyb::handle, const QMap<QString, QByteArray>& data) {
            auto& target = state().PREVIEW_IMAGE_DATA;
            // Assignment replaces the whole mapping: keys that the new one lacks are gone
            // afterwards.
            target.clear();
            for (auto it = data.cbegin(); it != data.cend(); ++it)
                target.insert(it.key(), it.value());
        }));
    ns["tklr"] = property(pyb::cpp_function([](pyb::handle) { return wrap(state().tklr.data()); }),
                          pyb::cpp_function([](pyb::handle, QWidget* w) { state().tklr = w; }));
    add_window_slot(ns, "notification", &ModuleState::notification);
    add_window_slot(ns, "lc", &ModuleState::lc);
    add_window_slot(ns, "tvc", &ModuleState::tvc);
    add_window_slot(ns, "notice_window", &ModuleState::notice_window);
    add_window_slot(ns, "loader", &ModuleState::loader);
    add_window_slot(ns, "CHANGELOGWINDOW", &ModuleState::CHANGELOGWINDOW);

    pyb::object module_type = pyb::module_::import("types").attr("ModuleType");
    pyb::object type = pyb::reinterpret_borrow<pyb::object>(reinterpret_cast<PyObject*>(&PyType_Type));
    // Python accepts this assignment because the new type derives from ModuleType. From here on
    // the properties win over entries of the same name in the module's own __dict__.
    m.attr("__class__") = type("TokloModule", pyb::make_tuple(module_type), ns);
}

}  // namespace toklo::py
