/*
 * Takes a downloaded zip archive to a tool folder in its final place. A StagedFolder first moves
 * the archive into a private folder, unpack() then checks its listing, unpacks it and inspects the
 * result on disk, and one of the place functions renames the folder into the target directory. The
 * calls must come in that order, because placing uses the folder name that unpack() stores.
 * Failures are thrown, and the private folder is removed with the object; remove_stale_leftovers()
 * clears what an interrupted run could not.
 */
#include "install/tool_archive.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>

#include <zip.h>

#include "core/errors.h"
#include "core/folder_names.h"
#include "core/platform.h"
#include "core/file_tree.h"
#include "core/web_limits.h"

namespace toklo {

namespace {

// The file-type bits of a Unix mode, as zip archives made on Unix carry them.
constexpr zip_uint32_t TYPE_BITS = 0170000;
constexpr zip_uint32_t LINK_TYPE = 0120000;
constexpr zip_uint32_t REGULAR_TYPE = 0100000;
constexpr zip_uint32_t FOLDER_TYPE = 0040000;

[[noreturn]] void refuse(const QString& entry, const QString& why) {
    fail(ErrorKind::Value, QStringLiteral("the archive entry '%1' %2").arg(entry, why));
}

// With `folder` "Tool", the name "Tool/icons/a.png" passes, "Tool//a.png" fails on its empty
// segment and "Other/a.png" fails the last test. A plain entry "Tool" passes here even if it is a
// file; unpack() later requires a real directory.
void check_entry_name(const QString& name, const QString& folder) {
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (name.isEmpty())
        fail(ErrorKind::Value, QStringLiteral("the archive holds an entry without a name"));
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            refuse(name, QStringLiteral("holds a control character"));
    if (name.contains(QLatin1Char('\\')))
        refuse(name, QStringLiteral("holds a backslash"));
    if (name.startsWith(QLatin1Char('/')))
        refuse(name, QStringLiteral("is an absolute name"));
    if (drive.match(name).hasMatch())
        refuse(name, QStringLiteral("starts with a drive letter"));
    // "Tool/" splits into "Tool" and an empty text. Only that last empty part is dropped, so an
    // empty segment elsewhere is still refused below.
    QStringList parts = name.split(QLatin1Char('/'));
    if (parts.size() > 1 && parts.last().isEmpty())
        parts.removeLast();  // a folder's entry ends with "/"
    for (const QString& part : parts)
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            refuse(name, QStringLiteral("holds an empty, \".\" or \"..\" segment"));
    if (parts.first() != folder)
        refuse(name, QStringLiteral("lies outside the folder %1").arg(folder));
}

QString zip_error_text(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // Copied before zip_error_fini(), because the text that zip_error_strerror() returns belongs
    // to `error`.
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

}  // namespace

void check_tool_archive(const QString& zip_path, const QString& folder) {
    int code = 0;
    zip_t* opened = zip_open(QFile::encodeName(zip_path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!opened)
        fail(ErrorKind::Value, QStringLiteral("%1 is not a readable zip archive: %2")
                                   .arg(QDir::toNativeSeparators(zip_path), zip_error_text(code)));
    // zip_discard() closes the archive without writing to it, also when a check below throws.
    const std::unique_ptr<zip_t, void (*)(zip_t*)> archive(opened, zip_discard);

    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count <= 0)
        fail(ErrorKind::Value, QStringLiteral("the archive holds nothing"));
    if (count > ARCHIVE_ENTRIES)
        fail(ErrorKind::Value, QStringLiteral("the archive holds %1 entries, more than the limit of %2")
                                   .arg(count)
                                   .arg(ARCHIVE_ENTRIES));
    zip_uint64_t unpacked = 0;  // the declared sizes, added up
    for (zip_int64_t index = 0; index < count; ++index) {
        const zip_uint64_t i = static_cast<zip_uint64_t>(index);
        // ZIP_FL_ENC_GUESS converts a name stored in another encoding to UTF-8, which fromUtf8()
        // below expects.
        const char* raw = zip_get_name(archive.get(), i, ZIP_FL_ENC_GUESS);
        if (!raw)
            fail(ErrorKind::Value, QStringLiteral("the archive's entry %1 cannot be read").arg(index));
        const QString name = QString::fromUtf8(raw);
        check_entry_name(name, folder);

        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive.get(), i, 0, &system, &attributes) != 0)
            refuse(name, QStringLiteral("has attributes that cannot be read"));
        // The upper half of the attributes is read as a Unix mode only when the entry says it was
        // made on Unix. Links that other entries might bring are looked for on disk in unpack().
        if (system == ZIP_OPSYS_UNIX) {
            // For example, attributes 0x81A40000 shifted by 16 give 0x81A4, octal 0100644; masked
            // with TYPE_BITS that leaves 0100000, a regular file.
            const zip_uint32_t type = (attributes >> 16) & TYPE_BITS;
            if (type == LINK_TYPE)
                refuse(name, QStringLiteral("is a link"));
            // A type of 0 means that the archive recorded no file type, and it is accepted.
            if (type != 0 && type != REGULAR_TYPE && type != FOLDER_TYPE)
                refuse(name, QStringLiteral("is neither a file nor a folder"));
        }
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), i, 0, &stat) != 0)
            refuse(name, QStringLiteral("cannot be read"));
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
            refuse(name, QStringLiteral("is encrypted"));
        if (!(stat.valid & ZIP_STAT_SIZE))
            refuse(name, QStringLiteral("has no stated size"));
        // Compares with the room left instead of adding first, since a huge stated size could wrap
        // the sum round to a small one. `unpacked` never exceeds the limit, so the subtraction
        // cannot wrap. With a limit of 100 and 70 used, a size of 30 passes and 31 is refused.
        if (stat.size > zip_uint64_t(ARCHIVE_UNPACKED_BYTES) - unpacked)
            fail(ErrorKind::Value, QStringLiteral("the archive would unpack to more than the %1 limit")
                                       .arg(size_text(ARCHIVE_UNPACKED_BYTES)));
        unpacked += stat.size;
    }
}

