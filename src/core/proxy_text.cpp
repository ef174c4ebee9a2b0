#include "core/proxy_text.h"

#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

namespace toklo {

namespace {

const QString MASK = QStringLiteral("****");

// The length of "scheme://" at the start of `text`, or 0.
int scheme_prefix(const QString& text) {
    static const QRegularExpression scheme(QStringLiteral("\\A[A-Za-z][A-Za-z0-9+.\\-]*://"));
    const QRegularExpressionMatch match = scheme.match(text);
    return match.hasMatch() ? match.capturedLength() : 0;
}

}  // namespace

ProxyAddress split_proxy_address(const QString& text) {
    ProxyAddress out;
    const int at = text.lastIndexOf(QLatin1Char('@'));
    if (at < 0) {  // no credentials (and no scheme to look for)
        out.address = text;
        return out;
    }
    const int start = scheme_prefix(text);
    if (at < start) {
        out.address = text;
        return out;
    }
    const QString userinfo = text.mid(start, at - start);
    const int colon = userinfo.indexOf(QLatin1Char(':'));
    out.has_user = true;
    out.user = colon < 0 ? userinfo : userinfo.left(colon);
    if (colon >= 0) {
        out.has_password = true;
        out.password = userinfo.mid(colon + 1);
    }
    out.address = text.left(start) + text.mid(at + 1);
    return out;
}

QString mask_proxy_text(const QString& text, const QStringList& passwords) {
    QString masked = text;

    QStringList forms;
    for (const QString& password : passwords) {
        if (password.isEmpty())
            continue;
        forms << password << QUrl::fromPercentEncoding(password.toUtf8());
    }
    forms.removeAll(QString());
    std::sort(forms.begin(), forms.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& form : std::as_const(forms))
        masked.replace(form, MASK);

    // user ":" password "@": the password runs to the last "@" before the next address (", " and
    // a scheme label) and never across a "://". A ":" followed by a blank or by "//" is a label or
    // a scheme, not credentials.
    static const QRegularExpression credentials(QStringLiteral(
        "((?:[A-Za-z][A-Za-z0-9+.\\-]*://)?[^\\s/@:,]*):(?!\\s|//)"
        "(?:(?!://|,\\s+[A-Za-z][A-Za-z0-9+.\\-]*:\\s).)*@"));
    masked.replace(credentials, QStringLiteral("\\1:****@"));
    return masked;
}

QStringList environment_proxy_passwords() {
    QStringList out;
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        const ProxyAddress proxy = split_proxy_address(qEnvironmentVariable(name));
        if (proxy.has_password && !proxy.password.isEmpty())
            out << proxy.password;
    }
    return out;
}

}  // namespace toklo
