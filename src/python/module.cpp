// The plug-in module. Loading binds the outside modules, sets the constants and the state, creates
// the functions and declares the classes, in that order; it starts nothing.

#include <pybind11/pybind11.h>

#include "python/binders.h"
#include "python/errors.h"
#include "python/outside.h"
#include "python/state.h"

namespace py = toklo::py;

PYBIND11_MODULE(TOKLO_MODULE_NAME, m) {
    py::bind_outside_modules();
    py::install_platform();
    py::bind_errors(m);

    py::bind_constants(m);
    py::bind_state(m);
    py::bind_functions(m);

    // Classes, in their order; each reads its base from the Qt layer.
    py::declare_pending(m, "Loader", py::qt_widgets("QWidget"));
    py::bind_toklor(m);
    py::declare_pending(m, "Notice", py::qt_widgets("QDialog"));
    py::declare_pending(m, "FeedbackWindow", py::qt_widgets("QDialog"));
    py::declare_pending(m, "DownloadToolChooser", py::qt_widgets("QDialog"));
    py::declare_pending(m, "ToolTable", py::qt_widgets("QTableWidget"));
    py::declare_pending(m, "PreviewImage", py::qt_widgets("QLabel"));
    py::declare_pending(m, "ToolInfoShort", py::qt_widgets("QWidget"));
    py::declare_pending(m, "ToolInformationDetail", py::qt_widgets("QWidget"));
    py::declare_pending(m, "ToolDownloadStatus", py::qt_widgets("QWidget"));
    py::declare_pending(m, "PictureLabel", py::qt_widgets("QLabel"));
    py::declare_pending(m, "UpdateNotification", py::qt_widgets("QWidget"));
    py::declare_pending(m, "ToolVersionChanges", py::qt_widgets("QDialog"));
    py::bind_frameless_window(m);
    py::declare_pending(m, "ChangelogWindow", m.attr("FramelessWindow"));
    py::bind_file_loader(m);
}
