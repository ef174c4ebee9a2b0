/*
 * Works on each entry itself, never on what a link leads to, because every look at the disk goes
 * through symlink_status. QString paths are first turned into the system's own form, and qt_path
 * turns a result back. How a failure shows differs by operation: removal ignores it and goes on,
 * the queries fold it into their answer, and only the rename throws, through rename_failed.
 */
#include "core/file_tree.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "core/errors.h"

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(Q_OS_LINUX) || defined(Q_OS_MACOS)
#include <fcntl.h>
#include <stdio.h>
#endif

namespace toklo {

namespace fs = std::filesystem;

namespace {

// Works depth first: a folder's entries go before the folder itself. A link has the type symlink,
// not directory, so the recursion never enters its target.
void remove_entry(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error)
        return;
    if (status.type() == fs::file_type::directory) {
        // Listed first, removed after, so that the listing does not change under the walk.
        std::vector<fs::path> entries;
        // An error ends the listing early, yet the entries gathered so far are still removed.
        for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error))
            entries.push_back(it->path());
        for (const fs::path& entry : entries)
            remove_entry(entry);
    }
    // The result is ignored on purpose: a folder that still holds something cannot be removed and
    // simply stays, with its parents.
    fs::remove(path, error);  // a file, a link (not what it points to) or a directory now empty
}

[[noreturn]] void rename_failed(const QString& from, const QString& to, const QString& reason) {
    fail(ErrorKind::OS, QStringLiteral("cannot rename %1 to %2: %3")
                            .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to), reason));
}

QString system_reason(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// The inverse of fs_path. Both must use the same encoding on a platform, or a path that was found
// would not match the one passed in.
QString qt_path(const fs::path& path) {
#ifdef Q_OS_WIN
    return QString::fromStdWString(path.wstring());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
#endif
}

}  // namespace

fs::path fs_path(const QString& path) {
#ifdef Q_OS_WIN
    return fs::path(path.toStdWString());
#else
    return fs::path(QFile::encodeName(path).toStdString());
#endif
}

// An entry whose status cannot be read gives false, just like a missing one.
bool entry_exists(const QString& path) {
    std::error_code error;
    return fs::symlink_status(fs_path(path), error).type() != fs::file_type::not_found && !error;
}

bool is_real_directory(const QString& path) {
    std::error_code error;
    return fs::symlink_status(fs_path(path), error).type() == fs::file_type::directory && !error;
}

void remove_tree(const QString& path) {
    if (!path.isEmpty())
        remove_entry(fs_path(path));
}

void rename_no_replace(const QString& from, const QString& to) {
#if defined(Q_OS_WIN)
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the target exists.
    if (!MoveFileExW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(from).utf16()),
                     reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(to).utf16()), 0))
        rename_failed(from, to, QString::fromStdString(std::system_category().message(int(GetLastError()))));
#else
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
#if defined(Q_OS_LINUX)
    // The kernel checks and renames in a single operation, so nothing can appear at the target in
    // between.
    if (renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return;
    const int code = errno;
    // These two codes mean that the exclusive rename is not available here, so control falls
    // through to the plain one. Any other code, such as EEXIST for a taken target, is a real
    // failure and throws.
    if (code != EINVAL && code != ENOSYS)
        rename_failed(from, to, system_reason(code));
    // A file system without the exclusive rename: look first, then rename.
#elif defined(Q_OS_MACOS)
    if (renamex_np(source.constData(), target.constData(), RENAME_EXCL) == 0)
        return;
    const int code = errno;
    if (code != ENOTSUP)
        rename_failed(from, to, system_reason(code));
#endif
    // A plain rename would silently replace a file at the target, hence this check; EEXIST gives
    // the same reason as the exclusive rename does.
    if (entry_exists(to))
        rename_failed(from, to, system_reason(EEXIST));
    if (::rename(source.constData(), target.constData()) != 0)
        rename_failed(from, to, system_reason(errno));
#endif
}

QString first_link_in(const QString& root) {
    const fs::path start = fs_path(root);
    std::error_code error;
    if (fs::symlink_status(start, error).type() == fs::file_type::symlink || error)
        return root;
    // The walk never follows a link: a link is reported where it is found.
    fs::recursive_directory_iterator it(start, fs::directory_options::none, error), end;
    // A folder that cannot be opened sets error and ends the loop, so the return below gives root
    // rather than the empty "no link" answer. A root that is missing or a plain file ends the same
    // way.
    for (; !error && it != end; it.increment(error)) {
        const fs::file_status status = it->symlink_status(error);
        if (error || status.type() == fs::file_type::symlink)
            return qt_path(it->path());
    }
    return error ? root : QString();
}

}  // namespace toklo
