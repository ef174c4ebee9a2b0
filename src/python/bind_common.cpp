#include "python/binders.h"
#include "python/exceptions.h"
#include "python/outside.h"
#include "python/pyclass.h"

namespace toklo::py {

pyb::object qt_widgets(const char* name) { return outside().QtWidgets.attr(name); }
pyb::object qt_core(const char* name) { return outside().QtCore.attr(name); }

void declare_pending(pyb::module_& m, const char* name, pyb::handle base) {
    std::string n(name);
    PyClass(m, name, base, nullptr)
        .init([n](pyb::args, pyb::kwargs) -> Built { raise_not_available(n); })
        .done();
}

}  // namespace toklo::py
