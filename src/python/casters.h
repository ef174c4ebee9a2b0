/*
 * Teaches pybind11 to carry Qt types across the language border in both directions. Each
 * type_caster has a load, which fills value from a Python object or returns false so that pybind11
 * can try another overload, and a cast, which returns a new reference the caller owns. Containers
 * are built from the casters of their elements, while QVariant and QVariantList rely on to_variant
 * and from_variant. QObjects are not copied: only their pointers travel, through to_qobject and
 * wrap. A binder that lacks these specializations would treat the same types differently, so they
 * must be seen wherever the types are bound.
 */
#pragma once
// Conversions between Qt's value types and Python objects, and between QObjects and PySide2
// wrappers. Include this header (instead of pybind11 alone) in every binder.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstring>
#include <type_traits>

#include "python/pyside.h"
#include "python/variant.h"

namespace pybind11::detail {

template <>
struct type_caster<QString> {
    PYBIND11_TYPE_CASTER(QString, const_name("str"));
    bool load(handle src, bool) {
        // Only a real str is taken; numbers or bytes are not turned into text.
        if (!src || !PyUnicode_Check(src.ptr()))
            return false;
        Py_ssize_t size = 0;
        const char* utf8 = PyUnicode_AsUTF8AndSize(src.ptr(), &size);
        // A str with a lone surrogate has no UTF-8 form. The Python error must be cleared, or it
        // would stay pending while pybind11 goes on with other overloads.
        if (!utf8) {
            PyErr_Clear();
            return false;
        }
        // Qt drops a byte-order mark at the start of UTF-8; a str keeps every character.
        int marks = 0;
        // Counts leading marks of three bytes each. For two marks followed by "ab", size is 8: 8
        // and then 5 bytes remain and match, then 2 are too few and the loop ends with marks at 2.
        // The size test comes first so that memcmp does not read past the end.
        while (size - 3 * marks >= 3 && std::memcmp(utf8 + 3 * marks, "\xEF\xBB\xBF", 3) == 0)
            ++marks;
        // Puts the counted marks back as characters and decodes only the rest, in the example the
        // last 2 bytes. Passing the length keeps text after an embedded zero character.
        value = QString(marks, QChar(0xFEFF)) +
                QString::fromUtf8(utf8 + 3 * marks, static_cast<int>(size - 3 * marks));
        return true;
    }
    static handle cast(const QString& s, return_value_policy, handle) {
        const QByteArray utf8 = s.toUtf8();
        return PyUnicode_DecodeUTF8(utf8.constData(), utf8.size(), "surrogatepass");
    }
};

template <>
struct type_caster<QByteArray> {
    PYBIND11_TYPE_CASTER(QByteArray, const_name("bytes"));
    bool load(handle src, bool) {
        if (!src || !PyBytes_Check(src.ptr()))
            return false;
        // Copies the bytes, zero bytes included, so the result does not depend on the life of the
        // Python object.
        value = QByteArray(PyBytes_AS_STRING(src.ptr()), static_cast<int>(PyBytes_GET_SIZE(src.ptr())));
        return true;
    }
    static handle cast(const QByteArray& b, return_value_policy, handle) {
        return PyBytes_FromStringAndSize(b.constData(), b.size());
    }
};

template <>
struct type_caster<QStringList> {
    PYBIND11_TYPE_CASTER(QStringList, const_name("list[str]"));
    bool load(handle src, bool convert) {
        // A str is itself a sequence: without this test "abc" would load as the three entries "a",
        // "b" and "c".
        if (!src || !isinstance<sequence>(src) || isinstance<str>(src) || isinstance<bytes>(src))
            return false;
        QStringList out;
        for (handle item : reinterpret_borrow<sequence>(src)) {
            make_caster<QString> c;
            if (!c.load(item, convert))
                return false;
            out.append(cast_op<QString&&>(std::move(c)));
        }
        // Assigned only after every item has loaded, so one item that is no str fails the whole
        // list and leaves value untouched.
        value = std::move(out);
        return true;
    }
    static handle cast(const QStringList& l, return_value_policy policy, handle parent) {
        // The list starts with empty slots, and PyList_SET_ITEM takes over the reference each cast
        // returns, so nothing is released here.
        list out(l.size());
        for (int i = 0; i < l.size(); ++i)
            PyList_SET_ITEM(out.ptr(), i, make_caster<QString>::cast(l[i], policy, parent).ptr());
        return out.release();
    }
};

// Loads a dict whose keys are all str and whose values all suit V. QMap sorts by key, so order is
// lost: {"b": 1, "a": 2} comes back with "a" first.
template <typename V>
struct type_caster<QMap<QString, V>> {
    using Map = QMap<QString, V>;
    PYBIND11_TYPE_CASTER(Map, const_name("dict[str, ") + make_caster<V>::name + const_name("]"));
    bool load(handle src, bool convert) {
        if (!src || !isinstance<dict>(src))
            return false;
        Map out;
        for (auto item : reinterpret_borrow<dict>(src)) {
            make_caster<QString> k;
            make_caster<V> v;
            // A single unsuitable key or value refuses the whole dict; entries are not skipped.
            if (!k.load(item.first, convert) || !v.load(item.second, convert))
                return false;
            out.insert(cast_op<QString&&>(std::move(k)), cast_op<V&&>(std::move(v)));
        }
        value = std::move(out);
        return true;
    }
    static handle cast(const Map& m, return_value_policy policy, handle parent) {
        dict out;
        for (auto it = m.cbegin(); it != m.cend(); ++it)
            out[reinterpret_steal<object>(make_caster<QString>::cast(it.key(), policy, parent))] =
                reinterpret_steal<object>(make_caster<V>::cast(it.value(), policy, parent));
        return out.release();
    }
};

// QVariant: None, bool, int, float, str, bytes, list and dict (to_variant refuses a Qt object).
template <>
struct type_caster<QVariant> {
    PYBIND11_TYPE_CASTER(QVariant, const_name("object"));
    bool load(handle src, bool) {
        // Success is reported for whatever to_variant returns, so a refusal can only leave here as
        // an exception, not as a try at the next overload.
        value = toklo::py::to_variant(src);
        return true;
    }
    static handle cast(const QVariant& v, return_value_policy, handle) {
        return toklo::py::from_variant(v).release();
    }
};

template <>
struct type_caster<QVariantList> {
    PYBIND11_TYPE_CASTER(QVariantList, const_name("list"));
    bool load(handle src, bool) {
        // This test is needed because toList() gives an empty list for a variant that holds none:
        // the number 5 would otherwise load as an empty list.
        if (!src || !(isinstance<list>(src) || isinstance<tuple>(src)))
            return false;
        value = toklo::py::to_variant(src).toList();
        return true;
    }
    static handle cast(const QVariantList& v, return_value_policy, handle) {
        return toklo::py::from_variant(QVariant(v)).release();
    }
};

// Pointers to QObjects travel as PySide2 wrappers: a C++ object of one of the module's classes is
// wrapped in that class, any other in the closest PySide2 class. None is the null pointer.
template <typename T>
struct type_caster<T, std::enable_if_t<std::is_base_of<QObject, T>::value>> {
    // The caster is written out by hand because PYBIND11_TYPE_CASTER keeps its value as an object,
    // and a QObject can be neither copied nor stored that way.
    T* value = nullptr;
    static constexpr auto name = const_name("QObject");

