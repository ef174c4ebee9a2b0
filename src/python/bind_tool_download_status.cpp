/*
 * Gives Python the ToolDownloadStatus widget with its progress bar, its info label and the layout,
 * so that a script can read or adjust them.
 */
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "install/tool_download_status.h"
#include "python/binders.h"
#include "python/pyclass.h"

namespace toklo::py {

void bind_tool_download_status(pyb::module_& m) {
    // The constructor takes no arguments at all, unlike Loader's, which accepts and ignores them.
    PyClass(m, "ToolDownloadStatus", qt_widgets("QWidget"), &ToolDownloadStatus::staticMetaObject)
        .init([] { return build<ToolDownloadStatus>(); })
        .field("download_progress", &ToolDownloadStatus::download_progress)
        .field("info_download", &ToolDownloadStatus::info_download)
        .field("layout_main", &ToolDownloadStatus::layout_main)
        .done();
}

}  // namespace toklo::py
