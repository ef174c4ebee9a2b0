#pragma once
// What the manager does when Nuke starts: bring a waiting loader script into place, apply the
// start-up switches, add the installed tools to Nuke's plug-in path, set up the log and the proxy
// environment, and schedule the update check.

#include <QString>

namespace toklo {

// The maker's loader script, as a file of Nuke's interpreter.
extern const QString LOADER_SCRIPT_FILE;  // "load_version.py"
// Delay between start-up and the update check.
constexpr int UPDATE_CHECK_DELAY_MS = 2000;

// The start-up entry, called once when Nuke starts. In this order: patch_load_version_module,
// set_send_statistic_state, set_api_lookup, load_tools, the tools to load asked once more, the log
// set-up with the machine identifier (":" between pairs), the proxy environment, and, unless
// MORVEK_NO_WEB holds a non-empty value, a single-shot timer that runs show_updates 2000 ms later
// on this thread. The first failing step ends init and its failure reaches the caller; only the
// arming of the timer is guarded.
void init();

// Replaces the maker's loader script (three folder levels above the product root) by the copy
// waiting in the product root's folder "int", then removes that folder. Does nothing while the
// product root holds a file ".dev", while "int" is not a folder, or while no loader script is
// installed. The waiting copy is checked first and written under a temporary name beside the
// installed script, then renamed over it: a failure leaves the installed script as it was, is
// written to the log and reaches the caller (ErrorKind::OS), and "int" stays for a later start.
void patch_load_version_module();

// Hands Nuke's plug-in path every tool folder to load, in the support module's order: the tools
// directory joined with the folder name, absolute, folded lexically ("." and ".." parts, repeated
// separators), with "/" as the only separator. Folders are not tested for existence. A failure
// ends the loop; folders already added stay added.
void load_tools();

// The path load_tools hands Nuke for one folder name.
QString tool_root(const QString& tools_dir, const QString& name);

}  // namespace toklo
