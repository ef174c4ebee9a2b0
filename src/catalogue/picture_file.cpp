/*
 * Reads a picture file whole into memory, decodes it and pairs it with a stamp of the file's
 * state, so that a caller can later compare stamp_now() with it to see whether the file has
 * changed. A failure, from a missing file to bytes that do not decode, returns nullopt without
 * telling which it was.
 */
#include "catalogue/picture_file.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <utility>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "core/web_limits.h"

namespace toklo {

namespace {

#ifdef Q_OS_UNIX
FileStamp stamp_of(const struct stat& info) {
    FileStamp stamp;
    stamp.size = static_cast<qint64>(info.st_size);
    // Seconds and nanoseconds become one count: 2 s and 5 ns give 2000000005.
    stamp.modified_ns = static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.inode = static_cast<quint64>(info.st_ino);
    stamp.device = static_cast<quint64>(info.st_dev);
    return stamp;
}
#endif

}  // namespace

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
    // Milliseconds scaled to nanoseconds; inode and device keep their default 0 on this branch, so
    // size and time alone tell two states apart.
    stamp.modified_ns = file.lastModified().toMSecsSinceEpoch() * 1000000;
    return stamp;
#endif
}

std::optional<FilePicture> read_picture(const QString& path) {
    QFile in;
    FileStamp stamp;
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // Asked of the open descriptor, not the path, so the stamp belongs to the very file that is
    // read even if the path is replaced meanwhile.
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
    // Checked before the read, so that an oversized file is not loaded into memory.
    if (stamp.size > web_limits().preview_bytes)
        return std::nullopt;
    // One byte more than the stamp's size: a file that grew since is not taken for the one stamped.
    const QByteArray bytes = in.read(stamp.size + 1);
    if (bytes.size() != stamp.size)
        return std::nullopt;
    QImage image = QImage::fromData(bytes);
    if (image.isNull())
        return std::nullopt;
    return FilePicture{std::move(image), stamp};
}

}  // namespace toklo
