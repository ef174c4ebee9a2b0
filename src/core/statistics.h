#pragma once
// Usage statistics: one request that names the tool, the machine, the operating system and Nuke's
// version; switched off by the setting send_statistics (from the next start) or by
// MORVEK_SEND_STATISTICS="False".

#include <QString>

namespace toklo {

// The operating system's name: "Linux", "Darwin" or "Windows".
QString os_name();

// Start-up step: a setting send_statistics of exactly "False" sets MORVEK_SEND_STATISTICS to
// "False" for the rest of the process; anything else leaves the environment as it is. A settings
// map without send_statistics fails (ErrorKind::Key).
void set_send_statistic_state();

// Sends the statistics for `tool` unless MORVEK_SEND_STATISTICS holds exactly "False" (then
// nothing is looked up). Every failure reaches the caller.
void send_statistics(const QString& tool);

}  // namespace toklo
