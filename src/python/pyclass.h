#pragma once
// How the module's classes appear in Python (see docs/python-binding.md).
//
// Each class is an ordinary Python subclass of its PySide2 base (read from toklo.pys at load), with
// the C++ class's signals declared as QtCore.Signal(list). Calling the class builds the C++ object
// (a shell, shell.h) in __init__ and makes the new instance its wrapper, so an instance is at once a
// PySide2 widget and the module's object; C++ objects the module builds get their wrapper in their
// class when they are built (pyside.h). Methods, members and signals all reach the C++ object.

#include <pybind11/pybind11.h>

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>

#include "python/casters.h"
#include "python/exceptions.h"
#include "python/outside.h"
#include "python/shell.h"

namespace toklo::py {

// Given first among a method's extra arguments: the method also accepts any number of further
// positional arguments and ignores them.
struct ExtraArgsIgnored {};
inline constexpr ExtraArgsIgnored extra_args_ignored{};

namespace detail {

// A member as Python reads it: the object that a QPointer or a unique_ptr points to, the value an
// optional holds (AttributeError while it holds none), a list of objects as a Python list, and any
// other member as it is.
template <typename M>
struct Presented {
    // A plain pointer to a Qt object would dangle once Python deleted the object: such members
    // are held as QPointer.
    static_assert(!(std::is_pointer_v<M> && std::is_base_of_v<QObject, std::remove_pointer_t<M>>),
                  "bind a Qt object member held as QPointer");
    static const M& get(const M& member, const char*) { return member; }
};
template <typename T>
struct Presented<QPointer<T>> {
    static T* get(const QPointer<T>& member, const char*) { return member.data(); }
};
template <typename T, typename D>
struct Presented<std::unique_ptr<T, D>> {
    static T* get(const std::unique_ptr<T, D>& member, const char*) { return member.get(); }
};
template <typename T>
struct Presented<std::optional<T>> {
    static const T& get(const std::optional<T>& member, const char* name) {
        if (!member)
            raise_absent(name);
        return *member;
    }
};
template <typename T>
struct Presented<QList<T*>> {
    static pybind11::list get(const QList<T*>& member, const char*) {
        pybind11::list out;
        for (T* item : member)
            out.append(pybind11::cast(item));
        return out;
    }
};
template <typename T>
struct Presented<QList<QPointer<T>>> {
    static pybind11::list get(const QList<QPointer<T>>& member, const char*) {
        pybind11::list out;
        for (const QPointer<T>& item : member)
            out.append(pybind11::cast(item.data()));
        return out;
    }
};

template <typename Method>
struct MethodClass;
template <typename C, typename R, typename... A>
struct MethodClass<R (C::*)(A...)> {
    using type = C;
};
template <typename C, typename R, typename... A>
struct MethodClass<R (C::*)(A...) const> {
    using type = C;
};

}  // namespace detail

class PyClass {
public:
    // Declares the class `name` with the Python base `base` in module m; meta is the C++ class
    // the Python class stands for (nullptr while the class is not built yet).
    PyClass(pyb::module_& m, const char* name, pyb::handle base, const QMetaObject* meta);

