#pragma once
// The steps that the install and the update flows share: a step that logs and tells its
// failure, the checks and the deletion of a downloaded archive, and the count of a download.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <utility>

namespace toklo {

// How a failed step is told. The log record is `log`, ": " and the whole cause (failure_text); the
// message is `message`, ": ", the cause in the artist's words (message_text) and `then`.
struct FailedStep {
    QString log;
    QString message;
    QString then = QStringLiteral("\nPlease try it again.");
};

// Logs and tells the failure being handled as `failed` says, over `parent` while it lives; neither
// a log nor a message box that fails stops the flow (helpers.h). Call it only inside a catch block.
void tell_failed_step(const QPointer<QWidget>& parent, const FailedStep& failed);

// Runs `fn`, one step of an install or an update. A failure is logged and told
// (tell_failed_step); returns whether the step went through.
template <typename F>
bool step(const QPointer<QWidget>& parent, const FailedStep& failed, F&& fn) {
    try {
        std::forward<F>(fn)();
        return true;
    } catch (...) {
        tell_failed_step(parent, failed);
        return false;
    }
}

// A downloaded archive at the end of an install or an update. It is the flow's own to delete once
// it is known to lie where the flow downloads (check); an archive taken into a private folder
// (StagedFolder, tool_archive.h) goes with that folder, and its name may by then belong to another
// download.
struct DownloadedArchive {
    QString zip_path;
    bool ours = false;   // it lies where the flow downloads: the flow may delete it
    bool taken = false;  // moved into a private folder, which removes it

    // Fails (ErrorKind::Value) unless `dir` is an absolute path and the archive lies directly in
    // it (`where` names `dir` in the failure); then the archive is ours. Then fails
    // (ErrorKind::Value, `refusal`) unless each of `names` may be one safe part of a file name.
    void check(const QString& dir, const QString& where, const QStringList& names, const QString& refusal);

    // Deletes the archive when it is ours, was not taken and is a file (a link is removed itself);
    // a failure is passed over.
    void delete_archive() const;
};

// The archive's folder name: the file name of `zip_path` with every ".zip" removed.
QString archive_folder_name(const QString& zip_path);

// Tells the web service that `tool` was downloaded once more ("raise_downloads").
void count_download(const QString& tool);

}  // namespace toklo
