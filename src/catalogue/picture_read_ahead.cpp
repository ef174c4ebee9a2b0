#include "catalogue/picture_read_ahead.h"

#include <QHash>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

namespace toklo {

struct PictureReadAhead::Shared {
    enum class State { Waiting, Reading, Done, Left };
    struct Picture {
        QString file;
        State state = State::Waiting;
        std::optional<FilePicture> read;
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
            std::optional<FilePicture> read;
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
    std::optional<FilePicture> take(const QString& file) {
        const auto found = index.constFind(file);
        if (found == index.constEnd())
            return std::nullopt;
        Picture& picture = pictures[*found];
        std::optional<FilePicture> read;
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
        if (!now || !(*now == read->stamp))
            return std::nullopt;
        return read;
    }
};

namespace {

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

PictureReadAhead::~PictureReadAhead() {
    // The reads under way finish (a thread not started yet finds nothing to do).
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->stop = true;
    shared_->room.notify_all();
    shared_->changed.wait(lock, [&] { return shared_->reading == 0; });
}

std::optional<FilePicture> PictureReadAhead::take_with_stamp(const QString& file) {
    std::optional<FilePicture> read = shared_->take(file);
    // Copied into this thread's memory: the picture is kept there rather than in the memory of a
    // reading thread, and the decoded one is freed at once.
    if (read)
        read->image = read->image.copy();
    return read;
}

std::optional<QImage> PictureReadAhead::take(const QString& file) {
    if (std::optional<FilePicture> read = take_with_stamp(file))
        return std::move(read->image);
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

}  // namespace toklo
