#include "install/file_loader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QRandomGenerator>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "core/constants.h"
#include "core/errors.h"
#include "core/guard.h"
#include "core/helpers.h"
#include "core/lifetime.h"
#include "core/platform.h"
#include "core/file_tree.h"
#include "install/tool_archive.h"

namespace toklo {

namespace {

QString megabytes(double bytes) { return QString::number(bytes / 1000000.0, 'f', 2); }

// The total size from "Content-Length" (names compared without regard to case); the last field of
// that name counts.
double content_length(const HeaderList& headers) {
    std::optional<QString> value;
    for (const auto& field : headers)
        if (field.first.compare(QLatin1String("Content-Length"), Qt::CaseInsensitive) == 0)
            value = field.second;
    if (!value)
        fail(ErrorKind::Key, QStringLiteral("the download has no Content-Length"));
    bool ok = false;
    const double size = value->trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(size))
        fail(ErrorKind::Value, QStringLiteral("the download's Content-Length is not a number: %1").arg(*value));
    return size;
}

// The download of `tool` stopped: the whole cause for the log, and the message that says why.
[[noreturn]] void download_stopped(ErrorKind kind, const QString& tool, const QString& cause, const QString& why) {
    fail(kind, QStringLiteral("the download of %1 stopped: %2").arg(tool, cause),
         QStringLiteral("The download of %1 stopped: %2. Please try it again.").arg(tool, why));
}

// "1.20 MB", "310 KB", "512 bytes": an amount of the download as a message names it.
QString amount(double bytes) {
    if (bytes >= 1000000.0)
        return megabytes(bytes) + QStringLiteral(" MB");
    if (bytes >= 1000.0)
        return QString::number(bytes / 1000.0, 'f', 0) + QStringLiteral(" KB");
    return QString::number(bytes, 'f', 0) + QStringLiteral(" bytes");
}

// The download of `tool` stopped by `failure`, a time-out after `quiet_ms` without data: "no data
// for 30 s" says why, and the log keeps the failure's own words beside it.
[[noreturn]] void download_timed_out(const QString& tool, qint64 quiet_ms, std::exception_ptr failure) {
    const QString no_data = QStringLiteral("no data for %1 s").arg(std::max<qint64>(1, (quiet_ms + 500) / 1000));
    download_stopped(ErrorKind::Timeout, tool, QStringLiteral("%1 (%2)").arg(no_data, failure_text(failure)), no_data);
}

[[noreturn]] void cannot_write(const QString& path, const QString& reason) {
    fail(ErrorKind::OS, QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(path), reason));
}

// Creates a new file of the manager's own download name in `dir` and opens it for writing. It
// never opens what is there already (a link included), and writes go straight to the system
// (write_fully). A name that is taken already is drawn anew: eight random letters make that rare,
// and sixteen draws bound it.
QString create_download_file(QFile& file, const QString& dir) {
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    for (int attempt = 0;; ++attempt) {
        QString name = DOWNLOAD_PREFIX;
        for (int i = 0; i < 8; ++i)
            name += letters.at(static_cast<int>(QRandomGenerator::global()->bounded(letters.size())));
        const QString path = QDir(dir).filePath(name);
        file.setFileName(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            return path;
        if (!entry_exists(path) || attempt == 16)
            cannot_write(path, file.errorString());
    }
}

// Blocks are written to the system in pieces of about this size, as a buffered file would.
constexpr int WRITE_BYTES = 16 * 1024;

// Writes `bytes` to `file` (opened unbuffered). The rest of a short write is written again, so
// that a full disk fails with the system's own cause ("No space left on device").
void write_fully(QFile& file, const QString& path, const QByteArray& bytes) {
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            cannot_write(path, file.errorString());
        done += written;
    }
}

// Gives the complete download `part` the archive's name. An entry of that name that is there
// already belongs to another download that is about to be installed, and this one fails; only a
// file older than a day, left by a download that was cut off, is replaced.
void keep_download(const QString& part, const QString& archive) {
    if (entry_exists(archive)) {
        const QFileInfo there(archive);
        const bool left_over = there.isFile() && !there.isSymLink() &&
                               there.lastModified().toUTC() < QDateTime::currentDateTimeUtc().addDays(-1);
        if (!left_over || !QFile::remove(archive))
            fail(ErrorKind::OS, QStringLiteral("%1 is there already: another download of it is being installed")
                                    .arg(QDir::toNativeSeparators(archive)));
    }
    rename_no_replace(part, archive);
}

}  // namespace

