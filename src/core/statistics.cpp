/*
 * Decides whether usage statistics go out and sends them as one form request.
 * set_send_statistic_state copies a switched-off setting into the process environment, and
 * send_statistics looks only at that variable, so the first must run before the second for the
 * setting to count.
 */
#include "core/statistics.h"

#include <QtGlobal>

#include "core/errors.h"
#include "core/machine_id.h"
#include "core/platform.h"
#include "core/settings_keys.h"
#include "core/web_client.h"

namespace toklo {

QString os_name() {
#if defined(Q_OS_MACOS)
    return QStringLiteral("Darwin");
#elif defined(Q_OS_WIN)
    return QStringLiteral("Windows");
#else
    return QStringLiteral("Linux");
#endif
}

void set_send_statistic_state() {
    const SettingsMap settings = helper().load_settings();
    const auto it = settings.constFind(setting::SEND_STATISTICS);
    if (it == settings.constEnd())
        fail(ErrorKind::Key, setting::SEND_STATISTICS);
    if (it.value() == FALSE_TEXT)
        product().set_env(QStringLiteral("MORVEK_SEND_STATISTICS"), FALSE_TEXT);
}

void send_statistics(const QString& tool) {
    // Tested before anything is gathered, so a switched-off process makes no request; an unset
    // variable reads as empty and therefore sends.
    if (qEnvironmentVariable("MORVEK_SEND_STATISTICS") == FALSE_TEXT)
        return;
    const QString version_nuke = nuke().env(QStringLiteral("NukeVersionString"));
    const QString os = os_name();
    const QString macid = *get_primary_mid(QStringLiteral("plain"));
    request_to_db({{QStringLiteral("a"), QStringLiteral("send_statistics")},
                   {QStringLiteral("macid"), macid},
                   {QStringLiteral("tool"), tool},
                   {QStringLiteral("os"), os},
                   {QStringLiteral("version_nuke"), version_nuke}});
}

}  // namespace toklo
