#pragma once
// The plug-in module's own file.

namespace toklo::py {

// Tells the core the path of the file the module was loaded from, as the host gave it to the
// system's loader (symbolic links are not resolved).
void find_module_file();

}  // namespace toklo::py
