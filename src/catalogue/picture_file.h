#pragma once
// A preview picture read from its cache file, and what tells one state of that file from another.

#include <QImage>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace toklo {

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

// A picture with the stamp of the file it was read from.
struct FilePicture {
    QImage image;
    FileStamp stamp;
};

// The stamp of the regular file at `path` now; none for anything else.
std::optional<FileStamp> stamp_now(const QString& path);

// The picture in the regular file `path`, no larger than the preview size limit. The file is
// opened without waiting on anything that is not a regular file (a FIFO, a device). None when it
// is not such a file or holds no picture.
std::optional<FilePicture> read_picture(const QString& path);

}  // namespace toklo
