#pragma once
// The one request to the web service: the form body, the endpoint (preset, legacy or discovered),
// the proxy rules and the transport that carries it (libcurl's is in curl_transport.h).

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

#include "core/answer_map.h"

namespace toklo {

// A request: (name, value) pairs in the order they are sent; the first is "a" with the action.
// Whole-number values are given as their decimal digits.
using FormPair = QPair<QString, QString>;
using Request = QList<FormPair>;

// The application/x-www-form-urlencoded body of a request: UTF-8 bytes; letters, digits and
// "-._~" kept, a blank as "+", every other byte as "%" and two upper-case hexadecimal digits.
QByteArray form_body(const Request& data);

// Which proxy one request goes through.
struct ProxyChoice {
    // True: as the process environment says (the HTTP client's own rules). False: `address`, or
    // no proxy at all when it is empty.
    bool from_environment = true;
    QString address;
};

// How a request reaches the network.
class Transport {
public:
    virtual ~Transport() = default;
    // POSTs `body` as a form to `url` and returns the whole answer body. Throws Error of kind
    // Connection (refused, name look-up, TLS or certificate, broken transfer, an answer over the
    // size limit, a redirect refused), Timeout (connecting, a stalled transfer or the whole
    // request over its limit, web_limits.h), HttpStatus (status 400 or above) or OS (an address
    // the client cannot use).
    virtual QByteArray post(const QString& url, const QByteArray& body, const ProxyChoice& proxy) = 0;
};

// Whether a redirect from `from` to `to` may be followed, and if not, why: only to http or https,
// never from https down to http, and a redirect that sends the form again (`repost`: 307 or 308
// while the form is still being sent) only to `origin_host`, the host the form was first sent
// to. Empty when it may be followed.
QString redirect_refusal(const QString& from, const QString& to, bool repost, const QString& origin_host);

// The transport in force: libcurl, unless a test has put another in place.
Transport& transport();
// Puts `t` in place (nullptr: back to libcurl); returns the one it replaces (nullptr for libcurl).
Transport* set_transport(Transport* t);

// Receives the request and the answer text when a caller asks to see them (display_data).
using DisplayHook = std::function<void(const Request& data, const QString& answer)>;
// Sets the hook (an empty one writes to standard output); returns the previous one.
DisplayHook set_display_hook(DisplayHook hook);

// Finds the endpoint: asks the route addresses in order (https, then http) and returns
// protocol + ":" + uri of the first good answer. Stores nothing. An answer that cannot be read, or
// that names an address without a host or of a scheme other than http and https, is a failure of
// that route address; the failure at the last address reaches the caller.
QString get_route();

// Applies the legacy-endpoint switch: when MORVEK_USE_LEGACY_API is present (even empty) the
// legacy endpoint becomes the endpoint of the process.
void set_api_lookup();

// An answer body as it came, before decoding, and the address that gave it.
struct RawAnswer {
    QByteArray body;
    QString source;
};

// Sends `data` to the endpoint (running discovery first when MORVEK_ROUTE is missing or empty) and
// returns the answer body undecoded. Every failure of the exchange reaches the caller.
RawAnswer request_raw(const Request& data);

// As request_raw, the answer text decoded strictly from UTF-8 (decode_answer).
QString request_text(const Request& data, bool display_data = false);

// As request_text, parsed into the answer map.
AnswerMap request_to_db(const Request& data, bool display_data = false);

}  // namespace toklo
