#pragma once
// A downloaded tool archive, checked before anything of it is unpacked, unpacked into a private
// folder, checked again and only then moved into place.

#include <QString>

namespace toklo {

// Checks the zip archive at `zip_path` by its central directory: it must be readable and hold at
// least one entry, and every entry must lie inside the one top-level folder `folder` (no "..",
// "." or empty segment, no absolute name, drive letter, backslash or control character), be a
// file or a folder (no link, device or pipe) and be unencrypted; it may hold at most
// ARCHIVE_ENTRIES entries whose stated sizes add up to at most ARCHIVE_UNPACKED_BYTES, so that
// no archive fills the disk or holds Nuke while it unpacks. Fails (ErrorKind::Value) with the
// first fault found.
void check_tool_archive(const QString& zip_path, const QString& folder);

// The names the manager gives its own work inside a tools directory or the maker's root: a
// download being written, an archive being unpacked. They begin with "." and hold no "_v", so that
// no loader or listing takes them for a tool or for the manager.
extern const QString DOWNLOAD_PREFIX;  // ".toklo-download-"
extern const QString STAGING_PREFIX;   // ".toklo-unpack-"

// Removes from `dir` what interrupted downloads and unpacks left there: entries named with those
// prefixes that are older than a day (a younger one may belong to another Nuke at work right now).
// A link is removed itself; what cannot be removed stays for the next try.
void remove_stale_leftovers(const QString& dir) noexcept;

// Sets the entry `name` of `dir` aside under the first free name of name + "--", name + "----",
// ... (a rename that never replaces an entry); returns that name.
QString set_aside_under_free_name(const QString& dir, const QString& name);

// The tool folder of an archive, unpacked beside its final place. Building it moves the archive at
// once into a new private folder inside `target_dir`, where nothing else reads or replaces it (a
// failure leaves the archive where it was and makes nothing). unpack() checks the archive,
// unpacks it there with the support module's unzip and checks that exactly `folder` came out, a
// folder with no link anywhere in it. place() then moves the folder into `target_dir`. The
// private folder goes, with the archive and whatever else is still in it, when the object goes.
class StagedFolder {
public:
    StagedFolder(const QString& zip_path, const QString& target_dir);
    ~StagedFolder();
    StagedFolder(const StagedFolder&) = delete;
    StagedFolder& operator=(const StagedFolder&) = delete;

    void unpack(const QString& folder);

    // Moves the unpacked folder to `target_dir`/`folder` in one rename, which fails
    // (ErrorKind::OS) when anything of that name is there already. Returns the folder's new path.
    QString place();

    // As place(), but an entry of the folder's name that is there already is first set aside
    // (set_aside_under_free_name) and put back when the move fails. Returns the name it was set
    // aside under, or an empty text.
    QString place_setting_aside();

private:
    QString target_dir_;
    QString folder_;
    QString staging_;   // the private folder's path
    QString archive_;   // the archive, inside it
    QString unpacked_;  // the folder the archive is unpacked into, inside it
};

}  // namespace toklo