const QString DOWNLOAD_PREFIX = QStringLiteral(".toklo-download-");
const QString STAGING_PREFIX = QStringLiteral(".toklo-unpack-");

void remove_stale_leftovers(const QString& dir) noexcept {
    try {
        const QDateTime day_ago = QDateTime::currentDateTimeUtc().addDays(-1);
        // Hidden is needed because names that begin with "." are hidden on Unix, and System
        // because Qt lists broken links only with it.
        const QStringList names = QDir(dir).entryList(
            {DOWNLOAD_PREFIX + QLatin1Char('*'), STAGING_PREFIX + QLatin1Char('*')},
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        for (const QString& name : names) {
            const QString path = QDir(dir).filePath(name);
            const QFileInfo entry(path);
            // A link goes whatever its age, because lastModified() would give the date of its
            // target, not its own.
            if (entry.isSymLink() || entry.lastModified().toUTC() < day_ago)
                remove_tree(path);  // never follows a link
        }
    } catch (...) {
        // Left for the next install or update to remove.
    }
}

QString set_aside_under_free_name(const QString& dir, const QString& name) {
    QString target = name;
    for (int attempt = 1;; ++attempt) {
        // The suffix is added to the previous target, so "Tool" is tried as "Tool--", then
        // "Tool----", up to sixteen dashes at the eighth attempt.
        target += SET_ASIDE_SUFFIX;
        try {
            rename_no_replace(QDir(dir).filePath(name), QDir(dir).filePath(target));
            return target;
        } catch (const Error&) {
            // A rename fails alike when the name is taken and when nothing can be renamed here at
            // all (no permission): eight attempts bound the search, and the last cause is reported.
            if (attempt == 8)
                throw;
        }
    }
}

StagedFolder::StagedFolder(const QString& zip_path, const QString& target_dir) : target_dir_(target_dir) {
    // Made inside `target_dir`, so that the later move into place is a rename within one directory
    // tree. Qt replaces the XXXXXX with characters that make the name unique.
    QTemporaryDir staging(QDir(target_dir).filePath(STAGING_PREFIX + QStringLiteral("XXXXXX")));
    if (!staging.isValid())
        fail(ErrorKind::OS, QStringLiteral("cannot make a folder in %1: %2")
                                .arg(QDir::toNativeSeparators(target_dir), staging.errorString()));
    staging.setAutoRemove(false);  // removed by this object, which never follows a link
    staging_ = staging.path();
    archive_ = QDir(staging_).filePath(QStringLiteral("archive.zip"));
    unpacked_ = QDir(staging_).filePath(QStringLiteral("unpacked"));
    try {
        rename_no_replace(zip_path, archive_);
    } catch (...) {
        // A constructor that throws gets no destructor call, so the new folder has to be removed
        // here.
        remove_tree(staging_);
        throw;
    }
}

void StagedFolder::unpack(const QString& folder) {
    folder_ = folder;
    // Checks the archive at its private path, the same file that unzip() reads next, and before
    // anything is written.
    check_tool_archive(archive_, folder);
    if (!QDir().mkdir(unpacked_))
        fail(ErrorKind::OS, QStringLiteral("cannot make a folder in %1").arg(QDir::toNativeSeparators(staging_)));
    helper().unzip(archive_, unpacked_);
    const QStringList out = QDir(unpacked_).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    const QString unpacked = QDir(unpacked_).filePath(folder);
    // The comparison is exact: an additional top-level entry, hidden ones included, fails it as
    // much as a missing folder does.
    if (out != QStringList{folder} || !is_real_directory(unpacked))
        fail(ErrorKind::Value, QStringLiteral("the archive did not unpack to the one folder %1").arg(folder));
    const QString link = first_link_in(unpacked);
    if (!link.isEmpty())
        fail(ErrorKind::Value, QStringLiteral("the unpacked archive holds a link: %1")
                                   .arg(QDir::toNativeSeparators(QDir(unpacked_).relativeFilePath(link))));
}

// Runs after a successful place() too; by then the tool folder has been moved out, and the archive
// is what remains to remove.
StagedFolder::~StagedFolder() { remove_tree(staging_); }

// Needs a completed unpack(), which sets folder_ and makes the folder that is moved.
QString StagedFolder::place() {
    const QString destination = QDir(target_dir_).filePath(folder_);
    rename_no_replace(QDir(unpacked_).filePath(folder_), destination);
    return destination;
}

QString StagedFolder::place_setting_aside() {
    // Nothing needs to be set aside here, and the empty result tells the caller so.
    if (!entry_exists(QDir(target_dir_).filePath(folder_))) {
        place();
        return QString();
    }
    const QString set_aside = set_aside_under_free_name(target_dir_, folder_);
    try {
        place();
    } catch (...) {
        // Gives the earlier entry its name back before the failure is passed on, so that a failed
        // move does not leave the tool missing.
        rename_no_replace(QDir(target_dir_).filePath(set_aside), QDir(target_dir_).filePath(folder_));
        throw;
    }
    // The earlier entry is still on disk under this name; what becomes of it is left to the
    // caller.
    return set_aside;
}

}  // namespace toklo
