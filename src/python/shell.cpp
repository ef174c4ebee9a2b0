#include "python/shell.h"

#include <QByteArray>
#include <QHash>

#include "core/guard.h"
#include "python/interpreter.h"
#include "python/outside.h"

#include <shiboken.h>

namespace toklo::py {

namespace {

// The Python method `name` that a Python class (or the instance itself) defines for object's
// wrapper, below the module's and PySide2's classes; none when the handler is not overridden.
pyb::object find_override(const QObject* object, const char* name) {
    SbkObject* wrapper = Shiboken::BindingManager::instance().retrieveWrapper(object);
    // A wrapper whose count is down to zero is in the middle of its deallocation: shiboken keeps it
    // registered while it lets go of its weak references and children, which can send this object
    // events (a child deleted sends a child event). A new reference to it would revive an object
    // that is being freed.
    if (!wrapper || Py_REFCNT(wrapper) == 0)
        return {};
    auto* self = reinterpret_cast<PyObject*>(wrapper);
    pyb::str key(name);
    if (wrapper->ob_dict) {
        if (PyObject* own = PyDict_GetItemWithError(wrapper->ob_dict, key.ptr()))
            return pyb::reinterpret_borrow<pyb::object>(own);
    }
    PyObject* mro = Py_TYPE(self)->tp_mro;
    for (Py_ssize_t i = 0; mro && i < PyTuple_GET_SIZE(mro); ++i) {
        auto* cls = reinterpret_cast<PyTypeObject*>(PyTuple_GET_ITEM(mro, i));
        if (is_native_class(cls))
            return {};
        if (cls->tp_dict && PyDict_GetItemWithError(cls->tp_dict, key.ptr()))
            return pyb::getattr(self, key);
    }
    return {};
}

PyTypeObject* qt_class(const char* qualified) {
    static auto* cache = new QHash<QByteArray, PyTypeObject*>();
    const QByteArray key(qualified);
    if (PyTypeObject* known = cache->value(key))
        return known;
    const int dot = key.indexOf('.');
    const QByteArray module = key.left(dot);
    const QByteArray name = key.mid(dot + 1);
    pyb::object cls = module == "QtCore" ? qt_core(name.constData())
                      : module == "QtGui" ? qt_gui(name.constData())
                                          : qt_widgets(name.constData());
    auto* type = reinterpret_cast<PyTypeObject*>(cls.release().ptr());  // held for good
    cache->insert(key, type);
    return type;
}

// A wrapper of an event for the length of one call: invalidated afterwards unless something else
// wrapped it already, so a Python caller that keeps it gets an error instead of freed memory.
class EventArgument {
public:
    EventArgument(QEvent* event, const char* event_class)
        : object_(pyb::reinterpret_steal<pyb::object>(Shiboken::Conversions::pointerToPython(
              reinterpret_cast<SbkObjectType*>(qt_class(event_class)), event))) {
        if (!object_)
            throw pyb::error_already_set();
        fresh_ = Py_REFCNT(object_.ptr()) == 1;
    }
    ~EventArgument() {
        if (fresh_ && Shiboken::Object::checkType(object_.ptr()))
            Shiboken::Object::invalidate(object_.ptr());
    }
    const pyb::object& get() const { return object_; }

private:
    pyb::object object_;
    bool fresh_ = false;
};

// Finds the override and runs it with the arguments make() builds; consume reads its result.
template <typename Make, typename Consume>
bool run_override(const QObject* object, const char* name, Make&& make, Consume&& consume) {
    if (!python_callable())
        return false;
    bool handled = false;
    guarded(name, [&] {
        PythonLock lock;
        pyb::object method = find_override(object, name);
        if (!method)
            return;
        handled = true;
        consume(make(method));
    });
    return handled;
}

void ignore(const pyb::object&) {}

}  // namespace

bool override_event(const QObject* object, const char* name, QEvent* event, const char* event_class) {
    return run_override(
        object, name,
        [&](const pyb::object& method) {
            EventArgument argument(event, event_class);
            return method(argument.get());
        },
        ignore);
}

bool override_bool_event(const QObject* object, const char* name, QEvent* event, const char* event_class,
                         bool& result) {
    return run_override(
        object, name,
        [&](const pyb::object& method) {
            EventArgument argument(event, event_class);
            return method(argument.get());
        },
        [&](const pyb::object& value) { result = pyb::bool_(value); });
}

bool override_event_filter(const QObject* object, QObject* watched, QEvent* event, bool& result) {
    return run_override(
        object, "eventFilter",
        [&](const pyb::object& method) {
            EventArgument argument(event, "QtCore.QEvent");
            return method(wrap(watched), argument.get());
        },
        [&](const pyb::object& value) { result = pyb::bool_(value); });
}

bool override_no_args(const QObject* object, const char* name) {
    return run_override(object, name, [](const pyb::object& method) { return method(); }, ignore);
}

bool override_int(const QObject* object, const char* name, int value) {
    return run_override(object, name, [&](const pyb::object& method) { return method(value); }, ignore);
}

bool override_size(const QObject* object, const char* name, QSize& result) {
    return run_override(
        object, name, [](const pyb::object& method) { return method(); },
        [&](const pyb::object& size) {
            result = QSize(size.attr("width")().cast<int>(), size.attr("height")().cast<int>());
        });
}

}  // namespace toklo::py
