#pragma once
// The bridge to PySide2: C++ QObjects handed to Python as PySide2 wrappers (through shiboken2),
// PySide2 objects handed back as C++ pointers, and Qt values as Python values.
//
// All functions need the GIL.

#include <pybind11/pybind11.h>

#include <QVariant>

class QObject;
struct QMetaObject;

namespace toklo::py {

namespace pyb = pybind11;

// The Qt layer bound at load (toklo.pys).
struct QtModules {
    pyb::object QtCore;
    pyb::object QtGui;
    pyb::object QtWidgets;
};

// What a class's factory returns: the newly built C++ object (see pyclass.h).
struct Built {
    QObject* object;
};
QtModules& qt();

// A wrapper of obj in the most specific Python class known: a class of this module, else the
// closest PySide2 class. A Python object registered with keep_python_object comes back as itself.
pyb::object wrap(QObject* obj);
// A wrapper of obj in the given Python class; the C++ side keeps owning obj.
pyb::object wrap_as(QObject* obj, pyb::handle cls);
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

// The Python class that stands for a C++ class of this module.
void register_class(const QMetaObject* meta, pyb::object cls);

// Keeps a Python-built widget's own Python object (with its Python methods) as long as the C++
// object lives; wrap() returns it.
void keep_python_object(QObject* obj, pyb::object pyobj);

QVariant to_variant(pyb::handle value);
pyb::object from_variant(const QVariant& value);

}  // namespace toklo::py
