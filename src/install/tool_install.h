#pragma once
// Installing the newest version of a tool from the detail page: the terms, the download on the
// user-interface thread, and the post-processing that unpacks the archive into the tools
// directory, sets the tool's other entries aside, counts the download and rebuilds the window.

#include <QString>
#include <QStringList>
#include <QVariantList>

class QObject;
class QWidget;

namespace toklo {

// What an install downloads, worked out from a tool record.
struct InstallPlan {
    QString tool;      // the record's tool_name
    QString version;   // the last piece of its tool_versions, as written ("v1.2")
    QString zip_path;  // tools directory + tool + "_" + version + ".zip"
    QString url;       // https://<web host>/tools/<tool>/downloads/<zip name>
};

// Fails (ErrorKind::Value) when the tool name or the version is empty or could not be one safe
// part of a file name, or when the tools directory is not an absolute path.
InstallPlan plan_install(const QString& tooldata, const QString& tools_dir);

// One install of `tooldata`, run inside the install button's handler: shows the terms, then
// downloads on this thread with a new worker whose signals `page` emits (its post-download list
// runs finish_install there). Refusals and failures are logged and told to the user over
// `main_window`, which is kept whole until the install returns.
void install_tool(QObject* page, QWidget* main_window, const QString& tooldata);

// The end of an install download, [zip path, tool name, last-download flag]: unpacks the archive
// into the tools directory (checked first; nothing of a bad archive stays), deletes it, sets aside
// every other entry of the tool with "--", counts the download and, after the last download,
// rebuilds the main window and tells the user over `page`. Fails (ErrorKind::Index) on a list of
// fewer than three items; every other failure is logged and told to the user.
void finish_install(const QVariantList& data, QWidget* page);

}  // namespace toklo
