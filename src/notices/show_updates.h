#pragma once
// The delayed update check that start-up schedules.

namespace toklo {

// Compares the installed tools and the manager's own folders with the web service's version list
// and announces newer versions in the update pop-up. Not available in this build: it fails with
// ErrorKind::NotImplemented.
void show_updates();

}  // namespace toklo
