// Handlers of the Settings tab whose flows this build does not offer yet. Each is wired to its
// control and fails with NotImplementedError (the wiring logs it) until its flow is built.

#include "window/toklor.h"
#include "window/window_util.h"

namespace toklo {

void Toklor::update_change_settings() { not_available(QStringLiteral("Saving the settings")); }
bool Toklor::validate_proxy_settings() { not_available(QStringLiteral("Checking the proxy settings")); }
void Toklor::flush_cache() { not_available(QStringLiteral("Flushing the preview cache")); }
void Toklor::toggle_show_log() { not_available(QStringLiteral("Showing the log")); }
void Toklor::test_proxy_connection() { not_available(QStringLiteral("Testing the proxy")); }
void Toklor::update_online_status() { not_available(QStringLiteral("Switching the online mode")); }

}  // namespace toklo
