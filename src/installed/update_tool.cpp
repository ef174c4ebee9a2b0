// The update of an installed tool or of the manager, started from the "Installed tools" tab.

#include "core/errors.h"
#include "installed/installed_tab.h"

namespace toklo {

void InstalledTab::update_tool(const QString& version_data) {
    fail(ErrorKind::NotImplemented,
         QStringLiteral("The tool update (%1) is not available in this build").arg(version_data));
}

}  // namespace toklo