QString download_status_text(const QString& tool_name, int index, int count, int percent,
                             double written_bytes, double total_bytes) {
    return QStringLiteral("%1 (%2/%3) %4% (%5MB / %6MB)")
        .arg(tool_name)
        .arg(index)
        .arg(count)
        .arg(percent)
        .arg(megabytes(written_bytes), megabytes(total_bytes));
}

FileLoader::FileLoader(QObject* owner_object)
    : QThread(nullptr),
      owner(owner_object),
      fixed_owner_(owner_object),
      owner_thread_(owner_object ? owner_object->thread() : nullptr) {
    attach_worker(owner_object, this);
}

FileLoader::~FileLoader() {
    // Normally finished by now (its owner waits for it); otherwise it stops at its next block.
    if (isRunning()) {
        requestInterruption();
        run_blocking([this] { wait(); });
    }
}

void FileLoader::set_download_data(const QString& mode_, const QString& url_, const QString& file_tmp_,
                                   const QString& tool_name_, const QVariantList& additional_data_,
                                   int download_index_, int count_tools_to_install_) {
    has_download_data = true;
    mode = mode_;
    url = url_;
    file_tmp = file_tmp_;
    tool_name = tool_name_;
    additional_data = additional_data_;  // an empty list stays a new empty list
    download_index = download_index_;
    count_tools_to_install = count_tools_to_install_;
}

QObject* FileLoader::live_owner() const {
    return QThread::currentThread() == owner_thread_ ? owner.data() : fixed_owner_;
}

void FileLoader::emit_owner(const char* signal, const QVariantList& payload) {
    QObject* target = live_owner();
    if (!target)
        fail(ErrorKind::Runtime, QStringLiteral("the download's owner no longer exists"));
    // Invoking a signal emits it on this thread; receivers on another thread get it queued.
    if (!QMetaObject::invokeMethod(target, signal, Qt::DirectConnection, Q_ARG(QVariantList, payload)))
        fail(ErrorKind::Type, QStringLiteral("%1 has no signal %2")
                                   .arg(QLatin1String(target->metaObject()->className()), QLatin1String(signal)));
}

void FileLoader::tell_user(const QString& text) {
    // The message goes over the main window: the owner's toklo_panel when it has one (the detail
    // page of an install), otherwise the owner itself (the main window of an update).
    QObject* target = live_owner();
    QPointer<QWidget> parent;
    if (target) {
        const QVariant panel = target->property("toklo_panel");
        parent = panel.isValid() ? panel.value<QWidget*>() : qobject_cast<QWidget*>(target);
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        helper().show_message_box(parent, text);
        return;
    }
    QMetaObject::invokeMethod(app, [parent, text] {
        guarded("download message", [&] { helper().show_message_box(parent, text); });
    }, Qt::QueuedConnection);
}

void FileLoader::report_unreachable(const QString& error) {
    helper().write_log(QStringLiteral("download link doesn't exist / %1").arg(error));
    tell_user(QStringLiteral("Download doesn't exists. Please try it again."));
}

QByteArray FileLoader::read_block(HttpResponse& response, qint64 quiet_ms) {
    try {
        return response.read(blocksize);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (worker_stop_requested(this))
            throw;  // the host's exit cut the download: not the web's doing
        if (is_time_out(failure))
            download_timed_out(tool_name, quiet_ms, failure);
        download_stopped(ErrorKind::Connection, tool_name, failure_text(failure),
                         QStringLiteral("the connection broke off"));
    }
}

