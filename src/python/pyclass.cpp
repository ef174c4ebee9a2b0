#include "python/pyclass.h"

#include <QMetaMethod>
#include <QString>
#include <stdexcept>
#include <string>

namespace toklo::py {

PyClass::PyClass(pyb::module_& m, const char* name, pyb::handle base, const QMetaObject* meta)
    : module_(m), name_(name) {
    pyb::dict ns;
    ns["__module__"] = m.attr("__name__");
    ns["__qualname__"] = pyb::str(name);
    // The class's own signals, each carrying one list, as PySide2 declares signals of a Python
    // class: connect and emit then reach the C++ signal of every instance.
    if (meta) {
        pyb::object signal = qt_core("Signal");
        pyb::object list = pyb::reinterpret_borrow<pyb::object>(reinterpret_cast<PyObject*>(&PyList_Type));
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal)
                ns[pyb::str(method.name().constData())] = signal(list);
        }
    }
    // An ordinary PySide2 subclass, made by PySide2's own metaclass.
    cls_ = pyb::type::handle_of(base)(name, pyb::make_tuple(base), ns);
    if (meta)
        register_class(meta, cls_);
    // Named apart from "__init__": pybind11 would take a function of that name for one of its own
    // constructors.
    pyb::cpp_function init([](pyb::object self, pyb::args args, pyb::kwargs kwargs) {
        if (is_built(self))
            throw std::runtime_error("the object is already built");
        pyb::object make = pyb::getattr(pyb::type::handle_of(self), "_toklo_make", pyb::none());
        if (make.is_none())
            throw pyb::type_error("cannot build " + pyb::str(pyb::type::handle_of(self).attr("__name__")).cast<std::string>());
        BuildingForPython building(module_meta(pyb::type::handle_of(self)), self);
        QObject* obj = static_cast<QObject*>(PyLong_AsVoidPtr(make(*args, **kwargs).ptr()));
        if (!obj)
            throw pyb::error_already_set();
        if (building.adopted() == obj)
            return;
        try {
            adopt(self, obj);
        } catch (...) {
            delete obj;
            throw;
        }
    }, pyb::name("_toklo_init"), pyb::is_method(cls_));
    pyb::setattr(cls_, "__init__", init);
}

PyClass& PyClass::attr(const char* name, pyb::object value) {
    claim(name);
    pyb::setattr(cls_, name, std::move(value));
    return *this;
}

void PyClass::claim(const char* name) {
    if (!bound_.insert(name).second)
        throw std::logic_error(std::string(name_) + "." + name + " is bound twice");
}

void PyClass::add_property(const char* name, pyb::object get, pyb::object set) {
    claim(name);
    pyb::object property = pyb::module_::import("builtins").attr("property");
    pyb::setattr(cls_, name, property(get, set));
}

void PyClass::set_factory(pyb::object make) {
    // staticmethod: looked up on the class, it must not bind to it.
    pyb::setattr(cls_, "_toklo_make", pyb::module_::import("builtins").attr("staticmethod")(make));
}

pyb::object PyClass::done() {
    module_.attr(name_) = cls_;
    return cls_;
}

}  // namespace toklo::py
