#include "core/web_client.h"

#include <curl/curl.h>

#include <QElapsedTimer>
#include <QRunnable>
#include <QThreadPool>
#include <QUrl>
#include <QtGlobal>
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>

#include "core/constants.h"
#include "core/errors.h"
#include "core/platform.h"
#include "core/proxy_text.h"
#include "core/web_limits.h"

namespace toklo {

// ---- form body ---------------------------------------------------------------------------------

namespace {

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
        if (!body.isEmpty())
            body.append('&');
        append_encoded(body, pair.first);
        body.append('=');
        append_encoded(body, pair.second);
    }
    return body;
}

// ---- the HTTP client ---------------------------------------------------------------------------

namespace {

constexpr int MAX_REDIRECTS = 10;

// The sentences of this system for failures whose causes the artist could not read.
const QString CLIENT_CANNOT_START = QStringLiteral("The manager's web client could not start.");
const QString REDIRECT_REFUSED = QStringLiteral("The web service sent the request on to an address it may not go to.");

// Whether an exchange's answer has begun in time: at most first_byte_ms from the request sent (the
// connection made, the form handed over) to the first byte of the answer. libcurl has no such
// limit for HTTP; its progress callback, which it calls at least once a second, ends the exchange.
struct FirstByteWatch {
    CURL* handle = nullptr;
    qint64 limit_ms = 0;
    QElapsedTimer clock;   // started with the exchange
    qint64 sent_ms = -1;   // when the request was seen sent, on `clock`
    bool begun = false;    // a line of the answer's head came
    bool expired = false;  // the watch ended the exchange

