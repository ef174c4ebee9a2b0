#include "catalogue/preview_image.h"

#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <QUuid>
#include <exception>
#include <optional>

#include "core/constants.h"
#include "core/errors.h"
#include "core/guard.h"
#include "core/helpers.h"
#include "core/platform.h"
#include "core/state.h"
#include "core/tool_records.h"

namespace toklo {

namespace {

// A tool name as it may stand in a log record: one line, control characters shown as "?".
QString printable(const QString& name) {
    QString out = name;
    for (QChar& c : out)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    return out;
}

void log_unavailable(const QString& name, const std::exception& error) {
    write_log_quietly(QStringLiteral("preview picture of '%1' not available: %2")
                          .arg(printable(name), printable(QString::fromUtf8(error.what()))));
}

// The picture file of the disk cache, fetched once when it is missing. The fetch goes to a
// temporary name in the cache directory that is renamed into place only when it is complete, so
// a broken transfer never leaves a picture file behind. Nothing when the picture cannot be had.
std::optional<QString> cached_picture(const QString& name) {
    const QString cache_dir = helper().get_cache_dir();
    const QString file = preview_cache_file(cache_dir, name);
    if (QFileInfo(file).isFile())
        return file;

    const QString partial = QDir(cache_dir).filePath(
        QStringLiteral(".%1_preview.png.%2.part").arg(name, QUuid::createUuid().toString(QUuid::Id128)));
    try {
        helper().retrieve(partial, preview_address(name));
        if (!QFileInfo(partial).isFile())
            fail(ErrorKind::OS, QStringLiteral("the fetched picture was not stored as %1").arg(partial));
        if (!QFile::rename(partial, file)) {
            QFile::remove(partial);
            // Another process may have put the same picture in place meanwhile.
            if (!QFileInfo(file).isFile())
                fail(ErrorKind::OS, QStringLiteral("cannot store the picture as %1").arg(file));
        }
    } catch (const std::exception& error) {
        QFile::remove(partial);
        log_unavailable(name, error);
        return std::nullopt;
    }
    write_log_quietly(QStringLiteral("cached image to: %1").arg(file));
    return file;
}

// The picture's bytes from the memory cache, fetched once per run; an empty entry counts as none.
QByteArray remembered_picture(const QString& name) {
    auto& memory = state().PREVIEW_IMAGE_DATA;
    const auto known = memory.constFind(name);
    if (known != memory.constEnd() && !known->isEmpty())
        return *known;
    QByteArray bytes;
    try {
        bytes = helper().urlopen(preview_address(name));
    } catch (const std::exception& error) {
        log_unavailable(name, error);
        return {};
    }
    memory.insert(name, bytes);
    return bytes;
}

}  // namespace

bool is_safe_tool_name(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() == 0 ||
            c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QString preview_address(const QString& name) {
    return QStringLiteral("https://%1/tools/%2/preview.png")
        .arg(web_host(), QString::fromLatin1(QUrl::toPercentEncoding(name)));
}

QString preview_cache_file(const QString& cache_dir, const QString& name) {
    return QDir(cache_dir).filePath(name + QStringLiteral("_preview.png"));
}

PreviewImage::PreviewImage(const QString& tool_, bool use_cache) : QLabel(nullptr), tool(tool_) {
    const QString name = extract_tool_data(tool, QStringLiteral("tool_name"));
    setAcceptDrops(true);
    setFixedSize(QSize(PREVIEW_IMAGE_DIMENSION[0], PREVIEW_IMAGE_DIMENSION[1]));

    if (!is_safe_tool_name(name)) {
        // The name would not stay one file in the cache directory or one part of the address.
        write_log_quietly(
            QStringLiteral("preview picture of '%1' not fetched: the tool name is not a plain file name")
                .arg(printable(name)));
        setPixmap(QPixmap());
        return;
    }

    QPixmap picture;
    if (use_cache) {
        if (const std::optional<QString> file = cached_picture(name))
            picture = QPixmap(*file);
    } else {
        const QByteArray bytes = remembered_picture(name);
        if (!bytes.isEmpty())
            picture.loadFromData(bytes);
    }
    setPixmap(picture);
}

void PreviewImage::mouseMoveEvent(QMouseEvent* event) {
    guarded("PreviewImage.mouseMoveEvent", [&] {
        QLabel::mouseMoveEvent(event);
        auto* drag = new QDrag(this);
        auto* data = new QMimeData();
        data->setText(tool);
        drag->setMimeData(data);
        drag->exec(Qt::MoveAction);
    });
}

}  // namespace toklo
