#pragma once
// How the module's classes appear in Python (see docs/python-binding.md).
//
// Each class is an ordinary Python subclass of its PySide2 base (read from toklo.pys at load), with
// the C++ class's signals declared as QtCore.Signal(list). Calling the class builds the C++ object
// (a shell, shell.h) in __init__ and makes the new instance its wrapper, so an instance is at once a
// PySide2 widget and the module's object; C++ objects the module builds get their wrapper in their
// class when they are built (pyside.h). Methods, members and signals all reach the C++ object.

#include <pybind11/pybind11.h>

#include <QMetaObject>
#include <QObject>
#include <utility>

#include "python/casters.h"
#include "python/shell.h"

namespace toklo::py {

class PyClass {
public:
    // Declares the class `name` with the Python base `base` in module m; meta is the C++ class
    // the Python class stands for (nullptr while the class is not built yet).
    PyClass(pyb::module_& m, const char* name, pyb::handle base, const QMetaObject* meta);

    // A method. f takes the C++ object as its first argument (T& or T*).
    template <typename Func, typename... Extra>
    PyClass& def(const char* name, Func&& f, const Extra&... extra) {
        pyb::cpp_function method(std::forward<Func>(f), pyb::name(name), pyb::is_method(cls_), extra...);
        pyb::setattr(cls_, name, method);
        return *this;
    }

    // A Qt event handler that T overrides, offered under its Qt name: the PySide2 event (an
    // instance of QtGui.<event_class>) goes to call, which runs T's own handler (use
    // TOKLO_HANDLER); further positional arguments are ignored.
    template <typename T, typename Event, typename Call>
    PyClass& handler(const char* name, const char* event_class, Call call) {
        return def(
            name,
            [call, event_class](T& self, pyb::object event, pyb::args) {
                call(self, static_cast<Event*>(cpp_pointer(event, qt().QtGui.attr(event_class), event_class)));
            },
            pyb::arg("event"));
    }

    // A read-only member: get takes the C++ object.
    template <typename Getter>
    PyClass& member(const char* name, Getter&& get) {
        add_property(name, pyb::cpp_function(std::forward<Getter>(get)), pyb::none());
        return *this;
    }

    // A member that Python can also assign: set takes the C++ object and the new value.
    template <typename Getter, typename Setter>
    PyClass& member(const char* name, Getter&& get, Setter&& set) {
        add_property(name, pyb::cpp_function(std::forward<Getter>(get)),
                     pyb::cpp_function(std::forward<Setter>(set)));
        return *this;
    }

    // How the class is built: make takes the constructor's arguments (described by extra) and
    // returns build<T>(...) (shell.h).
    template <typename Func, typename... Extra>
    PyClass& init(Func&& make, const Extra&... extra) {
        set_factory(pyb::cpp_function(std::forward<Func>(make), extra...));
        return *this;
    }

    // A class attribute.
    PyClass& attr(const char* name, pyb::object value);

    // Publishes the class in the module; returns it.
    pyb::object done();

    pyb::object type() const { return cls_; }

private:
    void add_property(const char* name, pyb::object get, pyb::object set);
    void set_factory(pyb::object make);

    pyb::module_& module_;
    const char* name_;
    pyb::object cls_;
};

// T's own handler `name` (never a Python override of it, which may be what runs this through
// super()), for PyClass::handler.
#define TOKLO_HANDLER(T, name, Event) \
    handler<T, Event>(#name, #Event, [](T& self, Event* event) { self.T::name(event); })

// A member holding a value that is absent until something sets it.
[[noreturn]] void raise_absent(const char* member);

}  // namespace toklo::py
