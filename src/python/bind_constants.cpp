/*
 * Copies the core constants into attributes of the Python module, once, when the binder runs.
 */
#include "core/constants.h"
#include "python/binders.h"
#include "python/casters.h"

namespace toklo::py {

void bind_constants(pyb::module_& m) {
    m.attr("DELETE_SETTINGS_DIR") = DELETE_SETTINGS_DIR;
    // A fresh Python list, so a script that changes it leaves the C++ array as it was; ROUTES
    // below becomes an immutable tuple instead.
    pyb::list dimension;
    dimension.append(PREVIEW_IMAGE_DIMENSION[0]);
    dimension.append(PREVIEW_IMAGE_DIMENSION[1]);
    m.attr("PREVIEW_IMAGE_DIMENSION") = dimension;
    m.attr("ALWAYS_LOAD") = ALWAYS_LOAD;
    m.attr("LATEST_VERSION_INSTALLED") = LATEST_VERSION_INSTALLED;
    // Held in a local so that both reads use one list, which must have at least two entries.
    const QStringList routes = ROUTES();
    m.attr("ROUTES") = pyb::make_tuple(routes[0], routes[1]);
    m.attr("MORVEK_ROUTE") = MORVEK_ROUTE;
    m.attr("MORVEK_SHOW_WINDOWBAR") = MORVEK_SHOW_WINDOWBAR;
    m.attr("PY3") = PY3;
}

}  // namespace toklo::py
