#include "catalogue/preview_cache.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <exception>
#include <optional>

#include "catalogue/picture_store.h"
#include "catalogue/preview_fetch.h"
#include "catalogue/preview_fill.h"
#include "core/errors.h"
#include "core/helpers.h"
#include "core/platform.h"
#include "core/state.h"

namespace toklo {

namespace {

// The picture file of the disk cache, fetched once when it is missing. The picture goes to a
// temporary name in the cache directory that is renamed into place only when it is complete, so
// a broken transfer never leaves a picture file behind. Nothing when the picture cannot be had.
std::optional<QString> cached_picture(const QString& name, PreviewFill* fill) {
    const QString cache_dir = helper().get_cache_dir();
    const QString file = preview_cache_file(cache_dir, name);
    if (QFileInfo(file).isFile())
        return file;

    const std::optional<QByteArray> bytes = fetch_preview_picture(name, fill);
    if (!bytes)
        return std::nullopt;
    const QString partial = QDir(cache_dir).filePath(
        QStringLiteral(".%1_preview.png.%2.part").arg(name, QUuid::createUuid().toString(QUuid::Id128)));
    try {
        QFile out(partial);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(*bytes) != bytes->size() || !out.flush())
            fail(ErrorKind::OS, QStringLiteral("cannot write the picture to %1: %2").arg(partial, out.errorString()));
        out.close();
        if (!QFile::rename(partial, file)) {
            QFile::remove(partial);
            // Another process may have put the same picture in place meanwhile.
            if (!QFileInfo(file).isFile())
                fail(ErrorKind::OS, QStringLiteral("cannot store the picture as %1").arg(file));
        }
    } catch (const std::exception&) {
        QFile::remove(partial);
        log_preview_unavailable(name);
        return std::nullopt;
    }
    write_log_quietly(QStringLiteral("cached image to: %1").arg(file));
    return file;
}

// The picture's bytes from the memory cache, fetched once per run; an empty entry counts as none.
QByteArray remembered_picture(const QString& name, PreviewFill* fill) {
    auto& memory = state().PREVIEW_IMAGE_DATA;
    const auto known = memory.constFind(name);
    if (known != memory.constEnd() && !known->isEmpty())
        return *known;
    const std::optional<QByteArray> bytes = fetch_preview_picture(name, fill);
    if (!bytes)
        return {};
    memory.insert(name, *bytes);
    return *bytes;
}

}  // namespace

QString preview_cache_file(const QString& cache_dir, const QString& name) {
    return QDir(cache_dir).filePath(name + QStringLiteral("_preview.png"));
}

QPixmap preview_picture(const QString& name, bool use_cache, PreviewFill* fill) {
    if (!is_safe_tool_name(name)) {
        // The name would not stay one file in the cache directory or one part of the address.
        write_log_quietly(
            QStringLiteral("preview picture of '%1' not fetched: the tool name is not a plain file name")
                .arg(log_printable(name)));
        return QPixmap();
    }
    PictureStore* pictures = fill ? fill->pictures() : nullptr;
    if (use_cache) {
        const std::optional<QString> file = cached_picture(name, fill);
        if (!file)
            return QPixmap();
        return pictures ? pictures->file_picture(*file) : QPixmap(*file);
    }
    const QByteArray bytes = remembered_picture(name, fill);
    if (bytes.isEmpty())
        return QPixmap();
    if (pictures)
        return pictures->data_picture(name, bytes);
    QPixmap picture;
    picture.loadFromData(bytes);
    return picture;
}

}  // namespace toklo
