#pragma once
// The settings the manager reads and writes through the support module, and how a switch is
// written in them: "True" or "False".

#include <QString>

#include "core/platform.h"

namespace toklo {

// The names of the settings.
namespace setting {
extern const QString CACHE;
extern const QString ONLINE;
extern const QString SEND_STATISTICS;
extern const QString SHOW_UPDATE_NOTIFICATION;
extern const QString HTTP_PROXY;
extern const QString HTTP_PROXY_PORT;
extern const QString HTTPS_PROXY;
extern const QString HTTPS_PROXY_PORT;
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