    // A line of the answer's head. Lines that come before the request is sent (a proxy's answer
    // to the tunnel's CONNECT) are not the answer.
    static size_t on_header(char*, size_t size, size_t count, void* target) {
        auto* watch = static_cast<FirstByteWatch*>(target);
        curl_off_t sending_us = 0;
        if (curl_easy_getinfo(watch->handle, CURLINFO_PRETRANSFER_TIME_T, &sending_us) == CURLE_OK && sending_us > 0)
            watch->begun = true;
        return size * count;
    }
    static int on_progress(void* target, curl_off_t, curl_off_t, curl_off_t upload_total, curl_off_t uploaded) {
        auto* watch = static_cast<FirstByteWatch*>(target);
        if (watch->begun)
            return 0;
        if (watch->sent_ms < 0) {
            curl_off_t sending_us = 0;
            curl_easy_getinfo(watch->handle, CURLINFO_PRETRANSFER_TIME_T, &sending_us);
            if (sending_us <= 0 || uploaded < upload_total)
                return 0;  // still connecting or sending: the connect and stall limits apply
            watch->sent_ms = watch->clock.elapsed();
        }
        watch->expired = watch->clock.elapsed() - watch->sent_ms >= watch->limit_ms;
        return watch->expired ? 1 : 0;  // non-zero ends the exchange (CURLE_ABORTED_BY_CALLBACK)
    }
};

// How a failed exchange ended, beyond libcurl's code.
struct FailedExchange {
    CURLcode result = CURLE_OK;
    QString cause;                // libcurl's own words, for the log
    bool connected = false;       // the connection, with its TLS handshake, was made
    bool first_byte_late = false;  // the first-byte limit ended it
    bool whole_time_used = false;  // it used up all the time the request had left
};

// The error of a failed exchange: libcurl's own words for the log and the Python caller, and the
// sentence of this system that a message shows the artist.
[[noreturn]] void fail_exchange(const QString& address, const FailedExchange& failed, const WebLimits& limits) {
    const QString request = QStringLiteral("request to %1 failed: ").arg(address);
    const auto seconds = [](qint64 ms) { return QString::number((ms + 999) / 1000); };
    if (failed.first_byte_late)
        fail(ErrorKind::Timeout,
             request + QStringLiteral("no answer began within the %1 s limit").arg(seconds(limits.first_byte_ms)),
             QStringLiteral("The web service did not answer within %1 s.").arg(seconds(limits.first_byte_ms)));
    if (failed.result == CURLE_OPERATION_TIMEDOUT) {
        if (failed.whole_time_used)
            fail(ErrorKind::Timeout,
                 request + QStringLiteral("no complete answer within the %1 s limit (%2)")
                               .arg(seconds(limits.request_ms), failed.cause),
                 QStringLiteral("The web service's answer did not come whole within %1 s.")
                     .arg(seconds(limits.request_ms)));
        if (!failed.connected)
            fail(ErrorKind::Timeout, request + failed.cause,
                 QStringLiteral("The web service could not be reached within %1 s.").arg(seconds(limits.connect_ms)));
        fail(ErrorKind::Timeout, request + failed.cause,
             QStringLiteral("The exchange with the web service stalled: no data for %1 s.").arg(seconds(limits.stall_ms)));
    }
    QString sentence;
    ErrorKind kind = ErrorKind::Connection;
    switch (failed.result) {
    case CURLE_COULDNT_RESOLVE_HOST:
        sentence = QStringLiteral("The web service's address could not be found. Please check the internet connection.");
        break;
    case CURLE_COULDNT_RESOLVE_PROXY:
        sentence = QStringLiteral("The proxy's address could not be found. Please check the proxy settings.");
        break;
    case CURLE_COULDNT_CONNECT:
        sentence = QStringLiteral("No connection to the web service could be made. Please check the internet "
                                  "connection and the proxy settings.");
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
        sentence = QStringLiteral("The web service's certificate could not be verified.");
        break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
        sentence = QStringLiteral("No secure connection to the web service could be made.");
        break;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        sentence = QStringLiteral("The connection to the web service broke off.");
        break;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        kind = ErrorKind::OS;
        sentence = QStringLiteral("The web service's address cannot be used.");
        break;
    default:
        sentence = QStringLiteral("The exchange with the web service failed.");
        break;
    }
    fail(kind, request + failed.cause, sentence);
}

// libcurl's global set-up, done at the first request (never when the module is loaded).
void initialise_curl() {
    static std::once_flag once;
    static CURLcode result = CURLE_OK;
    std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (result != CURLE_OK)
        fail(ErrorKind::Connection,
             QStringLiteral("the HTTP client cannot start: %1").arg(QString::fromUtf8(curl_easy_strerror(result))),
             CLIENT_CANNOT_START);
}

// Answers up to this size are collected in a buffer that the thread keeps for its next exchange:
// requests in a row then neither allocate nor touch fresh memory for their answers. The answer
// handed out shares the buffer; should the caller still hold it at the thread's next exchange, that
// exchange starts a buffer of its own.
constexpr int KEPT_BUFFER_BYTES = 4 * 1024 * 1024;

// The thread's answer buffer for one exchange, emptied; given up at the end when it grew beyond
// KEPT_BUFFER_BYTES.
struct AnswerBuffer {
    QByteArray& bytes;
    AnswerBuffer() : bytes(kept()) { bytes.resize(0); }  // keeps its room when reserved and not shared
    ~AnswerBuffer() {
        if (bytes.capacity() > KEPT_BUFFER_BYTES)
            bytes = QByteArray();
    }
    static QByteArray& kept() {
        thread_local QByteArray buffer;
        return buffer;
    }
};

// The answer body of one exchange, never more than `limit` bytes of it.
struct Collected {
    CURL* handle = nullptr;
    QByteArray& bytes;
    qint64 limit = 0;
    bool too_large = false;
    bool sized = false;  // room made for the length the answer announced
};

size_t collect(char* data, size_t size, size_t count, void* target) {
    auto* collected = static_cast<Collected*>(target);
    const size_t length = size * count;
    if (collected->bytes.size() + static_cast<qint64>(length) > collected->limit) {
        collected->too_large = true;
        return 0;  // ends the transfer with CURLE_WRITE_ERROR
    }
    if (!collected->sized) {
        // One buffer of the announced length (never more than the limit) instead of growing and
        // copying it piece by piece; an answer without a length grows as it comes.
        collected->sized = true;
        curl_off_t announced = -1;
        if (curl_easy_getinfo(collected->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
            announced > 0)
            collected->bytes.reserve(static_cast<int>(std::min<qint64>(announced, collected->limit)));
    }
    collected->bytes.append(data, static_cast<int>(length));
    return length;
}

// What a failure's text may name of the proxy: its password never.
QStringList proxy_secrets(const ProxyChoice& proxy) {
    return proxy.from_environment ? environment_proxy_passwords()
                                  : QStringList{split_proxy_address(proxy.address).password};
}

// The threads that make the HTTPS exchanges. The calling thread waits (letting the host's
// interpreter go on meanwhile), and the exchange runs on a thread of the web client's own, whose
// memory serves the HTTP client and its TLS library alone: the many small allocations of a TLS
// connection cost several times as much in the heap of a long-running host that is full of freed
// objects (the windows of a session). A plain HTTP exchange allocates little and stays on the
// calling thread, which spares it the hand-over. A thread serves one exchange at a time; an idle
// one ends after a minute.
QThreadPool& exchange_threads() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool();  // never deleted: idle threads end by themselves
        p->setMaxThreadCount(64);     // as many exchanges at a time as there are callers
        p->setExpiryTimeout(60'000);
        return p;
    }();
    return *pool;
}

// Runs `make` on one of the exchange threads and returns its result, or throws what it threw.
template <typename Make>
auto on_exchange_thread(Make make) -> decltype(make()) {
    using Result = decltype(make());
    struct Job {
        std::mutex mutex;
        std::condition_variable done_changed;
        bool done = false;
        std::optional<Result> result;
        std::exception_ptr error;
    };
    auto job = std::make_shared<Job>();
    exchange_threads().start(QRunnable::create([job, make = std::move(make)]() mutable {
        std::optional<Result> result;
        std::exception_ptr error;
        try {
            result.emplace(make());
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(job->mutex);
        job->result = std::move(result);
        job->error = error;
        job->done = true;
        job->done_changed.notify_all();
    }));
    run_blocking([&] {  // the exchange's own waits run on its thread, outside the interpreter's lock
        std::unique_lock<std::mutex> lock(job->mutex);
        job->done_changed.wait(lock, [&] { return job->done; });
    });
    if (job->error)
        std::rethrow_exception(job->error);
    return std::move(*job->result);
}

bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One exchange: the request to one address and its answer.
struct Hop {
    long status = 0;
    QByteArray answer;
    QString location;  // where a redirect points, resolved against the address
};

class CurlTransport final : public Transport {
public:
    QByteArray post(const QString& url, const QByteArray& body, const ProxyChoice& proxy) override {
        initialise_curl();
        QElapsedTimer clock;
        clock.start();

        // The form goes to the first address and, on a redirect that keeps the form (307, 308),
        // again only to that address's host; 301, 302 and 303 go on without it.
        QString origin_host;  // found at the first redirect
        QString address = url;
        bool posting = true;
        for (int redirects = 0;; ++redirects) {
            const QByteArray* sent = posting ? &body : nullptr;
            const Hop hop = address.startsWith(QLatin1String("https:"), Qt::CaseInsensitive)
                                ? on_exchange_thread([&] { return exchange(address, sent, proxy, clock); })
                                : exchange(address, sent, proxy, clock);
            if (is_redirect(hop.status) && !hop.location.isEmpty()) {
                if (redirects == MAX_REDIRECTS)
                    fail(ErrorKind::Connection,
                         QStringLiteral("request to %1 failed: more than %2 redirects").arg(url).arg(MAX_REDIRECTS),
                         REDIRECT_REFUSED);
                const bool repost = posting && (hop.status == 307 || hop.status == 308);
                if (origin_host.isNull())
                    origin_host = QUrl(url).host().toLower();
                const QString refusal = redirect_refusal(address, hop.location, repost, origin_host);
                if (!refusal.isEmpty())
                    fail(ErrorKind::Connection,
                         QStringLiteral("request to %1 failed: redirect to %2 refused: %3").arg(url, hop.location, refusal),
                         REDIRECT_REFUSED);
                posting = repost;
                address = hop.location;
                continue;
            }
            if (hop.status >= 400)
                fail(ErrorKind::HttpStatus, QStringLiteral("request to %1 failed: HTTP status %2").arg(url).arg(hop.status),
                     QStringLiteral("The web service answered with an error (HTTP status %1).").arg(hop.status));
            return hop.answer;
        }
    }

private:
    // One request to `address` (a POST of `body`, or a GET without one), within what is left of
    // the request's time.
    static Hop exchange(const QString& address, const QByteArray* body, const ProxyChoice& proxy,
                        const QElapsedTimer& clock) {
        const WebLimits& limits = web_limits();
        const qint64 left_ms = limits.request_ms - clock.elapsed();
        if (left_ms <= 0) {
            FailedExchange late;
            late.result = CURLE_OPERATION_TIMEDOUT;
            late.cause = QStringLiteral("no time left");
            late.whole_time_used = true;
            fail_exchange(address, late, limits);
        }

        // One handle per exchange: no connection, cookie or cache outlives it.
        std::unique_ptr<CURL, void (*)(CURL*)> handle(curl_easy_init(), curl_easy_cleanup);
        if (!handle)
            fail(ErrorKind::Connection, QStringLiteral("request to %1 failed: the HTTP client cannot start").arg(address),
                 CLIENT_CANNOT_START);
        CURL* h = handle.get();

        curl_slist* raw_headers = nullptr;
        if (body)
            raw_headers = curl_slist_append(raw_headers, "Content-type: application/x-www-form-urlencoded");
        raw_headers = curl_slist_append(raw_headers, "Expect:");  // send the body without waiting
        std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(raw_headers, curl_slist_free_all);

        const QByteArray target = address.toUtf8();
        AnswerBuffer buffer;
        Collected answer{h, buffer.bytes};
        answer.limit = limits.answer_bytes;
        char error[CURL_ERROR_SIZE] = {0};
        // Every option must take: a libcurl that ignored, say, the protocol limits or the
        // certificate checks would make the request unsafe.
        auto set = [&](CURLoption option, auto value) {
            const CURLcode code = curl_easy_setopt(h, option, value);
            if (code != CURLE_OK)
                fail(ErrorKind::Connection,
                     QStringLiteral("request to %1 failed: the HTTP client refused option %2: %3")
                         .arg(address)
                         .arg(static_cast<int>(option))
                         .arg(QString::fromUtf8(curl_easy_strerror(code))),
                     CLIENT_CANNOT_START);
        };

        set(CURLOPT_URL, target.constData());
        set(CURLOPT_ERRORBUFFER, error);
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        // Redirects are followed by post(), which decides where the form may go.
        set(CURLOPT_FOLLOWLOCATION, 0L);
        if (body) {
            set(CURLOPT_POST, 1L);
            set(CURLOPT_POSTFIELDS, body->constData());
            set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
        } else {
            set(CURLOPT_HTTPGET, 1L);
        }
        set(CURLOPT_HTTPHEADER, headers.get());
        set(CURLOPT_WRITEFUNCTION, &collect);
        set(CURLOPT_WRITEDATA, &answer);
        set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.answer_bytes));

        // Time: connecting, the answer's first byte, a stalled transfer, and the whole request.
        set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::min(limits.connect_ms, left_ms)));
        FirstByteWatch first_byte;
        first_byte.handle = h;
        first_byte.limit_ms = limits.first_byte_ms;
        set(CURLOPT_HEADERFUNCTION, &FirstByteWatch::on_header);
        set(CURLOPT_HEADERDATA, &first_byte);
        set(CURLOPT_XFERINFOFUNCTION, &FirstByteWatch::on_progress);
        set(CURLOPT_XFERINFODATA, &first_byte);
        set(CURLOPT_NOPROGRESS, 0L);
        set(CURLOPT_LOW_SPEED_LIMIT, 1L);
        set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max<qint64>(1, limits.stall_ms / 1000)));
        set(CURLOPT_TIMEOUT_MS, static_cast<long>(left_ms));

        // Certificates are always verified, against the process default: the client's own store,
        // or the file and folder that SSL_CERT_FILE and SSL_CERT_DIR name.
        set(CURLOPT_SSL_VERIFYPEER, 1L);
        set(CURLOPT_SSL_VERIFYHOST, 2L);
        set(CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
        set(CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
        const QByteArray ca_file = qEnvironmentVariable("SSL_CERT_FILE").toLocal8Bit();
        const QByteArray ca_dir = qEnvironmentVariable("SSL_CERT_DIR").toLocal8Bit();
        if (!ca_file.isEmpty()) {
            set(CURLOPT_CAINFO, ca_file.constData());
            set(CURLOPT_PROXY_CAINFO, ca_file.constData());
        }
        if (!ca_dir.isEmpty()) {
            set(CURLOPT_CAPATH, ca_dir.constData());
            set(CURLOPT_PROXY_CAPATH, ca_dir.constData());
        }

        // Without a choice of ours libcurl follows the environment (http_proxy, https_proxy, ...);
        // an empty address turns every proxy off, the environment's included. The credentials go
        // apart from the address (percent-decoded, as in an address), so that a password may hold
        // any character and never appears in the client's messages.
        const ProxyAddress proxy_parts = split_proxy_address(proxy.address);
        const QByteArray proxy_address = proxy_parts.address.toUtf8();
        const QByteArray proxy_user = QByteArray::fromPercentEncoding(proxy_parts.user.toUtf8());
        const QByteArray proxy_password = QByteArray::fromPercentEncoding(proxy_parts.password.toUtf8());
        if (!proxy.from_environment) {
            set(CURLOPT_PROXY, proxy_address.constData());
            if (proxy_parts.has_user)
                set(CURLOPT_PROXYUSERNAME, proxy_user.constData());
            if (proxy_parts.has_password)
                set(CURLOPT_PROXYPASSWORD, proxy_password.constData());
        }

        CURLcode result = CURLE_OK;
        run_blocking([&] {
            first_byte.clock.start();
            result = curl_easy_perform(h);
        });
        if (answer.too_large || result == CURLE_FILESIZE_EXCEEDED)
            fail(ErrorKind::Connection,
                 QStringLiteral("request to %1 failed: the answer is larger than the %2 limit")
                     .arg(address, size_text(limits.answer_bytes)),
                 QStringLiteral("The web service's answer is larger than %1.").arg(size_text(limits.answer_bytes)));
        if (result != CURLE_OK) {
            FailedExchange failed;
            failed.result = result;
            failed.cause = mask_proxy_text(error[0] ? QString::fromUtf8(error) : QString::fromUtf8(curl_easy_strerror(result)),
                                           proxy_secrets(proxy));
            failed.first_byte_late = result == CURLE_ABORTED_BY_CALLBACK && first_byte.expired;
            curl_off_t connected_us = 0;
            curl_easy_getinfo(h, CURLINFO_PRETRANSFER_TIME_T, &connected_us);
            failed.connected = connected_us > 0;
            // The whole request's limit, rather than a stall or a slow connect, ended it when the
            // exchange used up all the time it was given.
            curl_off_t took_us = 0;
            curl_easy_getinfo(h, CURLINFO_TOTAL_TIME_T, &took_us);
            failed.whole_time_used = took_us >= (left_ms - 5) * 1000;
            fail_exchange(address, failed, limits);
        }

        Hop hop;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &hop.status);
        char* location = nullptr;
        if (curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
            hop.location = QString::fromUtf8(location);
        hop.answer = answer.bytes;
        return hop;
    }

};

