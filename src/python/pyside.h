#pragma once
// The bridge to PySide2: C++ QObjects handed to Python as PySide2 wrappers (through libshiboken2),
// and PySide2 objects handed back as C++ pointers.
//
// The module's own objects have exactly one wrapper each, of their own class, from the moment they
// are built until they die (docs/python-binding.md says what Python may rely on):
// - an object built by C++ gets its wrapper when it is built (core/lifetime.h's observer);
// - an object built by Python is its own wrapper, and a C++ shell (shell.h) runs the overrides of
//   the Python class;
// - both are known to shiboken's binding manager and type lookup, so every route by which PySide2
//   reaches the object (parent(), cellWidget(), findChildren(), sender(), ...) finds that wrapper;
// - both are marked as held by C++, as PySide2's own shells are, so a dying parent wrapper never
//   invalidates them; the object's death invalidates them, whatever Python did to its signals.
//
// All functions need the GIL.

#include <pybind11/pybind11.h>

class QObject;
struct QMetaObject;

namespace toklo::py {

namespace pyb = pybind11;

// What a class's factory returns: the newly built C++ object (see pyclass.h).
struct Built {
    QObject* object;
};

// The wrapper of obj: the module's own wrapper for one of its objects, PySide2's (held while the
// object lives, so that wrappers reached through it stay valid) for any other Qt object.
pyb::object wrap(QObject* obj);
// Makes self, a new instance of one of the module's classes made by Python, the wrapper of obj
// (Python owns obj from now on, as with any PySide2 object built in Python).
void adopt(pyb::handle self, QObject* obj);
// Whether self already stands for a C++ object.
bool is_built(pyb::handle self);
// The C++ object behind a PySide2 wrapper; nullptr when obj is no Qt object. A wrapper whose C++
// object is gone raises RuntimeError.
QObject* to_qobject(pyb::handle obj);
// The address of the C++ object behind any shiboken2 wrapper (an event, a point, ...); throws a
// Python TypeError when obj is not an instance of cls.
void* cpp_pointer(pyb::handle obj, pyb::handle cls, const char* what);

// The Python class that stands for a C++ class of this module; known to shiboken's type lookup
// under the C++ class's name from then on.
void register_class(const QMetaObject* meta, pyb::object cls);
// Whether cls is one of the module's classes or a class of PySide2 itself (not a Python subclass).
bool is_native_class(PyTypeObject* cls);

// While one lives, the object being built on this thread for Python, of the module class meta (or
// of a Python subclass of it), is adopted by self as soon as the object exists, so that whatever
// reaches it while it is being built gets self.
class BuildingForPython {
public:
    BuildingForPython(const QMetaObject* meta, pyb::handle self);
    ~BuildingForPython();
    BuildingForPython(const BuildingForPython&) = delete;
    BuildingForPython& operator=(const BuildingForPython&) = delete;

    // The object self adopted, once the object has reported itself.
    QObject* adopted() const { return object_; }

private:
    friend class BuildingObserver;
    const QMetaObject* meta_;
    pyb::handle self_;
    QObject* object_ = nullptr;
    BuildingForPython* previous_;
};

// The module class that cls (one of the module's classes or a Python subclass of one) stands for.
const QMetaObject* module_meta(pyb::handle cls);

// Gives the core's published objects their wrappers (core/lifetime.h).
void install_object_observer();

}  // namespace toklo::py
