#pragma once
// Uninstalling an installed tool folder.

#include <QString>

namespace toklo {

class WindowFrame;

// What one uninstall acts on, worked out from the clicked button before the user confirms.
struct UninstallTarget {
    QString folder;  // the installed folder's name in the tools directory
    QString tool;    // its tool name (the text before the first "_v")
    QString path;    // the tools directory joined with the folder name
};

// The confirmed uninstall: removes the tool folder (setting aside with "--" what resists), the
// tool's settings folder too when `delete_settings_dir` is true, logs the steps between the tags
// "<uninstall tool='...'>" and "</uninstall tool='...'>" (a log that cannot be written stops
// none of it), reports the result over `window` and rebuilds the main window on its "Installed
// tools" tab. `window` is closed at the end: the caller must not use it afterwards.
void run_uninstall(WindowFrame& window, const UninstallTarget& target, bool delete_settings_dir);

}  // namespace toklo
