/*
 * Sends form requests to the web service and turns the replies into text or key maps.
 * request_to_db builds on request_text, which builds on request_raw; that one finds the endpoint,
 * picks the proxy and posts through transport(). The endpoint is kept in the environment variable
 * named by MORVEK_ROUTE, filled by set_api_lookup or, on the first request that finds it empty, by
 * get_route. The replaceable transport and display hook are process-wide state without locking.
 */
#include "core/web_client.h"

#include <QUrl>
#include <QtGlobal>
#include <cstdio>

#include "core/constants.h"
#include "core/curl_transport.h"
#include "core/errors.h"
#include "core/platform.h"

namespace toklo {

// ---- form body ---------------------------------------------------------------------------------

namespace {

// Works on UTF-8 bytes, not characters, and writes a blank as "+" in the form manner: "é b"
// becomes "%C3%A9+b".
void append_encoded(QByteArray& out, const QString& text) {
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            out.append(static_cast<char>(c));
        } else if (c == ' ') {
            out.append('+');
        } else {
            out.append('%');
            out.append(hex[c >> 4]);
            out.append(hex[c & 0x0F]);
        }
    }
}

}  // namespace

QByteArray form_body(const Request& data) {
    QByteArray body;
    for (const FormPair& pair : data) {
        // The "=" below is written even for an empty name and value, so the body is non-empty
        // after the first pair and no separator is lost.
        if (!body.isEmpty())
            body.append('&');
        append_encoded(body, pair.first);
        body.append('=');
        append_encoded(body, pair.second);
    }
    return body;
}

// ---- the transport and the display ------------------------------------------------------------

namespace {

// Not owned: nothing here deletes it, so whoever sets it must keep it alive while it is in use.
// Null selects the curl transport.
Transport* replacement = nullptr;

DisplayHook& display_hook() {
    static DisplayHook hook;
    return hook;
}

void display(const Request& data, const QString& answer) {
    // An installed hook takes the place of the printing; it does not run beside it.
    if (display_hook()) {
        display_hook()(data, answer);
        return;
    }
    QStringList pairs;
    for (const FormPair& pair : data)
        pairs << QStringLiteral("('%1', '%2')").arg(pair.first, pair.second);
    // Both texts go into one arg call, so a "%2" inside the sent values is not taken for a place
    // marker.
    const QByteArray text = QStringLiteral("data send:  [%1]\npage content:  %2\n")
                                .arg(pairs.join(QStringLiteral(", ")), answer)
                                .toUtf8();
    // Written by length rather than as a C string, so a NUL in the answer does not cut the output
    // short.
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    std::fflush(stdout);
}

// A discovered route must be an absolute http or https address with a host.
void check_route(const QString& route, const QString& source) {
    const QUrl url(route, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty()) {
        fail(ErrorKind::OS,
             QStringLiteral("route discovery at %1 named an address that cannot serve requests: %2").arg(source, route));
    }
}

}  // namespace

Transport& transport() { return replacement ? *replacement : curl_transport(); }

// Returns the earlier replacement, or null if there was none, so that a caller can put it back by
// passing it in again.
Transport* set_transport(Transport* t) {
    Transport* previous = replacement;
    replacement = t;
    return previous;
}

DisplayHook set_display_hook(DisplayHook hook) {
    DisplayHook previous = std::move(display_hook());
    display_hook() = std::move(hook);
    return previous;
}

// An empty result means the redirect may be followed; otherwise the text is the reason for
// refusing. The target's host is lower-cased before the comparison, so origin_host must come in
// lower case.
QString redirect_refusal(const QString& from, const QString& to, bool repost, const QString& origin_host) {
    const QUrl source(from);
    const QUrl target(to);
    const QString old_scheme = source.scheme().toLower();
    const QString new_scheme = target.scheme().toLower();
    if (!target.isValid() || (new_scheme != QLatin1String("http") && new_scheme != QLatin1String("https")))
        return QStringLiteral("only http and https addresses are followed");
    if (old_scheme == QLatin1String("https") && new_scheme != QLatin1String("https"))
        return QStringLiteral("an https request is never continued over plain http");
    if (repost && target.host().toLower() != origin_host)
        return QStringLiteral("the form is never sent again to another host");
    return QString();
}

// ---- requests ----------------------------------------------------------------------------------

QString get_route() {
    const Request route_request{{QStringLiteral("a"), QStringLiteral("route")}};
    const QByteArray body = form_body(route_request);
    const QStringList addresses = ROUTES();
    for (int i = 0; i < addresses.size(); ++i) {
        const QString& address = addresses[i];
        // Posts straight through the transport: request_raw would call back into get_route while
        // no route is set. A failure at one address, including an incomplete answer or a bad
        // route, moves on to the next.
        try {
            // Discovery goes out as the process environment says; it installs no proxy.
            const AnswerMap answer = get_keys(decode_answer(transport().post(address, body, ProxyChoice{}), address));
            for (const char* key : {"protocol", "uri"})
                if (!answer.contains(QLatin1String(key)))
                    fail(ErrorKind::Key,
                         QStringLiteral("the route answer of %1 has no \"%2\"").arg(address, QLatin1String(key)));
            const QString route = answer.value(QStringLiteral("protocol")) + QLatin1Char(':') +
                                  answer.value(QStringLiteral("uri"));
            check_route(route, address);
            return route;
        } catch (const Error&) {
            if (i + 1 == addresses.size())
                throw;  // the last address's failure reaches the caller
        }
    }
    // Reached only when ROUTES() is empty, since the last address either returns or throws.
    fail(ErrorKind::Runtime, QStringLiteral("no route address"));
}

void set_api_lookup() {
    // The variable's presence is what counts, even with an empty value. A route stored here lets
    // request_raw skip discovery.
    if (qEnvironmentVariableIsSet("MORVEK_USE_LEGACY_API"))
        product().set_env(MORVEK_ROUTE, legacy_endpoint());
}

RawAnswer request_raw(const Request& data) {
    const QByteArray route_name = MORVEK_ROUTE.toLatin1();
    // Empty counts as unset. If get_route throws, nothing is stored, so the next request tries
    // discovery again.
    if (qEnvironmentVariable(route_name.constData()).isEmpty()) {
        const QString route = get_route();
        product().set_env(MORVEK_ROUTE, route);
    }
    const QString endpoint = qEnvironmentVariable(route_name.constData());
    const QByteArray body = form_body(data);

    // The proxy is decided afresh for every request; with the proxy off nothing of an earlier
    // request's proxy stays in force.
    ProxyChoice proxy;
    if (helper().use_proxy()) {
        const QMap<QString, QString> proxies = helper().get_proxy();
        proxy.from_environment = false;
        // The key is the endpoint's own scheme; a map without it yields an empty address, while
        // the environment's proxy stays ruled out.
        proxy.address = proxies.value(QUrl(endpoint).scheme().toLower());
    }

    return RawAnswer{transport().post(endpoint, body, proxy), endpoint};
}

QString request_text(const Request& data, bool display_data) {
    const RawAnswer raw = request_raw(data);
    const QString answer = decode_answer(raw.body, raw.source);
    // Shown after decoding but before request_to_db extracts the keys, so an answer that get_keys
    // rejects has already been displayed.
    if (display_data)
        display(data, answer);
    return answer;
}

AnswerMap request_to_db(const Request& data, bool display_data) { return get_keys(request_text(data, display_data)); }

}  // namespace toklo
