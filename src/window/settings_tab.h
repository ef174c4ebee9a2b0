#pragma once
// The "Settings" group of the main window: its widgets, their initial states and its column.

#include <QString>

namespace toklo {

class Toklor;

// Builds `group_settings` with its seven rows from the window's settings map, the support module
// and the environment. Part of the window's build_ui.
void build_settings_group(Toklor& window);

// Whether MORVEK_NO_WEB holds one of the texts that switch the "online" box off ("1", "True",
// "true", compared exactly).
bool online_switched_off_by_environment();

// The log file's whole content as plain text: UTF-8 with bad bytes replaced, line ends as "\n".
// A file that cannot be opened or read fails (ErrorKind::OS).
QString read_log_text(const QString& path);

}  // namespace toklo
