#pragma once
// The preview pictures of a fill of the catalogue table read and decoded ahead, on other threads,
// while the rows are built.

#include <QImage>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "catalogue/picture_file.h"

namespace toklo {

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
    // The same with the stamp of the file it came from, which is the file there now.
    std::optional<FilePicture> take_with_stamp(const QString& file);

    // Waits until every picture within reach has been read (for tests).
    void wait_for_reads();

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;  // shared with the reading threads
};

}  // namespace toklo
