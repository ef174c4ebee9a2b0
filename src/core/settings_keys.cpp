#include "core/settings_keys.h"

namespace toklo {

namespace setting {
const QString cache = QStringLiteral("cache");
const QString online = QStringLiteral("online");
const QString send_statistics = QStringLiteral("send_statistics");
const QString show_update_notification = QStringLiteral("show_update_notification");
const QString http_proxy = QStringLiteral("http_proxy");
const QString http_proxy_port = QStringLiteral("http_proxy_port");
const QString https_proxy = QStringLiteral("https_proxy");
const QString https_proxy_port = QStringLiteral("https_proxy_port");
}  // namespace setting

const QString TRUE_TEXT = QStringLiteral("True");
const QString FALSE_TEXT = QStringLiteral("False");

QString flag_text(bool value) { return value ? TRUE_TEXT : FALSE_TEXT; }

bool is_true(const SettingsMap& settings, const QString& key) { return settings.value(key) == TRUE_TEXT; }

}  // namespace toklo
