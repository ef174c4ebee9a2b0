#include "catalogue/preview_image.h"

#include <QDateTime>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <QImage>
#include <QMimeData>
#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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

// Call it inside the catch block of the failure.
void log_unavailable(const QString& name) {
    write_log_quietly(QStringLiteral("preview picture of '%1' not available: %2")
                          .arg(printable(name), failure_text(std::current_exception())));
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
        log_unavailable(name);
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
    } catch (const std::exception&) {
        QFile::remove(partial);
        log_unavailable(name);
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

// ---- pictures read ahead -----------------------------------------------------------------------

namespace {

// What tells one state of a file from another: a file replaced or rewritten since differs.
struct FileStamp {
    qint64 size = -1;
    qint64 modified_ns = 0;
    quint64 inode = 0;
    quint64 device = 0;

    bool operator==(const FileStamp& o) const {
        return size == o.size && modified_ns == o.modified_ns && inode == o.inode && device == o.device;
    }
};

#ifdef Q_OS_UNIX
FileStamp stamp_of(const struct stat& info) {
    FileStamp stamp;
    stamp.size = static_cast<qint64>(info.st_size);
    stamp.modified_ns = static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.inode = static_cast<quint64>(info.st_ino);
    stamp.device = static_cast<quint64>(info.st_dev);
    return stamp;
}
#endif

// The stamp of the regular file at `path` now; none for anything else.
std::optional<FileStamp> stamp_now(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return stamp_of(info);
#else
    const QFileInfo file(path);
    if (!file.isFile())
        return std::nullopt;
    FileStamp stamp;
    stamp.size = file.size();
    stamp.modified_ns = file.lastModified().toMSecsSinceEpoch() * 1000000;
    return stamp;
#endif
}

// The picture in the regular file `path`, no larger than the preview size limit, with the stamp of
// the file it came from. The file is opened without waiting on anything that is not a regular file
// (a FIFO, a device). None when it is not such a file or holds no picture.
std::optional<std::pair<QImage, FileStamp>> read_picture(const QString& path) {
    QFile in;
    FileStamp stamp;
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !in.open(fd, QIODevice::ReadOnly, QFile::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    stamp = stamp_of(info);
#else
    const std::optional<FileStamp> now = stamp_now(path);
    if (!now)
        return std::nullopt;
    stamp = *now;
    in.setFileName(path);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
#endif
    if (stamp.size > web_limits().preview_bytes)
        return std::nullopt;
    const QByteArray bytes = in.read(stamp.size + 1);
    if (bytes.size() != stamp.size)
        return std::nullopt;
    QImage image = QImage::fromData(bytes);
    if (image.isNull())
        return std::nullopt;
    return std::make_pair(std::move(image), stamp);
}

}  // namespace

struct PictureReadAhead::Shared {
    enum class State { Waiting, Reading, Done, Left };
    struct Picture {
        QString file;
        State state = State::Waiting;
        std::optional<std::pair<QImage, FileStamp>> read;
    };
    // How far the reads may run ahead of the pictures asked for: few pictures are held at a time.
    // A reading thread that ran out of room sleeps until half of it is free again, so that the
    // threads are woken once for a run of pictures rather than once for every picture asked for.
    static constexpr size_t AHEAD = 24;
    static constexpr size_t HALF = AHEAD / 2;

    bool no_room() const { return next >= reached + AHEAD; }
    bool half_free() const { return next + HALF <= reached + AHEAD; }

    std::vector<Picture> pictures;  // fixed before the reads start
    QHash<QString, size_t> index;   // file -> its place in pictures
    std::mutex mutex;
    std::condition_variable changed;  // a picture read, a thread done, or the end
    std::condition_variable room;     // further pictures asked for, or the end
    int waiting_for_room = 0;
    size_t next = 0;     // the next picture to read
    size_t reached = 0;  // one past the furthest picture asked for
    bool stop = false;
    bool fill_room = false;  // the sleeping threads read as soon as there is any room (wait_for_reads)
    int threads = 0;     // reading threads asked for
    int reading = 0;     // reading threads at work on these pictures
    int in_read = 0;     // pictures being read

    // One reading thread's share of the work.
    void work() {
        std::unique_lock<std::mutex> lock(mutex);
        ++reading;
        for (;;) {
            if (!stop && next < pictures.size() && no_room()) {
                ++waiting_for_room;
                room.wait(lock, [&] {
                    return stop || next >= pictures.size() || half_free() || (fill_room && !no_room());
                });
                --waiting_for_room;
            }
            if (stop || next >= pictures.size())
                break;
            Picture& picture = pictures[next++];
            if (picture.state != State::Waiting)
                continue;  // the preview has read it itself
            picture.state = State::Reading;
            ++in_read;
            lock.unlock();
            std::optional<std::pair<QImage, FileStamp>> read;
            try {
                read = read_picture(picture.file);
            } catch (...) {
                read.reset();  // the preview reads the file itself
            }
            lock.lock();
            picture.read = std::move(read);
            picture.state = State::Done;
            --in_read;
            changed.notify_all();
        }
        --reading;
        changed.notify_all();
    }

    // The picture read ahead from `file` with the stamp of the file it came from, which is the file
    // there now; handed out once.
    std::optional<std::pair<QImage, FileStamp>> take(const QString& file) {
        const auto found = index.constFind(file);
        if (found == index.constEnd())
            return std::nullopt;
        Picture& picture = pictures[*found];
        std::optional<std::pair<QImage, FileStamp>> read;
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (*found + 1 > reached) {
                reached = *found + 1;
                if (waiting_for_room > 0 && half_free())
                    room.notify_all();
            }
            if (picture.state == State::Waiting && reading == 0) {
                // No reading thread at work (none started yet, or none free): the preview reads
                // the picture itself rather than wait.
                picture.state = State::Left;
                return std::nullopt;
            }
            // A reading thread of these pictures gets to it: they go in order, and now as far as
            // this one at least.
            changed.wait(lock, [&] {
                return picture.state == State::Done || picture.state == State::Left || reading == 0;
            });
            if (picture.state != State::Done || !picture.read) {
                picture.state = State::Left;
                return std::nullopt;
            }
            read = std::move(picture.read);
            picture.read.reset();
            picture.state = State::Left;
        }
        // The file the preview has found must still be the one that was read.
        const std::optional<FileStamp> now = stamp_now(file);
        if (!now || !(*now == read->second))
            return std::nullopt;
        return read;
    }
};

namespace {

// The picture read ahead from `file`, if any, copied into this thread's memory: it is kept there
// rather than in the memory of a reading thread, and the decoded one is freed at once.
std::optional<std::pair<QImage, FileStamp>> take_copy(PictureReadAhead::Shared& shared, const QString& file) {
    std::optional<std::pair<QImage, FileStamp>> read = shared.take(file);
    if (read)
        read->first = read->first.copy();
    return read;
}

// The threads that read pictures ahead: kept for a while between fills, so that fills in a row
// reuse them (and the memory they used) rather than start new ones each time.
QThreadPool& reading_threads() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool();  // never deleted: idle threads end after their expiry time
        p->setMaxThreadCount(3);
        return p;
    }();
    return *pool;
}

}  // namespace

