#pragma once
// The settings the manager reads and writes through the support module, and how a switch is
// written in them: "True" or "False".

#include <QString>

#include "core/platform.h"

namespace toklo {

// The names of the settings.
namespace setting {
extern const QString cache;
extern const QString online;
extern const QString send_statistics;
extern const QString show_update_notification;
extern const QString http_proxy;
extern const QString http_proxy_port;
extern const QString https_proxy;
extern const QString https_proxy_port;
}  // namespace setting

// A switch that is on, and one that is off, as the settings (and the environment switch
// MORVEK_SEND_STATISTICS) write them.
extern const QString TRUE_TEXT;
extern const QString FALSE_TEXT;

// "True" or "False".
QString flag_text(bool value);

// Whether the setting `key` holds exactly "True"; a missing key does not.
bool is_true(const SettingsMap& settings, const QString& key);

}  // namespace toklo
