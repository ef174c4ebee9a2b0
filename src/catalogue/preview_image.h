#pragma once
// The preview picture of a catalogue row. It fetches the tool's picture from the maker's web host
// when it is built, keeps it in the preview cache (files in the cache directory, or the module's
// map in memory for the run), and is the drag source that carries the tool's record to the detail
// page.

#include <QByteArray>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "core/lifetime.h"

namespace toklo {

class PictureStore;

class PreviewImage : public QLabel {
    Q_OBJECT

public:
    // tool: the tool's record; use_cache: true keeps the picture as a file in the cache directory,
    // false in memory. A picture that cannot be had is logged and leaves the label empty.
    // pictures: the decoded pictures of the catalogue table that builds the preview, which it
    // takes its picture from (and adds it to); none: the picture is decoded here.
    PreviewImage(const QString& tool, bool use_cache, PictureStore* pictures = nullptr);

    // Starts the drag of the tool's record (text/plain) on the first move with a button held.
    void mouseMoveEvent(QMouseEvent* event) override;

    QString tool;

private:
    Published published_{this};
};

// While one lives, the previews built are one batch (a fill of the catalogue table): once a
// fetch of the batch has failed by time-out, the batch's remaining previews stay empty without a
// fetch, which the log says once. Batches nest; the innermost counts.
class PreviewBatch {
public:
    PreviewBatch();
    ~PreviewBatch();
    PreviewBatch(const PreviewBatch&) = delete;
    PreviewBatch& operator=(const PreviewBatch&) = delete;

    bool timed_out = false;
    bool skip_logged = false;

private:
    PreviewBatch* outer_;
};

// While one lives, the picture files that a fill of the catalogue table is about to show are read
// and decoded ahead, in the order given, on other threads, while the rows are built. Nothing else
// changes: every preview still asks for its cache directory and looks for its file as before, and
// it takes the picture read ahead (through the table's PictureStore) only when its file is one of
// them, read by then or being read, a regular file unchanged since, that held a picture; otherwise
// it reads the file itself. A file is read ahead only when it is a regular file no larger than the
// preview size limit. When it ends, the reads not started are dropped and the running ones finish.
class PictureReadAhead {
public:
    explicit PictureReadAhead(const QStringList& files);
    ~PictureReadAhead();
    PictureReadAhead(const PictureReadAhead&) = delete;
    PictureReadAhead& operator=(const PictureReadAhead&) = delete;

    // The picture read ahead from `file`, handed out once (waiting for its read when it is under
    // way); none when the file was not read ahead, was not a picture, or changed since.
    std::optional<QImage> take(const QString& file);

    // Waits until every picture within reach has been read (for tests).
    void wait_for_reads();

    struct Shared;

private:
    friend class PictureStore;
    std::shared_ptr<Shared> shared_;  // shared with the reading threads
};

// The decoded preview pictures of one catalogue table, kept from one fill to the next, so that a
// fill decodes only the pictures it has not decoded before. A picture of the disk cache is used
// again while its file is the same regular file, unchanged since it was read (size, modification
// time, inode); one of the memory cache while the cache holds the same bytes for the tool. It
// holds one picture per file and per tool name at most. User-interface thread only.
class PictureStore {
public:
    PictureStore();
    ~PictureStore();
    PictureStore(const PictureStore&) = delete;
    PictureStore& operator=(const PictureStore&) = delete;

    // The picture in the cache file `file`: the one held while the file is unchanged, else the
    // one read ahead (see set_read_ahead), else read now; held from then on when the file was a
    // regular file no larger than the preview size limit that held a picture.
    QPixmap file_picture(const QString& file);
    // The picture in `bytes`, the memory cache's entry of the tool `name`: the one held while the
    // entry holds the same bytes, else decoded now and held.
    QPixmap data_picture(const QString& name, const QByteArray& bytes);

    // The files of `files` whose pictures are not held (held ones may have changed since), in
    // their order.
    QStringList not_held(const QStringList& files) const;

    // While set (during a fill), pictures that are not held are taken from `ahead` when it read
    // them; nullptr: none.
    void set_read_ahead(PictureReadAhead* ahead) { ahead_ = ahead; }
    PictureReadAhead* read_ahead() const { return ahead_; }

private:
    struct Held;
    std::unique_ptr<Held> held_;
    PictureReadAhead* ahead_ = nullptr;
};

// The preview picture at `url`, fetched through the support module: at most the preview size
// limit (a larger picture fails before more than the limit is held), within the preview time
// limit (checked between the pieces read), and complete when the answer names its length.
// Throws Error of kind Connection (too large, cut short) or Timeout, or what the support module
// throws.
QByteArray fetch_preview(const QString& url);

// Whether a tool name from the web service may name a file or a part of an address: one path
// component, not "." or "..", without separators, NUL or control characters.
bool is_safe_tool_name(const QString& name);

// https://<web host>/tools/<name, percent-encoded>/preview.png
QString preview_address(const QString& name);

// <cache dir>/<name>_preview.png
QString preview_cache_file(const QString& cache_dir, const QString& name);

}  // namespace toklo
