/*
 * Converts values between Python and QVariant, in both directions and through nested containers.
 * Each function tests the type of the value and calls itself for the items of lists and dicts. The
 * directions are not symmetric: to_variant refuses types it does not know, while from_variant
 * falls back to text, and a tuple sent through both comes back as a list.
 */
#include "python/variant.h"

#include <QByteArray>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "python/casters.h"

namespace toklo::py {

namespace pyb = pybind11;

QVariant to_variant(pyb::handle value) {
    if (!value || value.is_none())
        return QVariant();
    // Must come before the int test: Python's bool is a subclass of int, so True would otherwise
    // arrive as the number 1.
    if (PyBool_Check(value.ptr()))
        return QVariant(value.cast<bool>());
    if (PyLong_Check(value.ptr())) {
        int overflow = 0;
        const long long n = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
        // The flag is tested rather than the result, since -1 is also a valid value.
        // 9223372036854775807 passes; one more raises ValueError.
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
        // Keys become text, so 1 and "1" end up as one entry holding the later value. The map
        // sorts by key, so the dict's order is lost.
        for (auto item : pyb::reinterpret_borrow<pyb::dict>(value))
            out.insert(pyb::str(item.first).cast<QString>(), to_variant(item.second));
        return out;
    }
    throw pyb::type_error("cannot hand a value of type " +
                          pyb::str(pyb::type::handle_of(value).attr("__name__")).cast<std::string>() +
                          " to the module (values are None, bool, int, float, str, bytes, lists and dicts)");
}

pyb::object from_variant(const QVariant& value) {
    // A valid variant that holds a null value, such as a null QString, also becomes None; an empty
    // but non-null string stays a string.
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
    // Unsigned types are read apart from the signed ones: 18446744073709551615 read as signed
    // would turn into -1.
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
    default:
        // Other types come as the text QVariant makes of them, for example a QUrl; a type with no
        // such conversion gives an empty string.
        return pyb::cast(value.toString());
    }
}

}  // namespace toklo::py
