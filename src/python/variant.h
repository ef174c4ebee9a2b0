#pragma once
// Plain values between Python and Qt: None, bool, int, float, str, bytes, list, tuple and dict. A
// Qt object inside a value is refused with TypeError: the module keeps values, and a kept object
// could die under it. Both need the GIL.

#include <pybind11/pybind11.h>

#include <QVariant>

namespace toklo::py {

QVariant to_variant(pybind11::handle value);
pybind11::object from_variant(const QVariant& value);

}  // namespace toklo::py
