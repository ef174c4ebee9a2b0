#include "notices/show_updates.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

#include "core/errors.h"
#include "core/folder_names.h"
#include "core/helpers.h"
#include "core/platform.h"
#include "core/settings_keys.h"
#include "core/state.h"
#include "core/tool_records.h"
#include "core/version_key.h"
#include "notices/update_notification.h"

namespace toklo {

namespace {

// The names of the entries of `folder` that are directories themselves, in listing order.
QStringList folders_in(const QString& folder) {
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isReadable())
        fail(ErrorKind::OS, QStringLiteral("cannot list the folder %1").arg(folder));
    const QDir dir(folder);
    QStringList names;
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString& name : entries)
        if (QFileInfo(dir.filePath(name)).isDir())
            names.append(name);
    return names;
}

bool counts_as_tool_folder(const QString& name) {
    return name.contains(VERSION_MARK) && !name.endsWith(SET_ASIDE_SUFFIX);
}

// The manager's newest folder in the maker's root directory, or nothing.
std::optional<QString> manager_folder(const QString& root_dir) {
    const QString prefix = MANAGER_NAME + VERSION_MARK;
    std::optional<QString> newest;
    VersionKey newest_key;
    for (const QString& name : folders_in(root_dir)) {
        if (!name.startsWith(prefix) || name.endsWith(SET_ASIDE_SUFFIX))
            continue;
        const VersionKey key = loose_version(name);
        // Equal keys ("v2.3" and "v2.03"): the greater name, whatever the listing order.
        if (!newest || key > newest_key || (key == newest_key && name > *newest)) {
            newest = name;
            newest_key = key;
        }
    }
    return newest;
}

// The folders that take part in the comparison: the tool folders, then the manager's folder.
QStringList installed_tools() {
    QStringList installed;
    for (const QString& name : folders_in(helper().get_tools_dir()))
        if (counts_as_tool_folder(name))
            installed.append(name);
    if (const std::optional<QString> manager = manager_folder(helper().get_morvek_root_dir()))
        installed.append(*manager);
    return installed;
}

// Every listed tool's name once for each installed folder of it that is older than its newest
// version, in the list's order. The list's versions begin with "v", a folder's version text does
// not: it is compared with the "v" put back, since a leading "v" is a text part of the key of its
// own and would otherwise make every listed version the greater (v1.0 > 2.0).
QStringList updatable_tools(const QList<VersionEntry>& entries, const QStringList& installed) {
    QStringList updatable;
    for (const VersionEntry& entry : entries) {
        const QString latest = entry.newest();
        if (latest.isEmpty())
            continue;
        const VersionKey latest_key = loose_version(latest);
        for (const QString& folder : installed)
            if (tool_name_of(folder) == entry.name &&
                loose_version(QStringLiteral("v") + version_text_of(folder)) < latest_key)
                updatable.append(entry.name);
    }
    return updatable;
}

}  // namespace

void show_updates() {
    const SettingsMap settings = helper().load_settings();
    if (value_at(settings, setting::SHOW_UPDATE_NOTIFICATION) != TRUE_TEXT)
        return;

    const QList<VersionEntry> entries = read_version_list(get_versions_all_tools(), MalformedEntry::Fail);
    const QStringList updatable = updatable_tools(entries, installed_tools());
    if (!updatable.isEmpty())
        show_notification(updatable);
}

UpdateNotification* show_notification(const QStringList& tools_list) {
    state().notification.close_and_forget();
    auto* popup = new UpdateNotification(tools_list);
    state().notification.bind(popup);
    popup->show();
    popup->raise();
    return popup;
}

}  // namespace toklo
