#include "core/file_tree.h"

#include <QFile>

#include <system_error>
#include <vector>

namespace toklo {

namespace fs = std::filesystem;

namespace {

void remove_entry(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error)
        return;
    if (status.type() == fs::file_type::directory) {
        // Listed first, removed after, so that the listing does not change under the walk.
        std::vector<fs::path> entries;
        for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error))
            entries.push_back(it->path());
        for (const fs::path& entry : entries)
            remove_entry(entry);
    }
    fs::remove(path, error);  // a file, a link (not what it points to) or a directory now empty
}

}  // namespace

fs::path fs_path(const QString& path) {
#ifdef Q_OS_WIN
    return fs::path(path.toStdWString());
#else
    return fs::path(QFile::encodeName(path).toStdString());
#endif
}

void remove_tree(const QString& path) {
    if (!path.isEmpty())
        remove_entry(fs_path(path));
}

}  // namespace toklo
