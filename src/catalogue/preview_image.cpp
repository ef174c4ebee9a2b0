#include "catalogue/preview_image.h"

#include <QDir>
#include <QDrag>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <exception>
#include <memory>
#include <optional>

#include "core/constants.h"
#include "core/errors.h"
#include "core/guard.h"
#include "core/helpers.h"
#include "core/platform.h"
#include "core/state.h"
#include "core/tool_records.h"
#include "core/web_limits.h"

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

PreviewBatch* active_batch = nullptr;

// Whether a failed fetch ran into a time limit: its own, the support module's (whose time-out
// errors say "timed out"), or one that took as long as the preview limit anyway.
bool is_time_out(const std::exception& error, qint64 elapsed_ms) {
    if (const auto* own = dynamic_cast<const Error*>(&error); own && own->kind() == ErrorKind::Timeout)
        return true;
    if (QString::fromUtf8(error.what()).contains(QLatin1String("timed out"), Qt::CaseInsensitive))
        return true;
    return elapsed_ms >= web_limits().preview_ms;
}

// The picture of `name` from the web host, or nothing (logged) when it cannot be had, is not a
// picture, or its batch has given up after a time-out.
std::optional<QByteArray> fetched_picture(const QString& name) {
    PreviewBatch* batch = active_batch;
    if (batch && batch->timed_out) {
        if (!batch->skip_logged) {
            batch->skip_logged = true;
            helper().write_log(QStringLiteral(
                "preview pictures of the remaining tools not fetched: a preview fetch of this list timed out"));
        }
        return std::nullopt;
    }
    QElapsedTimer clock;
    clock.start();
    try {
        QByteArray bytes = fetch_preview(preview_address(name));
        if (QImage::fromData(bytes).isNull())
            fail(ErrorKind::Value, QStringLiteral("the answer of %1 is not a picture").arg(preview_address(name)));
        return bytes;
    } catch (const std::exception& error) {
        if (batch && is_time_out(error, clock.elapsed()))
            batch->timed_out = true;
        log_unavailable(name, error);
        return std::nullopt;
    }
}

// The picture file of the disk cache, fetched once when it is missing. The picture goes to a
// temporary name in the cache directory that is renamed into place only when it is complete, so
// a broken transfer never leaves a picture file behind. Nothing when the picture cannot be had.
std::optional<QString> cached_picture(const QString& name) {
    const QString cache_dir = helper().get_cache_dir();
    const QString file = preview_cache_file(cache_dir, name);
    if (QFileInfo(file).isFile())
        return file;

    const std::optional<QByteArray> bytes = fetched_picture(name);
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
    const std::optional<QByteArray> bytes = fetched_picture(name);
    if (!bytes)
        return {};
    memory.insert(name, *bytes);
    return *bytes;
}

}  // namespace

PreviewBatch::PreviewBatch() : outer_(active_batch) { active_batch = this; }

PreviewBatch::~PreviewBatch() { active_batch = outer_; }

QByteArray fetch_preview(const QString& url) {
    const WebLimits& limits = web_limits();
    QElapsedTimer clock;
    clock.start();
    auto check_time = [&] {
        if (clock.elapsed() >= limits.preview_ms)
            fail(ErrorKind::Timeout, QStringLiteral("the picture at %1 did not arrive within the %2 s limit")
                                         .arg(url)
                                         .arg(limits.preview_ms / 1000));
    };
    auto too_large = [&] {
        fail(ErrorKind::Connection,
             QStringLiteral("the picture at %1 is larger than the %2 limit").arg(url, size_text(limits.preview_bytes)));
    };

    const std::unique_ptr<HttpResponse> response = helper().urlopen_response(url);
    if (!response)
        fail(ErrorKind::Connection, QStringLiteral("the picture at %1 cannot be opened").arg(url));
    std::optional<qint64> declared;
    for (const auto& field : response->headers()) {
        bool ok = false;
        const qint64 length = field.second.trimmed().toLongLong(&ok);
        if (field.first.compare(QLatin1String("Content-Length"), Qt::CaseInsensitive) == 0 && ok && length >= 0)
            declared = length;
    }
    if (declared && *declared > limits.preview_bytes)
        too_large();
    check_time();

    // The support module's read blocks until it has all it was asked for, so the pieces follow
    // the rate seen: at first one byte, then what arrives in about 100 ms, growing at most
    // fourfold a piece. A trickling server is then asked for little at a time and the time limit
    // is checked often; a fast one is read in large pieces. Never more than one byte past the
    // size limit is asked for.
    constexpr qint64 largest_piece = 256 * 1024;
    QByteArray bytes;
    qint64 piece = 1;
    for (;;) {
        const qint64 wanted = std::min(piece, limits.preview_bytes - bytes.size() + 1);
        QElapsedTimer read_clock;
        read_clock.start();
        const QByteArray block = response->read(wanted);
        const qint64 took_us = std::max<qint64>(1, read_clock.nsecsElapsed() / 1000);
        if (block.isEmpty())
            break;
        if (bytes.size() + block.size() > limits.preview_bytes)
            too_large();
        bytes.append(block);
        check_time();
        const qint64 in_100_ms = block.size() * 100'000 / took_us;
        piece = std::clamp<qint64>(in_100_ms, 1, std::min(largest_piece, 4 * wanted));
    }
    if (declared && bytes.size() != *declared)
        fail(ErrorKind::Connection,
             QStringLiteral("the picture at %1 ended after %2 of %3 bytes").arg(url).arg(bytes.size()).arg(*declared));
    return bytes;
}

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
