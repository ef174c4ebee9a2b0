/*
 * Parses an address and checks its scheme before the desktop sees it, since the desktop's handler
 * also takes other schemes, such as file or mailto.
 */
#include "core/browser.h"

#include <QDesktopServices>
#include <QUrl>

#include "core/helpers.h"

namespace toklo {

bool open_web_page(const QString& address) {
    const QUrl url(address, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    // Text without a scheme, such as "page.html", can parse as a valid relative URL; the scheme
    // test refuses it.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        write_log_quietly(QStringLiteral("not opened in the web browser (only http and https addresses are): %1")
                              .arg(address));
        return false;
    }
    QDesktopServices::openUrl(url);
    return true;
}

}  // namespace toklo
