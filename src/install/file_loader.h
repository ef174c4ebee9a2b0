#pragma once
// The download worker: streams one tool archive to a zip file, a block at a time, and reports
// through the signals of its owner (the detail page for an install, the main window for an update).

#include <QPointer>
#include <QString>
#include <QThread>
#include <QVariantList>

#include "core/lifetime.h"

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

    // One download on the calling thread; a failure (other than an address that cannot be
    // opened, which is reported to the user) is thrown to the caller.
    void run_download();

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

    void emit_owner(const char* signal, const QVariantList& payload);
    void report_unreachable(const QString& error);

private:
    Published published_{this};
};

// "{toolname} ({index}/{count_tools}) {percent}% ({written}MB / {total}MB)"
QString download_status_text(const QString& tool_name, int index, int count, int percent,
                             double written_bytes, double total_bytes);

}  // namespace toklo
