// The main window's wiring: its own controls and signals, then each tab's controls.

#include <QPushButton>

#include "core/guard.h"
#include "window/toklor.h"

namespace toklo {

void Toklor::create_signals() {
    connect(push_close, &QPushButton::clicked, this,
            guarded_slot("Toklor.close_toklor", [this](auto&&...) { close_toklor(); }));
    // The window's own signals, the update worker's reports; a worker thread's emissions reach
    // these on the window's thread.
    connect(this, &Toklor::sig_action_listener, this,
            guarded_slot("Toklor.execute_action_listener",
                         [this](const QVariantList& data) { installed_tab.execute_action_listener(data); }));
    connect(this, &Toklor::sig_update_download_status, this,
            guarded_slot("Toklor.update_download_status",
                         [this](const QVariantList& data) { installed_tab.update_download_status(data); }));
    connect(this, &Toklor::sig_exec_post_update, this,
            guarded_slot("Toklor.exec_upload_postprocess",
                         [this](const QVariantList& data) { installed_tab.finish_update(data); }));
    catalogue_tab.create_signals();
    settings_tab.create_signals();
}

}  // namespace toklo
