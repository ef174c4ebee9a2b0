#pragma once
// Addresses of pages on the maker's web host.

#include <QString>
#include <QStringList>
#include <QUrl>

namespace toklo {

// scheme + "://" + the maker's web host + "/" + `segment`, the segment percent-encoded whole as
// UTF-8 (every byte but letters, digits and "-._~"), so that whatever it holds ("/", "?", "#",
// "@", blanks) stays inside the one path segment and the address stays on the web host. Fails
// (ErrorKind::Value) for a scheme other than "http" and "https".
QUrl web_host_page(const QString& scheme, const QString& segment);

// As web_host_page, with a path of several segments, each encoded whole ("/" + segment each).
QUrl web_host_page(const QString& scheme, const QStringList& segments);

}  // namespace toklo