PictureReadAhead::PictureReadAhead(const QStringList& files) : shared_(std::make_shared<Shared>()) {
    for (const QString& file : files) {
        if (shared_->index.contains(file))
            continue;
        shared_->index.insert(file, shared_->pictures.size());
        Shared::Picture picture;
        picture.file = file;
        shared_->pictures.push_back(std::move(picture));
    }
    // Up to three threads keep ahead of the rows (a row takes longer to build than its picture to
    // decode), also on a busy machine; none on a machine of one core.
    const int count = std::min<int>({3, static_cast<int>(shared_->pictures.size()), QThread::idealThreadCount() - 1});
    shared_->threads = std::max(0, count);
    for (int i = 0; i < count; ++i) {
        std::shared_ptr<Shared> shared = shared_;
        reading_threads().start(QRunnable::create([shared] { shared->work(); }));
    }
}

std::optional<QImage> PictureReadAhead::take(const QString& file) {
    if (std::optional<std::pair<QImage, FileStamp>> read = take_copy(*shared_, file))
        return std::move(read->first);
    return std::nullopt;
}

void PictureReadAhead::wait_for_reads() {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->fill_room = true;
    shared_->room.notify_all();
    if (shared_->threads > 0)
        shared_->changed.wait(lock, [&] {
            const size_t reach = std::min(shared_->pictures.size(), shared_->reached + Shared::AHEAD);
            return (shared_->next >= reach || shared_->stop) && shared_->in_read == 0;
        });
}

PictureReadAhead::~PictureReadAhead() {
    // The reads under way finish (a thread not started yet finds nothing to do).
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->stop = true;
    shared_->room.notify_all();
    shared_->changed.wait(lock, [&] { return shared_->reading == 0; });
}

// ---- decoded pictures kept ----------------------------------------------------------------------

struct PictureStore::Held {
    struct FromFile {
        QPixmap picture;
        FileStamp stamp;
    };
    struct FromData {
        QPixmap picture;
        QByteArray bytes;  // shares the memory cache's bytes, so they stay as they were decoded
    };
    QHash<QString, FromFile> files;
    QHash<QString, FromData> data;
};

PictureStore::PictureStore() : held_(std::make_unique<Held>()) {}

PictureStore::~PictureStore() = default;

QPixmap PictureStore::file_picture(const QString& file) {
    const auto held = held_->files.constFind(file);
    if (held != held_->files.constEnd()) {
        const std::optional<FileStamp> now = stamp_now(file);
        if (now && *now == held->stamp)
            return held->picture;
    }
    std::optional<std::pair<QImage, FileStamp>> read;
    if (ahead_)
        read = take_copy(*ahead_->shared_, file);
    if (!read)
        read = read_picture(file);
    if (!read) {
        // Not a regular file within the size limit that holds a picture: Qt reads it, as a preview
        // without a store does, and nothing is held.
        held_->files.remove(file);
        return QPixmap(file);
    }
    Held::FromFile kept{QPixmap::fromImage(std::move(read->first)), read->second};
    held_->files.insert(file, kept);
    return kept.picture;
}

QPixmap PictureStore::data_picture(const QString& name, const QByteArray& bytes) {
    const auto held = held_->data.constFind(name);
    if (held != held_->data.constEnd() &&
        ((held->bytes.constData() == bytes.constData() && held->bytes.size() == bytes.size()) || held->bytes == bytes))
        return held->picture;
    QPixmap picture;
    picture.loadFromData(bytes);
    held_->data.insert(name, Held::FromData{picture, bytes});
    return picture;
}

QStringList PictureStore::not_held(const QStringList& files) const {
    QStringList out;
    for (const QString& file : files)
        if (!held_->files.contains(file))
            out << file;
    return out;
}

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
        const qint64 in_100_ms = static_cast<qint64>(block.size()) * 100'000 / took_us;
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

PreviewImage::PreviewImage(const QString& tool_, bool use_cache, PictureStore* pictures)
    : QLabel(nullptr), tool(tool_) {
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
            picture = pictures ? pictures->file_picture(*file) : QPixmap(*file);
    } else {
        const QByteArray bytes = remembered_picture(name);
        if (!bytes.isEmpty()) {
            if (pictures)
                picture = pictures->data_picture(name, bytes);
            else
                picture.loadFromData(bytes);
        }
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
