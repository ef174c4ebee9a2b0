#include "python/pyside.h"

#include <QByteArray>
#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "python/casters.h"

#include <shiboken.h>

namespace toklo::py {

namespace {

// Python objects here live until the process ends: destroying them after the interpreter has
// finished would crash, so the containers are never destroyed.
QHash<const QMetaObject*, pyb::object>& classes() {
    static auto* map = new QHash<const QMetaObject*, pyb::object>();
    return *map;
}

QHash<QObject*, pyb::object>& python_objects() {
    static auto* map = new QHash<QObject*, pyb::object>();
    return *map;
}

pyb::object find_class(const QMetaObject* meta) {
    auto& known = classes();
    for (const QMetaObject* m = meta; m; m = m->superClass()) {
        auto it = known.find(m);
        if (it != known.end()) {
            if (m != meta)
                known.insert(meta, *it);
            return *it;
        }
        const char* name = m->className();
        for (pyb::object* module : {&qt().QtWidgets, &qt().QtGui, &qt().QtCore}) {
            if (*module && pyb::hasattr(*module, name)) {
                pyb::object cls = module->attr(name);
                known.insert(meta, cls);
                return cls;
            }
        }
    }
    return qt().QtCore.attr("QObject");
}

}  // namespace

QtModules& qt() {
    static auto* modules = new QtModules();
    return *modules;
}

namespace {

SbkObject* sbk(PyObject* o) { return reinterpret_cast<SbkObject*>(o); }

// Every wrapper made here, by the C++ object it stands for.
//
// A wrapper of an object the C++ side owns is held for as long as the object lives: PySide2
// invalidates the child wrappers it made through a wrapper when that wrapper dies, so letting it
// die early would turn a Python caller's child wrappers into "already deleted" ones. A wrapper that
// Python owns (an object built from Python) is only watched, so that Python can release it.
//
// Shiboken cannot see a C++ object of this module die (it is not one of its own wrapper classes),
// so the module invalidates the wrappers itself: afterwards a call through one raises RuntimeError
// instead of touching freed memory.
struct Held {
    pyb::object ref;  // the wrapper itself (strong) or a weak reference to it
    bool strong;

