/*
 * Tells a failed step to the log and to the user, decides whether a downloaded archive may be
 * deleted, and counts downloads. check() sets `ours`, which delete_archive() requires, so an
 * archive that fails the test of where it lies stays on disk.
 */
#include "install/install_steps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <exception>

#include "core/errors.h"
#include "core/file_tree.h"
#include "core/folder_names.h"
#include "core/helpers.h"
#include "core/web_client.h"

namespace toklo {

namespace {

// Whether `path` names an entry directly inside the folder `dir` (both compared as real paths).
bool lies_directly_in(const QString& path, const QString& dir) {
    const QFileInfo entry(path);
    if (!is_single_path_component(entry.fileName()))
        return false;
    // Only the parent is resolved, so a link at `path` counts by where the link itself lies.
    // canonicalFilePath() is empty for a missing folder; the isEmpty() test keeps two missing
    // folders from comparing equal.
    const QString parent = QFileInfo(entry.absolutePath()).canonicalFilePath();
    const QString folder = QFileInfo(dir).canonicalFilePath();
    return !parent.isEmpty() && parent == folder;
}

}  // namespace

void tell_failed_step(const QPointer<QWidget>& parent, const FailedStep& failed) {
    const std::exception_ptr failure = std::current_exception();
    write_log_quietly(QStringLiteral("%1: %2").arg(failed.log, failure_text(failure)));
    show_message_quietly(parent, QStringLiteral("%1: %2%3").arg(failed.message, message_text(failure), failed.then));
}

void DownloadedArchive::check(const QString& dir, const QString& where, const QStringList& names,
                              const QString& refusal) {
    if (!QDir::isAbsolutePath(dir) || !lies_directly_in(zip_path, dir))
        fail(ErrorKind::Value,
             QStringLiteral("the archive %1 does not lie in %2").arg(QDir::toNativeSeparators(zip_path), where));
    // Set before the names are tested, so an archive refused for a bad name can still be deleted.
    ours = true;
    for (const QString& name : names)
        if (!is_safe_name_part(name))
            fail(ErrorKind::Value, refusal);
}

void DownloadedArchive::delete_archive() const {
    if (ours && !taken && entry_exists(zip_path) && !is_real_directory(zip_path))
        QFile::remove(zip_path);
}

QString archive_folder_name(const QString& zip_path) {
    // remove() takes out each occurrence: "a.zip.b.zip" becomes "a.b".
    return QFileInfo(zip_path).fileName().remove(QStringLiteral(".zip"));
}

void count_download(const QString& tool) {
    request_to_db({{QStringLiteral("a"), QStringLiteral("raise_downloads")}, {QStringLiteral("tool"), tool}});
}

}  // namespace toklo
