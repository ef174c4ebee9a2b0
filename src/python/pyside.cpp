#include "python/pyside.h"

#include <QHash>
#include <QMetaObject>
#include <QObject>

#include "core/lifetime.h"
#include "python/casters.h"
#include "python/interpreter.h"
#include "python/outside.h"

#include <shiboken.h>

namespace toklo::py {

namespace {

SbkObject* sbk(PyObject* o) { return reinterpret_cast<SbkObject*>(o); }

// Python objects here live until the process ends: destroying them after the interpreter has
// finished would crash, so the containers are never destroyed.
QHash<const QMetaObject*, PyTypeObject*>& classes() {
    static auto* map = new QHash<const QMetaObject*, PyTypeObject*>();
    return *map;
}

// The module class that stands for meta: its own, or that of its nearest registered base.
PyTypeObject* module_class(const QMetaObject* meta) {
    for (const QMetaObject* m = meta; m; m = m->superClass())
        if (PyTypeObject* type = classes().value(m))
            return type;
    return nullptr;
}

PyTypeObject* qobject_type() {
    // Held for good, as the module's classes are.
    static PyTypeObject* type = reinterpret_cast<PyTypeObject*>(qt_core("QObject").release().ptr());
    return type;
}

// Ends the wrapper of a module object as PySide2's shells end theirs when their object dies: the
// reference the C++ side held goes, parent links go, and every later call raises RuntimeError.
void release_wrapper(QObject* obj) {
    SbkObject* wrapper = Shiboken::BindingManager::instance().retrieveWrapper(obj);
    if (!wrapper)
        return;
    Py_INCREF(wrapper);
    Shiboken::Object::destroy(wrapper, obj);
    Shiboken::Object::setValidCpp(wrapper, false);
    Py_DECREF(wrapper);
}

// The wrapper of a module object built by C++: made in the most derived module class, held by
// the C++ side (one reference) until the object dies.
PyObject* publish(QObject* obj) {
    PyTypeObject* type = module_class(obj->metaObject());
    if (!type)
        return nullptr;
    if (SbkObject* existing = Shiboken::BindingManager::instance().retrieveWrapper(obj)) {
        if (Py_TYPE(existing) == type)
            return reinterpret_cast<PyObject*>(existing);
        // A base class of the module reported the object first, while it was still being built:
        // nothing but the C++ side can hold that wrapper yet, so the derived class's takes over.
        release_wrapper(obj);
    }
    PyObject* w = Shiboken::Object::newObject(reinterpret_cast<SbkObjectType*>(type), obj, false, true);
    if (!w)
        throw pyb::error_already_set();
    // A wrapper of a Python class counts as built only once its C++ object is set; setting it
    // again reports "initialised twice", which is expected here.
    Shiboken::Object::setCppPointer(sbk(w), type, obj);
    PyErr_Clear();
    Shiboken::Object::setHasCppWrapper(sbk(w), true);
    return w;  // the reference the C++ side holds
}

void end_wrapper(QObject* obj) noexcept {
    if (!python_callable())
        return;
    try {
        PythonLock lock;
        release_wrapper(obj);
    } catch (...) {
        // The interpreter is going; so are the wrappers.
    }
}

// Ends the wrapper of a held Qt object when the object dies. Qt deletes it with the object's
// other data, which nothing in Python can prevent (Python can disconnect `destroyed` or change a
// property). Qt 5 marks user data deprecated for properties, which Python can reach; the module is
// built for PySide2, hence Qt 5, only.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
class WrapperEnd final : public QObjectUserData {
public:
    explicit WrapperEnd(QObject* obj) : obj_(obj) {}
    ~WrapperEnd() override { end_wrapper(obj_); }

private:
    QObject* obj_;
};

uint wrapper_end_key() {
    static const uint key = QObject::registerUserData();
    return key;
}

// Holds the PySide2 wrapper of a Qt object that is not one of the module's, as the module holds
// its own objects' wrappers: marked as held by C++, so that a dying parent wrapper (the temporary
// wrapper of a parent that itemAt() or parentWidget() made) does not invalidate it, with one
// reference that the object's death gives back. A wrapper that Python owns, or that is held so
// already (PySide2's own objects built in Python, the module's), is left as it is.
void hold(QObject* obj, SbkObject* wrapper) {
    if (Shiboken::Object::hasCppWrapper(wrapper) || Shiboken::Object::hasOwnership(wrapper))
        return;
    Py_INCREF(wrapper);  // the reference the C++ side holds
    Shiboken::Object::setHasCppWrapper(wrapper, true);
    if (!obj->userData(wrapper_end_key())) {
        obj->setUserData(wrapper_end_key(), new WrapperEnd(obj));
        // Earlier when it still comes: while the object's subclasses are still whole.
        QObject::connect(obj, &QObject::destroyed, [obj] { end_wrapper(obj); });
    }
}
QT_WARNING_POP

thread_local BuildingForPython* building_for_python = nullptr;

}  // namespace

class BuildingObserver final : public ObjectObserver {
public:
    void object_built(QObject* obj) override {
        if (!python_callable())
            return;
        try {
            PythonLock lock;
            if (BuildingForPython* b = building_for_python) {
                if (b->object_ == obj)
                    return;  // a derived class of the module reporting the object again
                if (!b->object_ && b->meta_->inherits(obj->metaObject())) {
                    adopt(b->self_, obj);
                    b->object_ = obj;
                    return;
                }
            }
            publish(obj);
        } catch (...) {
            // Without a wrapper now, the object gets one when Python first reaches it.
        }
    }
    void object_dying(QObject* obj) override { end_wrapper(obj); }
};

namespace {

PyTypeObject* as_shiboken_type(pyb::handle cls) {
    if (!PyType_Check(cls.ptr()) || !Shiboken::ObjectType::checkType(reinterpret_cast<PyTypeObject*>(cls.ptr())))
        throw pyb::type_error("not a PySide2 class");
    return reinterpret_cast<PyTypeObject*>(cls.ptr());
}

// Wrappers that shiboken's converters make for a module class, through the class's converter.
PyObject* module_object_to_python(const void* cpp) {
    return wrap(static_cast<QObject*>(const_cast<void*>(cpp))).release().ptr();
}

}  // namespace

pyb::object wrap(QObject* obj) {
    if (!obj)
        return pyb::none();
    if (SbkObject* known = Shiboken::BindingManager::instance().retrieveWrapper(obj)) {
        hold(obj, known);  // one that PySide2 made on another route
        return pyb::reinterpret_borrow<pyb::object>(reinterpret_cast<PyObject*>(known));
    }
    if (PyObject* w = publish(obj))  // built before the module could see it
        return pyb::reinterpret_borrow<pyb::object>(w);
    // Another Qt object: PySide2's own wrapper, in its most specific class.
    auto w = pyb::reinterpret_steal<pyb::object>(Shiboken::Conversions::pointerToPython(
        reinterpret_cast<SbkObjectType*>(qobject_type()), obj));
    if (!w)
        throw pyb::error_already_set();
    hold(obj, sbk(w.ptr()));
    return w;
}

void adopt(pyb::handle self, QObject* obj) {
    PyTypeObject* type = Py_TYPE(self.ptr());
    SbkObject* s = sbk(self.ptr());
    if (!Shiboken::Object::setCppPointer(s, type, obj))
        throw pyb::error_already_set();
    Shiboken::Object::setValidCpp(s, true);
    Shiboken::Object::setHasCppWrapper(s, true);
    Shiboken::BindingManager::instance().registerWrapper(s, obj);
}

bool is_built(pyb::handle self) {
    return Shiboken::Object::checkType(self.ptr()) && Shiboken::Object::wasCreatedByPython(sbk(self.ptr()));
}

void* cpp_pointer(pyb::handle obj, pyb::handle cls, const char* what) {
    if (!pyb::isinstance(obj, cls))
        throw pyb::type_error(std::string("expected ") + what + ", got " +
                              pyb::str(pyb::type::handle_of(obj).attr("__name__")).cast<std::string>());
    if (!Shiboken::Object::isValid(obj.ptr(), true))
        throw pyb::error_already_set();
    return Shiboken::Object::cppPointer(sbk(obj.ptr()), as_shiboken_type(cls));
}

QObject* to_qobject(pyb::handle obj) {
    if (!obj || obj.is_none() || !outside().QtCore)
        return nullptr;
    if (!PyObject_TypeCheck(obj.ptr(), qobject_type()))
        return nullptr;
    // A wrapper whose object is gone raises RuntimeError ("already deleted").
    if (!Shiboken::Object::isValid(obj.ptr(), true))
        throw pyb::error_already_set();
    return static_cast<QObject*>(Shiboken::Object::cppPointer(sbk(obj.ptr()), qobject_type()));
}

void register_class(const QMetaObject* meta, pyb::object cls) {
    auto* type = reinterpret_cast<PyTypeObject*>(cls.release().ptr());  // held for good
    classes().insert(meta, type);
    // PySide2 resolves a C++ object's class by its name when it first wraps it.
    SbkConverter* converter = Shiboken::Conversions::createConverter(type, &module_object_to_python);
    Shiboken::Conversions::registerConverterName(converter, meta->className());
}

bool is_native_class(PyTypeObject* cls) {
    if (cls == &PyBaseObject_Type)
        return true;
    for (PyTypeObject* type : qAsConst(classes()))
        if (type == cls)
            return true;
    return Shiboken::ObjectType::checkType(cls) && !Shiboken::ObjectType::isUserType(cls);
}

BuildingForPython::BuildingForPython(const QMetaObject* meta, pyb::handle self)
    : meta_(meta), self_(self), previous_(building_for_python) {
    building_for_python = this;
}

BuildingForPython::~BuildingForPython() { building_for_python = previous_; }

const QMetaObject* module_meta(pyb::handle cls) {
    PyObject* mro = reinterpret_cast<PyTypeObject*>(cls.ptr())->tp_mro;
    for (Py_ssize_t i = 0; mro && i < PyTuple_GET_SIZE(mro); ++i) {
        auto* type = reinterpret_cast<PyTypeObject*>(PyTuple_GET_ITEM(mro, i));
        for (auto it = classes().cbegin(); it != classes().cend(); ++it)
            if (it.value() == type)
                return it.key();
    }
    return nullptr;
}

void install_object_observer() {
    static BuildingObserver observer;
    set_object_observer(&observer);
}

}  // namespace toklo::py
