// The detail page's side of an install: its download display, and the install flow itself
// (install/tool_install.h).

#include "catalogue/catalogue_panel.h"
#include "catalogue/tool_information_detail.h"
#include "core/errors.h"
#include "core/platform.h"
#include "install/tool_download_status.h"
#include "install/tool_install.h"

namespace toklo {

void ToolInformationDetail::execute_action_listener(const QVariantList& data) {
    const ActionMessage message = read_action_message(data);
    if (message.action == QLatin1String("toggle_download_info"))
        toggle_download_info(message.value);
}

void ToolInformationDetail::toggle_download_info(const QString& mode) {
    if (mode == QLatin1String("show_title"))
        tool_download_status->hide();
    else if (mode == QLatin1String("show_download"))
        tool_download_status->show();
    // The install downloads on this thread: the change must reach the screen before it blocks.
    helper().force_update_view();
}

void ToolInformationDetail::update_download_status(const QVariantList& data) {
    // A malformed pair changes nothing further and is not reported: the display simply keeps what
    // it shows.
    try {
        show_status_pair_now(tool_download_status, data);
    } catch (const std::exception&) {
    }
}

void ToolInformationDetail::process_install() { free_install(); }

void ToolInformationDetail::free_install(bool /*debug*/) {
    // The worker reports to the detail page that the main window holds, which is this page.
    auto* panel = dynamic_cast<CataloguePanel*>(toklo_panel.data());
    ToolInformationDetail* page = panel && panel->detail_page() ? panel->detail_page() : this;
    install_tool(page, toklo_panel, tooldata);
}

void ToolInformationDetail::exec_download_postprocess(const QVariantList& data) { finish_install(data, this); }

}  // namespace toklo
