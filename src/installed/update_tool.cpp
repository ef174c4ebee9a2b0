// The update of an installed tool or of the manager, started from the "Installed tools" tab
// (install/tool_update.h).

#include "core/errors.h"
#include "install/file_loader.h"
#include "install/tool_update.h"
#include "installed/installed_tab.h"

namespace toklo {

void InstalledTab::update_tool(const QString& version_data) {
    if (!update_loader)
        fail(ErrorKind::Runtime, QStringLiteral("the main window has no update worker"));
    start_update(window_, *update_loader, version_data);
}

void InstalledTab::finish_update(const QVariantList& data) { toklo::finish_update(data, window_); }

}  // namespace toklo
