/*
 * Defines the setting keys and the two texts a switch is stored as. flag_text writes a switch and
 * is_true reads it back through the same constant, so the two agree on the spelling.
 */
#include "core/settings_keys.h"

namespace toklo {

namespace setting {
const QString CACHE = QStringLiteral("cache");
const QString ONLINE = QStringLiteral("online");
const QString SEND_STATISTICS = QStringLiteral("send_statistics");
const QString SHOW_UPDATE_NOTIFICATION = QStringLiteral("show_update_notification");
const QString HTTP_PROXY = QStringLiteral("http_proxy");
const QString HTTP_PROXY_PORT = QStringLiteral("http_proxy_port");
const QString HTTPS_PROXY = QStringLiteral("https_proxy");
const QString HTTPS_PROXY_PORT = QStringLiteral("https_proxy_port");
}  // namespace setting

const QString TRUE_TEXT = QStringLiteral("True");
const QString FALSE_TEXT = QStringLiteral("False");

QString flag_text(bool value) { return value ? TRUE_TEXT : FALSE_TEXT; }

// The comparison is exact and case-sensitive, so "true" or "1" counts as off.
bool is_true(const SettingsMap& settings, const QString& key) { return settings.value(key) == TRUE_TEXT; }

}  // namespace toklo