    PyObject* wrapper() const { return strong ? ref.ptr() : PyWeakref_GetObject(ref.ptr()); }
};

QHash<QObject*, QList<Held>>& wrappers() {
    static auto* map = new QHash<QObject*, QList<Held>>();
    return *map;
}

void invalidate_wrappers(QObject* obj) {
    if (!Py_IsInitialized() || _Py_IsFinalizing())
        return;
    pyb::gil_scoped_acquire gil;
    const QList<Held> held = wrappers().take(obj);
    for (const Held& h : held) {
        PyObject* w = h.wrapper();
        if (w && w != Py_None)
            Shiboken::Object::invalidate(sbk(w));
    }
    if (SbkObject* registered = Shiboken::BindingManager::instance().retrieveWrapper(obj))
        Shiboken::Object::invalidate(registered);
    // The strong references go when `held` does, after every wrapper has been invalidated.
}

// The live wrapper of obj whose class is exactly type, when one was made here.
PyObject* known_wrapper(QObject* obj, PyTypeObject* type) {
    auto it = wrappers().constFind(obj);
    if (it == wrappers().constEnd())
        return nullptr;
    for (const Held& h : *it) {
        PyObject* w = h.wrapper();
        if (w && w != Py_None && Py_TYPE(w) == type)
            return w;
    }
    return nullptr;
}

void track(QObject* obj, PyObject* wrapper, bool strong) {
    auto& map = wrappers();
    auto it = map.find(obj);
    if (it == map.end()) {
        QObject::connect(obj, &QObject::destroyed, [obj] { invalidate_wrappers(obj); });
        it = map.insert(obj, {});
    }
    QList<Held>& held = *it;
    for (int i = held.size() - 1; i >= 0; --i) {
        PyObject* w = held[i].wrapper();
        if (w == wrapper)
            return;
        if (w == Py_None)
            held.removeAt(i);  // a watched wrapper that Python has let go of
    }
    if (strong) {
        held.append({pyb::reinterpret_borrow<pyb::object>(wrapper), true});
        return;
    }
    PyObject* ref = PyWeakref_NewRef(wrapper, nullptr);
    if (!ref)
        throw pyb::error_already_set();
    held.append({pyb::reinterpret_steal<pyb::object>(ref), false});
}

PyTypeObject* as_type(pyb::handle cls) {
    if (!PyType_Check(cls.ptr()) || !Shiboken::ObjectType::checkType(reinterpret_cast<PyTypeObject*>(cls.ptr())))
        throw pyb::type_error("not a PySide2 class");
    return reinterpret_cast<PyTypeObject*>(cls.ptr());
}

}  // namespace

pyb::object wrap_as(QObject* obj, pyb::handle cls) {
    if (!obj)
        return pyb::none();
    PyTypeObject* type = as_type(cls);
    if (PyObject* known = known_wrapper(obj, type))
        return pyb::reinterpret_borrow<pyb::object>(known);
    PyObject* w = Shiboken::Object::newObject(reinterpret_cast<SbkObjectType*>(type), obj, false, true);
    if (!w)
        throw pyb::error_already_set();
    auto result = pyb::reinterpret_steal<pyb::object>(w);
    // A wrapper of a Python class is valid only once its C++ object counts as built.
    if (Shiboken::ObjectType::isUserType(type) && !Shiboken::Object::wasCreatedByPython(sbk(w))) {
        Shiboken::Object::setCppPointer(sbk(w), type, obj);  // reports "initialised twice": expected
        PyErr_Clear();
    }
    track(obj, w, !Shiboken::Object::hasOwnership(sbk(w)));
    return result;
}

pyb::object wrap(QObject* obj) {
    if (!obj)
        return pyb::none();
    auto it = python_objects().find(obj);
    if (it != python_objects().end())
        return *it;
    return wrap_as(obj, find_class(obj->metaObject()));
}

void adopt(pyb::handle self, QObject* obj) {
    PyTypeObject* type = Py_TYPE(self.ptr());
    SbkObject* s = sbk(self.ptr());
    if (!Shiboken::Object::setCppPointer(s, type, obj))
        throw pyb::error_already_set();
    Shiboken::Object::setValidCpp(s, true);
    Shiboken::BindingManager::instance().registerWrapper(s, obj);
    track(obj, self.ptr(), false);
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
    return Shiboken::Object::cppPointer(sbk(obj.ptr()), as_type(cls));
}

QObject* to_qobject(pyb::handle obj) {
    if (!obj || obj.is_none() || !qt().QtCore)
        return nullptr;
    pyb::object qobject = qt().QtCore.attr("QObject");
    if (!pyb::isinstance(obj, qobject))
        return nullptr;
    // A wrapper whose object is gone raises RuntimeError ("already deleted").
    if (!Shiboken::Object::isValid(obj.ptr(), true))
        throw pyb::error_already_set();
    return static_cast<QObject*>(Shiboken::Object::cppPointer(sbk(obj.ptr()), as_type(qobject)));
}

void register_class(const QMetaObject* meta, pyb::object cls) { classes().insert(meta, std::move(cls)); }

void keep_python_object(QObject* obj, pyb::object pyobj) {
    python_objects().insert(obj, std::move(pyobj));
    QObject::connect(obj, &QObject::destroyed, [obj] {
        if (!Py_IsInitialized() || _Py_IsFinalizing())
            return;
        pyb::gil_scoped_acquire gil;
        python_objects().remove(obj);
    });
}

QVariant to_variant(pyb::handle value) {
    if (!value || value.is_none())
        return QVariant();
    if (PyBool_Check(value.ptr()))
        return QVariant(value.cast<bool>());
    if (PyLong_Check(value.ptr())) {
        int overflow = 0;
        const long long n = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
        if (overflow)
            throw pyb::value_error("integer too large for the module: " + pyb::str(value).cast<std::string>());
        return QVariant(n);
    }
    if (PyFloat_Check(value.ptr()))
        return QVariant(value.cast<double>());
    if (PyUnicode_Check(value.ptr()))
        return QVariant(value.cast<QString>());
    if (PyBytes_Check(value.ptr()))
        return QVariant(value.cast<QByteArray>());
    if (pyb::isinstance<pyb::list>(value) || pyb::isinstance<pyb::tuple>(value)) {
        QVariantList out;
        for (pyb::handle item : pyb::reinterpret_borrow<pyb::sequence>(value))
            out.append(to_variant(item));
        return out;
    }
    if (pyb::isinstance<pyb::dict>(value)) {
        QVariantMap out;
        for (auto item : pyb::reinterpret_borrow<pyb::dict>(value))
            out.insert(pyb::str(item.first).cast<QString>(), to_variant(item.second));
        return out;
    }
    if (QObject* obj = to_qobject(value))
        return QVariant::fromValue(obj);
    throw pyb::type_error("cannot hand a value of type " +
                          pyb::str(pyb::type::handle_of(value).attr("__name__")).cast<std::string>() +
                          " to the module");
}

pyb::object from_variant(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return pyb::none();
    switch (static_cast<QMetaType::Type>(value.userType())) {
    case QMetaType::Bool:
        return pyb::bool_(value.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
        return pyb::int_(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong:
        return pyb::int_(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return pyb::float_(value.toDouble());
    case QMetaType::QString:
        return pyb::cast(value.toString());
    case QMetaType::QByteArray:
        return pyb::cast(value.toByteArray());
    case QMetaType::QStringList:
        return pyb::cast(value.toStringList());
    case QMetaType::QVariantList: {
        const QVariantList items = value.toList();
        pyb::list out;
        for (const QVariant& item : items)
            out.append(from_variant(item));
        return std::move(out);
    }
    case QMetaType::QVariantMap: {
        const QVariantMap items = value.toMap();
        pyb::dict out;
        for (auto it = items.cbegin(); it != items.cend(); ++it)
            out[pyb::cast(it.key())] = from_variant(it.value());
        return std::move(out);
    }
    case QMetaType::QObjectStar:
        return wrap(value.value<QObject*>());
    default:
        if (value.canConvert<QObject*>())
            return wrap(value.value<QObject*>());
        return pyb::cast(value.toString());
    }
}

}  // namespace toklo::py
