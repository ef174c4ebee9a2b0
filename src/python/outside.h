#pragma once
// The outside modules, bound when the module loads, and the core's interfaces implemented on them.

#include <pybind11/pybind11.h>

namespace toklo::py {

namespace pyb = pybind11;

struct OutsideModules {
    pyb::object nuke;
    pyb::object QtCore;
    pyb::object QtGui;
    pyb::object QtWidgets;
    pyb::object toklo;
    pyb::object helper;
    pyb::object ICONS;
    pyb::object TOOLTIPS;
    pyb::object video;
};

OutsideModules& outside();

// A name of the Qt layer bound at load (toklo.pys), such as a base class of the module's classes:
// qt_core("QThread").
pyb::object qt_core(const char* name);
pyb::object qt_gui(const char* name);
pyb::object qt_widgets(const char* name);

// Binds the outside modules in their order; a missing one (or a missing name read at load) fails
// with an ImportError that carries the cause.
void bind_outside_modules();

// Hands the core its platform: every interface implemented by calling the bound modules.
void install_platform();

}  // namespace toklo::py
