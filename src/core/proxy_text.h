#pragma once
// Proxy addresses and their credentials: splitting an address so that its password never has to
// travel inside it, and masking passwords wherever a proxy text could be shown or logged.

#include <QString>
#include <QStringList>

namespace toklo {

// One proxy address, "[scheme://][user[:password]@]host[:port]". The credentials are what
// stands between the scheme's "//" (or the text's start) and the address's last "@", so a
// password may hold any character ("/", blanks, "@", ":"); the user name ends at the first ":".
struct ProxyAddress {
    QString address;  // the address without credentials
    QString user;     // as written (percent-encoded forms are kept)
    QString password;
    bool has_user = false;
    bool has_password = false;
};
ProxyAddress split_proxy_address(const QString& text);

// `text` as it may be shown or logged. Every one of `passwords` (as written and percent-decoded)
// becomes "****", and so does the password of every "user:password@host" part of an address:
// it runs to the address's last "@", and an address ends where ", " and a scheme label such as
// "https: " begin the next one.
QString mask_proxy_text(const QString& text, const QStringList& passwords = {});

// The passwords of the proxies that the process environment names (http_proxy, https_proxy,
// all_proxy, in either case).
QStringList environment_proxy_passwords();

}  // namespace toklo
