#pragma once
// The decoded preview pictures of one catalogue table, kept from one fill to the next.

#include <QByteArray>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <memory>

namespace toklo {

class PictureReadAhead;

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

    // While set (by a fill, see PreviewFill), pictures that are not held are taken from `ahead`
    // when it read them; nullptr: none.
    void set_read_ahead(PictureReadAhead* ahead) { ahead_ = ahead; }
    PictureReadAhead* read_ahead() const { return ahead_; }

private:
    struct Held;
    std::unique_ptr<Held> held_;
    PictureReadAhead* ahead_ = nullptr;
};

}  // namespace toklo
