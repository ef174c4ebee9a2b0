#pragma once
// The checks and file steps behind the Settings tab's handlers (the handlers themselves are
// methods of SettingsTab, in settings_actions.cpp).

#include <QString>

namespace toklo {

// A proxy address as the Close button accepts it: empty, or four groups of one to three digits
// joined by "." (the whole text; nothing is trimmed and no range is checked).
bool valid_proxy_address(const QString& text);

// A proxy port as the Close button accepts it: empty, or digits alone (the whole text).
bool valid_proxy_port(const QString& text);

// A stored proxy address ("[scheme://][user[:password]@]host[:port]") with its password replaced
// by "****", whatever characters the password holds, so that it can be shown or logged.
QString mask_proxy_credentials(const QString& text);

// The log view's text: the end of the log (the last LOG_VIEW_BYTES), with a first line saying that
// earlier records are left out when they are. A log that cannot be read gives a text saying why
// (and a log record, where the log can be written).
QString log_view_text();

// Removes the preview cache folder with everything in it and creates it again, empty. A path that
// is not a folder (empty, missing, a file, a link) fails before anything is touched (ErrorKind::OS),
// and so does a folder that is, or holds, the home folder, the tools directory, the maker's root
// folder or the maker's home folder (ErrorKind::Value). The removal follows no link and changes
// no permission; a folder that cannot be removed whole, or made again, fails (ErrorKind::OS).
void empty_cache_folder(const QString& path);

}  // namespace toklo
