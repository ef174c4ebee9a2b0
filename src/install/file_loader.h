#pragma once
// The download worker: streams one tool archive to a zip file, a block at a time, and reports
// through the signals of its owner (the detail page for an install, the main window for an update).

#include <QPointer>
#include <QString>
#include <QThread>
#include <QVariantList>
#include <memory>

#include "core/lifetime.h"
#include "core/platform.h"

namespace toklo {

class FileLoader : public QThread {
    Q_OBJECT

public:
    // owner: the object whose signals sig_action_listener, sig_update_download_status and
    // sig_exec_post_download / sig_exec_post_update the worker emits. It is fixed for the
    // worker's life; the owner stops the worker before it goes (lifetime.h).
    explicit FileLoader(QObject* owner);
    ~FileLoader() override;

    void set_download_data(const QString& mode = QString(), const QString& url = QString(),
                           const QString& file_tmp = QString(), const QString& tool_name = QString(),
                           const QVariantList& additional_data = QVariantList(), int download_index = 1,
                           int count_tools_to_install = 1);

    // One download on the calling thread. Returns whether it completed: the whole body (as many
    // bytes as "Content-Length" states, or more) is in file_tmp and the end list was emitted. The
    // body is written to a file of its own in file_tmp's folder (DOWNLOAD_PREFIX, tool_archive.h),
    // which takes file_tmp's name only once it is complete; an entry of that name that is there
    // already fails the download (another download of it is about to be installed), unless it is
    // older than a day. A failure ends the run without an exception: an address that cannot be
    // opened is logged and reported as the worker always did; a download that stops (no data for
    // as long as the support module waits, or the connection broken or closed early) is told as
    // stopped, with why; any other failure is told as failed, with its cause. Either removes what
    // the run wrote and is logged with the whole cause (a run stopped because the host exits only
    // logs).
    bool run_download();

    // The object whose signals the worker emits, as the user-interface thread sees it: none once
    // the owner is gone (Python: tid).
    QPointer<QObject> owner;
    double size_written = 0.0;
    const int blocksize = 1024;
    int percent_complete = 0;
    QString url;
    QString file_tmp;
    // Set by set_download_data; absent before its first call.
    bool has_download_data = false;
    QString mode;
    QString tool_name;
    QVariantList additional_data;
    int download_index = 1;
    int count_tools_to_install = 1;

protected:
    // The thread body (start()): a failure ends the thread and is reported, never thrown further.
    void run() override;

private:
    QObject* const fixed_owner_;  // read by the worker thread; never changes
    QThread* const owner_thread_;  // the owner's thread when the worker was built
    QString written_;             // the file the run has made and still owns, or empty

    // The owner, or nullptr once it is gone. A run on the owner's own thread (an install) can see
    // it go: a handler of its signals may run an event loop that deletes it. A worker thread's
    // owner waits for the worker before it goes.
    QObject* live_owner() const;

    void emit_owner(const char* signal, const QVariantList& payload);
    void report_unreachable(const QString& error);
    // Shows `text` to the user over the main window, on the user-interface thread.
    void tell_user(const QString& text);
    // The steps of run_download, in their order. Tells the owner that a download starts (its
    // display shows).
    void announce_start();
    // Opens the address. One that cannot be opened is reported (report_unreachable) and gives no
    // response; one that gives no answer for as long as the support module waits fails as stopped.
    std::unique_ptr<HttpResponse> open_download();
    // The download itself, from the open response on; failures are thrown.
    void stream_to_file(HttpResponse& response);
    // The next block of the body; a read that fails is the download stopping, `quiet_ms` after the
    // last data came.
    QByteArray read_block(HttpResponse& response, qint64 quiet_ms);
    // Emits the end list to the owner: its post-processing takes the archive from here.
    void emit_end();
    // Removes what the run wrote, logs the failure being handled and tells the user, unless the
    // run was stopped (the host exits, the owner went). Call it only inside a catch block.
    void report_failed_run();

    Published published_{this};
};

// "{toolname} ({index}/{count_tools}) {percent}% ({written}MB / {total}MB)"
QString download_status_text(const QString& tool_name, int index, int count, int percent,
                             double written_bytes, double total_bytes);

}  // namespace toklo
