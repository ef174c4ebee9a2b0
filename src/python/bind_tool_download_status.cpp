#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "install/tool_download_status.h"
#include "python/binders.h"
#include "python/pyclass.h"

namespace toklo::py {

void bind_tool_download_status(pyb::module_& m) {
    PyClass(m, "ToolDownloadStatus", qt_widgets("QWidget"), &ToolDownloadStatus::staticMetaObject)
        .init([] { return build<ToolDownloadStatus>(); })
        .member("download_progress", [](ToolDownloadStatus& s) { return s.download_progress; })
        .member("info_download", [](ToolDownloadStatus& s) { return s.info_download; })
        .member("layout_main", [](ToolDownloadStatus& s) { return s.layout_main; })
        .done();
}

}  // namespace toklo::py
