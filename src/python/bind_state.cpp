// The module's state as attributes of the module (STATISTICS_SENT, PREVIEW_IMAGE_DATA, tklr and
// the six window names) that always read the core's state. The window names other than tklr are
// not bound until their binder first runs: reading one before fails with AttributeError.

#include <QWidget>

#include "core/state.h"
#include "python/binders.h"
#include "python/casters.h"
#include "python/exceptions.h"

namespace toklo::py {

namespace {

// Builds a Python property from a getter and a setter by calling the builtin itself. With the
// setter left out, None is passed and Python refuses assignment to the attribute.
pyb::object property(pyb::cpp_function get, pyb::object set = pyb::none()) {
    return pyb::module_::import("builtins").attr("property")(get, set);
}

// The slot is a pointer to a member of ModuleState, so one function serves each of the window
// names. The lambdas copy the slot and the strings, because they are called long after this
// function has returned; the state itself is looked up at each access.
void add_window_slot(pyb::dict& ns, const std::string& module, const char* name, WindowSlot ModuleState::*slot) {
    std::string n(name);
    ns[name] = property(pyb::cpp_function([slot, module, n](pyb::handle) -> pyb::object {
                            const WindowSlot& s = state().*slot;
                            // The flag decides, not the pointer: a slot that was bound and whose
                            // window is now null is still readable, while one that was never bound
                            // raises AttributeError.
                            if (!s.bound)
                                raise_unbound_attribute(module, n);
                            return wrap(s.window.data());
                        }),
                        pyb::cpp_function([slot](pyb::handle, QWidget* w) { (state().*slot).bind(w); }));
}

}  // namespace

void bind_state(pyb::module_& m) {
    const std::string module = pyb::str(m.attr("__name__")).cast<std::string>();
    pyb::dict ns;
    // Without this entry Python would take the class's module name from the code that happens to
    // be running.
    ns["__module__"] = m.attr("__name__");
    ns["STATISTICS_SENT"] = property(pyb::cpp_function([](pyb::handle) { return state().STATISTICS_SENT; }),
                                     pyb::cpp_function([](pyb::handle, bool v) { state().STATISTICS_SENT = v; }));
    ns["PREVIEW_IMAGE_DATA"] = property(
        pyb::cpp_function([](pyb::handle) {
            // Each read builds a new dict, so PREVIEW_IMAGE_DATA["a"] = data changes only that
            // copy. To change the state, a script must assign a whole dict.
            pyb::dict out;
            const auto& data = state().PREVIEW_IMAGE_DATA;
            for (auto it = data.cbegin(); it != data.cend(); ++it)
                out[pyb::cast(it.key())] = pyb::cast(it.value());
            return out;
        }),
        pyb::cpp_function([](pyb::handle, const QMap<QString, QByteArray>& data) {
            auto& target = state().PREVIEW_IMAGE_DATA;
            // Assignment replaces and does not merge: with "a" held, assigning a dict that has
            // only "b" leaves only "b". The argument is a converted copy, so clearing the target
            // cannot empty it.
            target.clear();
            for (auto it = data.cbegin(); it != data.cend(); ++it)
                target.insert(it.key(), it.value());
        }));
    // This name has no bound flag, so it can be read from the start without the error the window
    // slots raise.
    ns["tklr"] = property(pyb::cpp_function([](pyb::handle) { return wrap(state().tklr.data()); }),
                          pyb::cpp_function([](pyb::handle, QWidget* w) { state().tklr = w; }));
    add_window_slot(ns, module, "notification", &ModuleState::notification);
    add_window_slot(ns, module, "lc", &ModuleState::feedback_window);
    add_window_slot(ns, module, "tvc", &ModuleState::tool_version_changes);
    add_window_slot(ns, module, "notice_window", &ModuleState::notice_window);
    add_window_slot(ns, module, "loader", &ModuleState::loader);
    add_window_slot(ns, module, "CHANGELOGWINDOW", &ModuleState::changelog_window);

    pyb::object module_type = pyb::module_::import("types").attr("ModuleType");
    // PyType_Type is Python's type object, which this code does not own, hence the borrowed
    // reference. Calling it with a name, bases and a dict creates a class.
    pyb::object type = pyb::reinterpret_borrow<pyb::object>(reinterpret_cast<PyObject*>(&PyType_Type));
    // Properties work only when they sit on an object's class, not in its own dict. The module
    // therefore gets a subclass of ModuleType as its class, which Python permits for modules, and
    // its attributes then run the getters and setters above.
    m.attr("__class__") = type("TokloModule", pyb::make_tuple(module_type), ns);
}

}  // namespace toklo::py
