#include "install/tool_archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>

#include <zip.h>

#include "core/errors.h"
#include "core/platform.h"
#include "core/file_tree.h"

namespace toklo {

namespace {

// The file-type bits of a Unix mode, as zip archives made on Unix carry them.
constexpr zip_uint32_t kTypeMask = 0170000;
constexpr zip_uint32_t kLink = 0120000;
constexpr zip_uint32_t kRegular = 0100000;
constexpr zip_uint32_t kFolder = 0040000;

[[noreturn]] void refuse(const QString& entry, const QString& why) {
    fail(ErrorKind::Value, QStringLiteral("the archive entry '%1' %2").arg(entry, why));
}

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
    const std::unique_ptr<zip_t, void (*)(zip_t*)> archive(opened, zip_discard);

    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count <= 0)
        fail(ErrorKind::Value, QStringLiteral("the archive holds nothing"));
    for (zip_int64_t index = 0; index < count; ++index) {
        const zip_uint64_t i = static_cast<zip_uint64_t>(index);
        const char* raw = zip_get_name(archive.get(), i, ZIP_FL_ENC_GUESS);
        if (!raw)
            fail(ErrorKind::Value, QStringLiteral("the archive's entry %1 cannot be read").arg(index));
        const QString name = QString::fromUtf8(raw);
        check_entry_name(name, folder);

        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive.get(), i, 0, &system, &attributes) != 0)
            refuse(name, QStringLiteral("has attributes that cannot be read"));
        if (system == ZIP_OPSYS_UNIX) {
            const zip_uint32_t type = (attributes >> 16) & kTypeMask;
            if (type == kLink)
                refuse(name, QStringLiteral("is a link"));
            if (type != 0 && type != kRegular && type != kFolder)
                refuse(name, QStringLiteral("is neither a file nor a folder"));
        }
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), i, 0, &stat) != 0)
            refuse(name, QStringLiteral("cannot be read"));
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
            refuse(name, QStringLiteral("is encrypted"));
    }
}

StagedFolder::StagedFolder(const QString& zip_path, const QString& target_dir, const QString& folder)
    : target_dir_(target_dir), folder_(folder) {
    check_tool_archive(zip_path, folder);

    QTemporaryDir staging(QDir(target_dir).filePath(QStringLiteral(".toklo-unpack-XXXXXX")));
    if (!staging.isValid())
        fail(ErrorKind::OS, QStringLiteral("cannot make a folder in %1: %2")
                                .arg(QDir::toNativeSeparators(target_dir), staging.errorString()));
    staging.setAutoRemove(false);  // removed by this object, which never follows a link
    staging_ = staging.path();

    try {
        helper().unzip(zip_path, staging_);
        const QStringList out = QDir(staging_).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        const QString unpacked = QDir(staging_).filePath(folder);
        if (out != QStringList{folder} || !is_real_directory(unpacked))
            fail(ErrorKind::Value, QStringLiteral("the archive did not unpack to the one folder %1").arg(folder));
        const QString link = first_link_in(unpacked);
        if (!link.isEmpty())
            fail(ErrorKind::Value, QStringLiteral("the unpacked archive holds a link: %1")
                                       .arg(QDir::toNativeSeparators(QDir(staging_).relativeFilePath(link))));
    } catch (...) {
        remove_tree(staging_);
        throw;
    }
}

StagedFolder::~StagedFolder() { remove_tree(staging_); }

QString StagedFolder::place() {
    const QString destination = QDir(target_dir_).filePath(folder_);
    rename_no_replace(QDir(staging_).filePath(folder_), destination);
    return destination;
}

QString StagedFolder::private_name() const { return QFileInfo(staging_).fileName(); }

}  // namespace toklo