    // A method. f takes the C++ object as its first argument (T& or T*).
    template <typename Func, typename... Extra>
    PyClass& def(const char* name, Func&& f, const Extra&... extra) {
        claim(name);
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
                call(self, static_cast<Event*>(cpp_pointer(event, qt_gui(event_class), event_class)));
            },
            pyb::arg("event"));
    }

    // A method of the C++ class, bound directly: Python's arguments go to it as it declares them
    // (extra names them with pyb::arg; extra_args_ignored first lets it ignore further positional
    // arguments).
    template <typename Method, typename... Extra,
              std::enable_if_t<std::is_member_function_pointer_v<Method>, int> = 0>
    PyClass& method(const char* name, Method m, const Extra&... extra) {
        using T = typename detail::MethodClass<Method>::type;
        return bind_method<T>(name, [](T& self) -> T& { return self; }, m, extra...);
    }

    // A method of a part of the C++ object (a tab of the main window), offered on the object
    // itself.
    template <typename T, typename Part, typename Method, typename... Extra,
              std::enable_if_t<std::is_member_function_pointer_v<Method>, int> = 0>
    PyClass& method(const char* name, Part T::*part, Method m, const Extra&... extra) {
        return bind_method<T>(name, [part](T& self) -> Part& { return self.*part; }, m, extra...);
    }

    // A data member of the C++ class, read-only in Python.
    template <typename T, typename M>
    PyClass& field(const char* name, M T::*member) {
        return add_field<T>(name, [member](T& self) -> const M& { return self.*member; });
    }

    // A data member of a part of the C++ object (a tab of the main window), read-only in Python.
    template <typename T, typename Part, typename M>
    PyClass& field(const char* name, Part T::*part, M Part::*member) {
        return add_field<T>(name, [part, member](T& self) -> const M& { return (self.*part).*member; });
    }

    // As field, and Python may also assign the member.
    template <typename T, typename M>
    PyClass& writable_field(const char* name, M T::*member) {
        add_field<T>(name, [member](T& self) -> const M& { return self.*member; });
        return add_setter<T, M>(name, [member](T& self) -> M& { return self.*member; });
    }
    template <typename T, typename Part, typename M>
    PyClass& writable_field(const char* name, Part T::*part, M Part::*member) {
        add_field<T>(name, [part, member](T& self) -> const M& { return (self.*part).*member; });
        return add_setter<T, M>(name, [part, member](T& self) -> M& { return (self.*part).*member; });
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
    template <typename T, typename Reach, typename C, typename R, typename... A, typename... Extra>
    PyClass& bind_method(const char* name, Reach reach, R (C::*m)(A...), ExtraArgsIgnored, const Extra&... extra) {
        return def(name, [reach, m](T& self, A... args, pyb::args) -> R { return (reach(self).*m)(std::forward<A>(args)...); },
                   extra...);
    }
    template <typename T, typename Reach, typename C, typename R, typename... A, typename... Extra>
    PyClass& bind_method(const char* name, Reach reach, R (C::*m)(A...), const Extra&... extra) {
        return def(name, [reach, m](T& self, A... args) -> R { return (reach(self).*m)(std::forward<A>(args)...); },
                   extra...);
    }
    template <typename T, typename Reach, typename C, typename R, typename... A, typename... Extra>
    PyClass& bind_method(const char* name, Reach reach, R (C::*m)(A...) const, ExtraArgsIgnored,
                         const Extra&... extra) {
        return def(name, [reach, m](T& self, A... args, pyb::args) -> R { return (reach(self).*m)(std::forward<A>(args)...); },
                   extra...);
    }
    template <typename T, typename Reach, typename C, typename R, typename... A, typename... Extra>
    PyClass& bind_method(const char* name, Reach reach, R (C::*m)(A...) const, const Extra&... extra) {
        return def(name, [reach, m](T& self, A... args) -> R { return (reach(self).*m)(std::forward<A>(args)...); },
                   extra...);
    }

    // The property `name` with a getter that reads the member `reach` finds.
    template <typename T, typename Reach>
    PyClass& add_field(const char* name, Reach reach) {
        using M = std::remove_cv_t<std::remove_reference_t<decltype(reach(std::declval<T&>()))>>;
        return member(name, [reach, name](T& self) { return detail::Presented<M>::get(reach(self), name); });
    }
    // Gives the property `name`, made by add_field, a setter that assigns the member `reach` finds.
    template <typename T, typename M, typename Reach>
    PyClass& add_setter(const char* name, Reach reach) {
        pyb::object property = pyb::getattr(cls_, name);
        pyb::setattr(cls_, name, property.attr("setter")(
                                     pyb::cpp_function([reach](T& self, M value) { reach(self) = std::move(value); })));
        return *this;
    }

    // Each Python name is bound once: a second binding would silently replace the first.
    void claim(const char* name);
    void add_property(const char* name, pyb::object get, pyb::object set);
    void set_factory(pyb::object make);

    pyb::module_& module_;
    const char* name_;
    pyb::object cls_;
    std::set<std::string> bound_;
};

// T's own handler `name` (never a Python override of it, which may be what runs this through
// super()), for PyClass::handler.
#define TOKLO_HANDLER(T, name, Event) \
    handler<T, Event>(#name, #Event, [](T& self, Event* event) { self.T::name(event); })

}  // namespace toklo::py
