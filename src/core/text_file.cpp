#include "core/text_file.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "core/errors.h"
#include "core/web_limits.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace toklo {

namespace {

[[noreturn]] void cannot(const char* what, const QString& path, const QString& reason) {
    fail(ErrorKind::OS, QStringLiteral("cannot %1 %2: %3")
                            .arg(QLatin1String(what), QDir::toNativeSeparators(path), reason));
}

// Opens `path` for reading; only a regular file is read (a pipe in its place would never end).
void open_for_reading(QFile& file, const QString& path) {
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        cannot("open", path, QString::fromLocal8Bit(std::strerror(errno)));
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        cannot("read", path, QStringLiteral("it is not a file"));
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        cannot("open", path, file.errorString());
    }
#else
    if (!QFileInfo(path).isFile())
        cannot("read", path, QStringLiteral("it is not a file"));
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        cannot("open", path, file.errorString());
#endif
}

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

bool ends_line(char byte) { return byte == '\n' || byte == '\0'; }

// Cuts a part read out of a larger file to whole lines (or, without a line end, to whole UTF-8
// sequences). A NUL byte counts as a line end: what a crash cut off ends where the NULs begin.
void trim_to_whole_lines(QByteArray& bytes, FileEnd which) {
    if (which == FileEnd::End) {
        const auto line = std::find_if(bytes.cbegin(), bytes.cend(), ends_line);
        int start = line != bytes.cend() ? static_cast<int>(line - bytes.cbegin()) + 1 : 0;
        while (line == bytes.cend() && start < bytes.size() && is_continuation(bytes.at(start)))
            ++start;
        bytes.remove(0, start);
        return;
    }
    const auto line = std::find_if(bytes.crbegin(), bytes.crend(), ends_line);
    if (line != bytes.crend()) {
        bytes.truncate(static_cast<int>(bytes.crend() - line));
        return;
    }
    // The start of a UTF-8 sequence that the cut may have halved, and its continuation bytes.
    int end = bytes.size();
    while (end > 0 && is_continuation(bytes.at(end - 1)))
        --end;
    if (end > 0 && static_cast<unsigned char>(bytes.at(end - 1)) >= 0xC0)
        bytes.truncate(end - 1);
}

}  // namespace

TextPart read_text_part(const QString& path, qint64 max_bytes, FileEnd which) {
    QFile file;
    open_for_reading(file, path);
    TextPart part;
    part.file_bytes = file.size();
    part.cut = part.file_bytes > max_bytes;
    const qint64 wanted = std::min(part.file_bytes, max_bytes);
    if (which == FileEnd::End && part.cut && !file.seek(part.file_bytes - wanted))
        cannot("read", path, file.errorString());
    QByteArray bytes = file.read(wanted);
    if (file.error() != QFileDevice::NoError)
        cannot("read", path, file.errorString());
    if (bytes.size() < wanted)
        cannot("read", path, QStringLiteral("only %1 of %2 bytes could be read").arg(bytes.size()).arg(wanted));

    if (part.cut)
        trim_to_whole_lines(bytes, which);
    // A crash or a power loss leaves runs of NUL bytes; what follows them is read all the same.
    bytes.truncate(static_cast<int>(std::remove(bytes.begin(), bytes.end(), '\0') - bytes.begin()));
    part.text = QString::fromUtf8(bytes.constData(), bytes.size());
    part.text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    part.text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return part;
}

QString log_end(const QString& path, qint64 max_bytes, const QString& done) {
    const TextPart log = read_text_part(path, max_bytes, FileEnd::End);
    if (!log.cut)
        return log.text;
    return QStringLiteral("[Earlier records are left out: the log holds %1 bytes, of which the last %2 are %3.]\n")
               .arg(log.file_bytes)
               .arg(size_text(max_bytes), done) +
           log.text;
}

}  // namespace toklo
