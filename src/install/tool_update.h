#pragma once
// Updating an installed tool, or the manager itself, to the newest version: the tool's changes,
// the terms, the download on the main window's worker thread, and the post-processing that
// unpacks the new version beside the old folder and sets the old folder aside.

#include <QString>
#include <QVariantList>

namespace toklo {

class FileLoader;
class WindowFrame;

// The names an update descriptor "old:" + installed folder + "/new:" + newest folder gives.
struct UpdateNames {
    QString request_name;  // the first part less "old:", before its first "_v"; blanks kept
    QString old_folder;    // the first part less "old:" and every blank
    QString new_folder;    // the second part less "new:" and every blank
    QString old_name;      // old_folder before its first "_v"
    QString new_name;      // new_folder before its first "_v"
    QString new_version;   // new_folder after its first "_v", up to a second one; no leading "v"
    // [new name, new version, old name, old folder]
    QVariantList update_data() const { return {new_name, new_version, old_name, old_folder}; }
};

// Reads a descriptor. Fails (ErrorKind::Value) when it has no second part, when the new folder
// holds no "_v", or when a folder, name or the version is empty or could not be one safe part of
// a file name.
UpdateNames read_update_descriptor(const QString& descriptor);

// Where an update's archive is stored (the update's folder, update_target_dir, joined with the new
// folder + ".zip") and where it is downloaded from
// (https://<web host>/tools/<new name>/downloads/<new folder>.zip).
QString update_zip_path(const UpdateNames& names);
QString update_archive_url(const UpdateNames& names);

// The folder an update of `tool` goes to: the maker's root for the manager ("toklo"), the tools
// directory for every other tool. Fails (ErrorKind::Value) when it is not an absolute path.
QString update_target_dir(const QString& tool);

// The update flow of the "update available" buttons: asks for the tool's changes and shows them
// (not when the answer's version is "-1"), shows the terms, then starts `worker` on its thread in
// the mode "update" and returns. Refused with a message while `worker` runs or when the descriptor
// is unsafe; a failed step is logged and told to the user over the window.
void start_update(WindowFrame& window, FileLoader& worker, const QString& descriptor);

// The end of an update download, [zip path, tool name, update data], on the window that started
// it: unpacks the new version beside the old folder (checked first; nothing of a bad archive
// stays), sets the old folder aside, logs, rebuilds the window on "Installed tools" (after the
// manager's own update only closes it), tells the user to restart and counts the download. An
// error is shown and logged; the archive is deleted in every case.
void finish_update(const QVariantList& data, WindowFrame& window);

}  // namespace toklo
