#pragma once
// The delayed update check that start-up schedules, and the one update pop-up it opens.

#include <QString>
#include <QStringList>

namespace toklo {

class UpdateNotification;

// The update check. When the setting show_update_notification is exactly "True", it fetches the
// version list and compares the newest version of every listed tool (by the natural-order
// version key, names compared whole) with the installed tool folders of the tools directory and
// with the manager's own newest folder in the maker's root directory; the names of the listed
// tools that are newer than an installed folder go, in the list's order, to show_notification.
// - Tool folders: entries of the tools directory that are directories, hold "_v" and do not end
//   in "--" (set aside).
// - The manager's folder: the greatest, by version key, of the maker's root entries that are
//   directories, start with "toklo_v" and do not end in "--"; without one the manager is left out.
// A settings map without show_update_notification, a failed request, an answer without
// versions_all_tools, a non-empty version list entry without "@", a directory that cannot be
// listed and a pop-up that cannot be built fail the check; nothing is shown then.
void show_updates();

// Closes and forgets the pop-up held as `notification` (ignoring every error), builds a new
// UpdateNotification for tools_list, holds it as `notification`, shows and raises it, and returns
// it. A failure to build it reaches the caller; nothing is held then.
UpdateNotification* show_notification(const QStringList& tools_list);

}  // namespace toklo