void FileLoader::stream_to_file(HttpResponse& response) {
    QFile file;
    const QString part = create_download_file(file, QFileInfo(file_tmp).path());
    written_ = part;
    const double total = content_length(response.headers());
    size_written = 0.0;
    QByteArray pending;  // the blocks not yet written, fewer than WRITE_BYTES
    pending.reserve(WRITE_BYTES + blocksize);
    QElapsedTimer quiet;  // since the last data came
    quiet.start();
    for (;;) {
        if (worker_stop_requested(this))
            fail(ErrorKind::Runtime, QStringLiteral("the download of %1 was stopped").arg(tool_name));
        const QByteArray block = read_block(response, quiet.elapsed());
        if (block.isEmpty())
            break;
        quiet.restart();
        size_written += block.size();
        pending += block;
        if (pending.size() >= WRITE_BYTES) {
            write_fully(file, part, pending);
            pending.resize(0);
        }
        if (total == 0.0)
            fail(ErrorKind::Value, QStringLiteral("the download of %1 is larger than its stated size 0").arg(tool_name));
        percent_complete = static_cast<int>(std::trunc((size_written / total) * 100.0));
        emit_owner("sig_update_download_status",
                   {percent_complete, download_status_text(tool_name, download_index, count_tools_to_install,
                                                           percent_complete, size_written, total)});
    }
    // A body that ends early is a broken transfer, not an archive.
    if (size_written < total)
        download_stopped(ErrorKind::Connection, tool_name,
                         QStringLiteral("the download ended after %1 of %2 bytes")
                             .arg(QString::number(size_written, 'f', 0), QString::number(total, 'f', 0)),
                         QStringLiteral("the connection closed after %1 of %2").arg(amount(size_written), amount(total)));
    write_fully(file, part, pending);
    file.close();
    if (file.error() != QFileDevice::NoError)
        cannot_write(part, file.errorString());
    keep_download(part, file_tmp);
    written_ = file_tmp;
    helper().write_log(QStringLiteral("Successfully downloaded %1 to %2").arg(tool_name, file_tmp));
}

void FileLoader::announce_start() {
    if (mode == QLatin1String("download")) {
        emit_owner("sig_action_listener", {QStringLiteral("toggle_download_info"), QStringLiteral("show_download")});
        emit_owner("sig_update_download_status", {0, QString()});
    } else if (mode == QLatin1String("update")) {
        emit_owner("sig_action_listener", {QStringLiteral("toggle_update_progress"), QStringLiteral("progress_show")});
    }
}

std::unique_ptr<HttpResponse> FileLoader::open_download() {
    QElapsedTimer opening;
    opening.start();
    try {
        return helper().urlopen_response(url);
    } catch (const std::exception&) {
        // An address that waits for as long as the support module lets it has not gone: the
        // download stopped while it waited for data.
        const std::exception_ptr failure = std::current_exception();
        if (!is_time_out(failure)) {
            report_unreachable(failure_text(failure));
            return nullptr;
        }
        download_timed_out(tool_name, opening.elapsed(), failure);
    }
}

void FileLoader::emit_end() {
    const bool last = download_index == count_tools_to_install;
    if (mode == QLatin1String("download"))
        emit_owner("sig_exec_post_download", {file_tmp, tool_name, last});
    else if (mode == QLatin1String("update"))
        emit_owner("sig_exec_post_update", {file_tmp, tool_name, QVariant(additional_data)});
}

void FileLoader::report_failed_run() {
    // Stopped because the host exits, or because the owner went (its window was closed).
    const bool stopped = worker_stop_requested(this) || !live_owner();
    QString message = QStringLiteral("The download of %1 failed: %2\nPlease try it again.")
                          .arg(tool_name, failure_text(std::current_exception()));
    try {
        throw;
    } catch (const Error& e) {
        if (e.has_sentence())
            message = e.sentence();  // a download that stopped says why, in the system's words
    } catch (...) {
    }
    // Nothing of a download that failed is kept.
    if (!written_.isEmpty())
        QFile::remove(written_);
    report_current_exception("download worker");
    if (!stopped)
        guarded("download message", [&] { tell_user(message); });
}

bool FileLoader::run_download() {
    // Called on a thread of the host's (a Python thread): the owner's destruction and the host's
    // exit stop this run and wait for it, as they do for a run on the worker's own thread.
    std::optional<WorkerRun> elsewhere;
    if (QThread::currentThread() != this && QThread::currentThread() != owner_thread_)
        elsewhere.emplace(this);
    written_.clear();
    try {
        helper().write_log(QStringLiteral("Start downloading %1").arg(tool_name));
        announce_start();
        std::unique_ptr<HttpResponse> response = open_download();
        if (!response)
            return false;
        helper().write_log(QStringLiteral("Retrieved download"));
        stream_to_file(*response);
        response.reset();
        // From here the archive is the post-processing's: it may be gone, and its name another
        // download's, by the time the end list has been handled.
        written_.clear();
        emit_end();
        return true;
    } catch (...) {
        report_failed_run();
        return false;
    }
}

void FileLoader::run() { guarded("download worker", [this] { run_download(); }); }

}  // namespace toklo
