// The display of a running update download under the installed tools: the action listener,
// toggle and status slot of the main window's update signals.

#include "core/errors.h"
#include "install/tool_download_status.h"
#include "installed/installed_tab.h"

namespace toklo {

void InstalledTab::execute_action_listener(const QVariantList& data) {
    const ActionMessage message = read_action_message(data);
    if (message.action == QLatin1String("toggle_update_progress"))
        toggle_file_update_progress(message.value);
}

void InstalledTab::toggle_file_update_progress(const QString& mode) {
    if (!file_update_progress)
        fail(ErrorKind::Runtime, QStringLiteral("the update progress display is not built"));
    if (mode == QLatin1String("progress_show"))
        file_update_progress->show();
    else if (mode == QLatin1String("progress_hide"))
        file_update_progress->hide();
}

void InstalledTab::update_download_status(const QVariantList& data) { show_status_pair(file_update_progress, data); }

}  // namespace toklo
