#pragma once
// Removing folder trees without ever reaching outside them.

#include <QString>
#include <filesystem>

namespace toklo {

// The path as the file system library takes it (UTF-16 on Windows, the local 8-bit encoding
// elsewhere).
std::filesystem::path fs_path(const QString& path);

// Removes `path` with everything below it and goes on past whatever cannot be removed. A symbolic
// link (or junction) is removed itself and never followed, and no permission is changed, so
// nothing outside `path` is touched. An empty path removes nothing.
void remove_tree(const QString& path);

}  // namespace toklo
