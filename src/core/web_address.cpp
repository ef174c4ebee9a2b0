/*
 * Builds a page address by appending percent-encoded segments to the scheme and web_host(), then
 * lets QUrl check the finished text. The one-segment form hands over to the list form, so both
 * pass the same checks.
 */
#include "core/web_address.h"

#include "core/constants.h"
#include "core/errors.h"

namespace toklo {

QUrl web_host_page(const QString& scheme, const QString& segment) {
    return web_host_page(scheme, QStringList{segment});
}

QUrl web_host_page(const QString& scheme, const QStringList& segments) {
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        fail(ErrorKind::Value, QStringLiteral("not a web page scheme: %1").arg(scheme));
    QByteArray address = scheme.toLatin1() + "://" + web_host().toUtf8();
    for (const QString& segment : segments)
        address += '/' + QUrl::toPercentEncoding(segment);
    // The bytes are already encoded: "a/b" arrives as "a%2Fb", and fromEncoded keeps that escape
    // instead of encoding its "%" again.
    QUrl url = QUrl::fromEncoded(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        fail(ErrorKind::Value, QStringLiteral("not a web page address: %1").arg(QString::fromUtf8(address)));
    return url;
}

}  // namespace toklo
