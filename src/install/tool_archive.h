#pragma once
// A downloaded tool archive, checked before anything of it is unpacked, unpacked into a private
// folder, checked again and only then moved into place.

#include <QString>

namespace toklo {

// Checks the zip archive at `zip_path` by its central directory: it must be readable and hold at
// least one entry, and every entry must lie inside the one top-level folder `folder` (no "..",
// "." or empty segment, no absolute name, drive letter, backslash or control character), be a
// file or a folder (no link, device or pipe) and be unencrypted. Fails (ErrorKind::Value) with
// the first fault found.
void check_tool_archive(const QString& zip_path, const QString& folder);

// The tool folder of an archive, unpacked beside its final place. Building it checks the
// archive, unpacks it with the support module's unzip into a new private folder inside
// `target_dir` and checks that exactly `folder` came out, a folder with no link anywhere in it;
// any failure removes what was unpacked and reaches the caller. place() then moves the folder
// into `target_dir`. Whatever is still in the private folder goes with it when the object goes.
class StagedFolder {
public:
    StagedFolder(const QString& zip_path, const QString& target_dir, const QString& folder);
    ~StagedFolder();
    StagedFolder(const StagedFolder&) = delete;
    StagedFolder& operator=(const StagedFolder&) = delete;

    // Moves the folder to `target_dir`/`folder` in one rename, which fails (ErrorKind::OS) when
    // anything of that name is there already. Returns the folder's new path.
    QString place();

    // The private folder's name inside `target_dir`.
    QString private_name() const;

private:
    QString target_dir_;
    QString folder_;
    QString staging_;  // the private folder's path
};

}  // namespace toklo
