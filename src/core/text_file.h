#pragma once
// Reading the manager's own text files (log, change log), which may be of any size and hold
// anything a crash leaves in them: only a bounded part of a file is ever read.

#include <QString>
#include <QtGlobal>

namespace toklo {

// Which part of a file larger than the bound is read.
enum class FileEnd { Start, End };

struct TextPart {
    QString text;
    qint64 file_bytes = 0;  // the file's size when it was read
    bool cut = false;       // the file is larger than the bound: the text is only part of it
};

// The file's text when it holds at most `max_bytes`, otherwise its first or last `max_bytes`:
// UTF-8 with every broken byte sequence replaced (U+FFFD), NUL bytes dropped, line ends "\r\n"
// and "\r" turned into "\n". A part cut from a larger file starts (End) or stops (Start) at a line
// end (or a NUL byte) when its bytes hold one, so that no record is shown halved. A path that is not a
// regular file, a file that cannot be opened, and one that cannot be read to the bound (read
// short) fail (ErrorKind::OS, naming the path and the cause).
TextPart read_text_part(const QString& path, qint64 max_bytes, FileEnd which);

// The log file at `path` as the manager shows or sends it: whole up to `max_bytes`, otherwise its
// last `max_bytes` (read_text_part) after a first line saying that earlier records are left out,
// how large the log is and that the rest is `done` ("shown", "sent"). Fails as read_text_part.
QString log_end(const QString& path, qint64 max_bytes, const QString& done);

}  // namespace toklo
