#include "catalogue/picture_store.h"

#include <QHash>
#include <optional>
#include <utility>

#include "catalogue/picture_file.h"
#include "catalogue/picture_read_ahead.h"

namespace toklo {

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
    std::optional<FilePicture> read;
    if (ahead_)
        read = ahead_->take_with_stamp(file);
    if (!read)
        read = read_picture(file);
    if (!read) {
        // Not a regular file within the size limit that holds a picture: Qt reads it, as a preview
        // without a store does, and nothing is held.
        held_->files.remove(file);
        return QPixmap(file);
    }
    Held::FromFile kept{QPixmap::fromImage(std::move(read->image)), read->stamp};
    held_->files.insert(file, kept);
    return kept.picture;
}

QPixmap PictureStore::data_picture(const QString& name, const QByteArray& bytes) {
    const auto held = held_->data.constFind(name);
    // The same bytes: mostly the very entry decoded before (which a pointer compare tells at once).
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

}  // namespace toklo