    bool load(handle src, bool) {
        // None loads successfully as null, so a bound function that takes a pointer has to expect
        // null.
        if (src.is_none()) {
            value = nullptr;
            return true;
        }
        QObject* obj = toklo::py::to_qobject(src);
        // An object of an unrelated class becomes null here, and the next line turns that into a
        // failed load; None has already been dealt with above.
        value = obj ? qobject_cast<T*>(obj) : nullptr;
        return value != nullptr;
    }
    static handle cast(const T* src, return_value_policy, handle) {
        if (!src)
            return none().release();
        // Python has no const objects, so the constness is dropped for the wrapper. The return
        // value policy is ignored here.
        return toklo::py::wrap(const_cast<T*>(static_cast<const T*>(src))).release();
    }
    // Forwards the address, so a returned reference is wrapped as the same object and not copied.
    static handle cast(const T& src, return_value_policy policy, handle parent) {
        return cast(&src, policy, parent);
    }
    operator T*() { return value; }
    operator T&() {
        // A reference cannot be null: None given to a T& parameter loads, then fails here.
        if (!value)
            throw reference_cast_error();
        return *value;
    }
    template <typename U>
    using cast_op_type = pybind11::detail::cast_op_type<U>;
};

// A QPointer travels as the object it points to: None once the object is gone.
template <typename T>
struct type_caster<QPointer<T>> {
    PYBIND11_TYPE_CASTER(QPointer<T>, const_name("QObject"));
    bool load(handle src, bool convert) {
        make_caster<T*> inner;
        if (!inner.load(src, convert))
            return false;
        // The QPointer follows the object from now on and turns null when it is destroyed.
        value = cast_op<T*>(inner);
        return true;
    }
    static handle cast(const QPointer<T>& src, return_value_policy policy, handle parent) {
        return make_caster<T*>::cast(src.data(), policy, parent);
    }
};

// The object a class factory built, handed to the class's __init__ (pyclass.h).
template <>
struct type_caster<toklo::py::Built> {
    PYBIND11_TYPE_CASTER(toklo::py::Built, const_name("object"));
    // Built goes only from C++ to Python, so no Python value loads as one.
    bool load(handle, bool) { return false; }
    static handle cast(const toklo::py::Built& b, return_value_policy, handle) {
        // The address travels as a Python int, which neither owns the object nor keeps it alive.
        return PyLong_FromVoidPtr(b.object);
    }
};

}  // namespace pybind11::detail
