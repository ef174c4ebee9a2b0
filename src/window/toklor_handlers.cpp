// Handlers of the main window's own controls: the Close button and the pages it opens. Flows that
// this build does not offer yet are wired to their controls all the same and fail with
// NotImplementedError (the wiring logs it) until they are built.

#include "core/constants.h"
#include "core/platform.h"
#include "notices/changelog_window.h"
#include "window/browser.h"
#include "window/toklor.h"
#include "window/window_util.h"

namespace toklo {

void Toklor::close_toklor() {
    // A bad proxy field has been reported by now; the window stays open and nothing is saved.
    if (!validate_proxy_settings())
        return;
    update_change_settings();
    close();
    // The exclusion list was written when the box was toggled; only the restart is still due.
    if (tools_load_changed)
        helper().show_message_box(this, QStringLiteral("You need to restart Nuke before the tool loading changes apply."));
}

void Toklor::go_web() { open_web_page(home_page()); }

void Toklor::go_docs() { open_web_page(QStringLiteral("http://%1/tokloTut").arg(web_host())); }

void Toklor::show_changelog() { open_changelog_window(); }

void Toklor::exec_upload_postprocess(const QVariantList& /*data*/) {
    not_available(QStringLiteral("Finishing a tool update"));
}

}  // namespace toklo
