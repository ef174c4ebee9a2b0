#pragma once
// File operations inside the tools directory, the maker's root and the preview cache: none of them
// follows a symbolic link or changes a permission, and a rename never replaces what is there.

#include <QString>
#include <filesystem>

namespace toklo {

// The path as the file system calls take it.
std::filesystem::path fs_path(const QString& path);

// Whether anything is at `path`: a file, a folder, a link (also one that points nowhere).
bool entry_exists(const QString& path);

// Whether `path` is a folder itself, not a link to one.
bool is_real_directory(const QString& path);

// Removes `path` with everything below it and goes on past whatever cannot be removed. A symbolic
// link (or junction) is removed itself and never followed, and no permission is changed, so
// nothing outside `path` is touched. An empty path removes nothing.
void remove_tree(const QString& path);

// Renames `from` to `to` in one step; fails (ErrorKind::OS, with the system's reason) when
// anything is at `to` already, which is never replaced. A link is renamed itself.
void rename_no_replace(const QString& from, const QString& to);

// The first path below `root` (`root` itself included) that is a symbolic link, or empty when
// there is none. A folder that cannot be read counts as a link: what it holds is unknown.
QString first_link_in(const QString& root);

}  // namespace toklo
