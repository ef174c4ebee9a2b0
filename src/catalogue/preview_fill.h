#pragma once
// What the previews built by one fill of the catalogue table share; the fill owns it and hands it
// to each preview it builds.

#include <QStringList>
#include <memory>

namespace toklo {

class PictureReadAhead;
class PictureStore;

class PreviewFill {
public:
    // Previews without a table: each decodes its own picture, and nothing is read ahead.
    PreviewFill();
    // The previews of a fill of the table whose decoded pictures are `pictures`. While it lives,
    // the files of `read_ahead` (cache files the fill is about to show, none: nothing read ahead)
    // are read ahead, and the store takes the pictures from there.
    explicit PreviewFill(PictureStore& pictures, const QStringList& read_ahead = {});
    ~PreviewFill();
    PreviewFill(const PreviewFill&) = delete;
    PreviewFill& operator=(const PreviewFill&) = delete;

    // The table's decoded pictures; none without a table.
    PictureStore* pictures() const { return pictures_; }

    // Set once a preview fetch of the fill has failed by time-out: the fill's remaining previews
    // stay empty without a fetch, so that one fill waits for at most one preview time-out.
    bool timed_out = false;
    // Whether the log has said so (once per fill).
    bool skip_logged = false;

private:
    PictureStore* pictures_ = nullptr;
    std::unique_ptr<PictureReadAhead> ahead_;
    PictureReadAhead* store_had_ = nullptr;  // the store's read-ahead before this fill's
};

}  // namespace toklo
