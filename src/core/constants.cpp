/*
 * Holds shared label markup and variable names, and builds the web service's addresses from hosts
 * fixed at build time.
 */
#include "core/constants.h"

#include "build_config.h"

namespace toklo {

const QString ALWAYS_LOAD = QStringLiteral("<font color=#006600><b>always load</b></font>");
const QString LATEST_VERSION_INSTALLED =
    QStringLiteral("<font color=#006600><b>latest version installed</b></font>");
const QString MORVEK_ROUTE = QStringLiteral("MORVEK_ROUTE");
const QString MORVEK_SHOW_WINDOWBAR = QStringLiteral("MORVEK_SHOW_WINDOWBAR");

// QStringLiteral takes only a literal, so each build setting must expand to a quoted string.
QString web_host() { return QStringLiteral(TOKLO_WEB_HOST); }
QString legacy_host() { return QStringLiteral(TOKLO_LEGACY_HOST); }
QString home_page() { return QStringLiteral(TOKLO_HOME_PAGE); }

QStringList ROUTES() {
    // A port in the host setting lands in both addresses, so https and http then use the same
    // port.
    return {QStringLiteral("https://%1/route.php").arg(web_host()),
            QStringLiteral("http://%1/route.php").arg(web_host())};
}

QString legacy_endpoint() { return QStringLiteral("http://%1/action_.php").arg(legacy_host()); }

}  // namespace toklo