Transport* replacement = nullptr;

DisplayHook& display_hook() {
    static DisplayHook hook;
    return hook;
}

void display(const Request& data, const QString& answer) {
    if (display_hook()) {
        display_hook()(data, answer);
        return;
    }
    QStringList pairs;
    for (const FormPair& pair : data)
        pairs << QStringLiteral("('%1', '%2')").arg(pair.first, pair.second);
    const QByteArray text = QStringLiteral("data send:  [%1]\npage content:  %2\n")
                                .arg(pairs.join(QStringLiteral(", ")), answer)
                                .toUtf8();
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

Transport& transport() {
    static CurlTransport curl;
    return replacement ? *replacement : curl;
}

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
    fail(ErrorKind::Runtime, QStringLiteral("no route address"));
}

void set_api_lookup() {
    if (qEnvironmentVariableIsSet("MORVEK_USE_LEGACY_API"))
        product().set_env(MORVEK_ROUTE, legacy_endpoint());
}

RawAnswer request_raw(const Request& data) {
    const QByteArray route_name = MORVEK_ROUTE.toLatin1();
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
        proxy.address = proxies.value(QUrl(endpoint).scheme().toLower());
    }

    return RawAnswer{transport().post(endpoint, body, proxy), endpoint};
}

QString request_text(const Request& data, bool display_data) {
    const RawAnswer raw = request_raw(data);
    const QString answer = decode_answer(raw.body, raw.source);
    if (display_data)
        display(data, answer);
    return answer;
}

AnswerMap request_to_db(const Request& data, bool display_data) { return get_keys(request_text(data, display_data)); }

}  // namespace toklo
