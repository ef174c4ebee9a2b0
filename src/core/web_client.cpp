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

// libcurl's global set-up, done at the first request (never when the module is loaded).
void initialise_curl() {
    static std::once_flag once;
    static CURLcode result = CURLE_OK;
    std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (result != CURLE_OK)
        fail(ErrorKind::Connection,
             QStringLiteral("the HTTP client cannot start: %1").arg(QString::fromUtf8(curl_easy_strerror(result))));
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
                         QStringLiteral("request to %1 failed: more than %2 redirects").arg(url).arg(MAX_REDIRECTS));
                const bool repost = posting && (hop.status == 307 || hop.status == 308);
                if (origin_host.isNull())
                    origin_host = QUrl(url).host().toLower();
                const QString refusal = redirect_refusal(address, hop.location, repost, origin_host);
                if (!refusal.isEmpty())
                    fail(ErrorKind::Connection,
                         QStringLiteral("request to %1 failed: redirect to %2 refused: %3").arg(url, hop.location, refusal));
                posting = repost;
                address = hop.location;
                continue;
            }
            if (hop.status >= 400)
                fail(ErrorKind::HttpStatus, QStringLiteral("request to %1 failed: HTTP status %2").arg(url).arg(hop.status));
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
        if (left_ms <= 0)
            fail(ErrorKind::Timeout, QStringLiteral("request to %1 failed: no complete answer within the %2 s limit")
                                         .arg(address)
                                         .arg(limits.request_ms / 1000));

        // One handle per exchange: no connection, cookie or cache outlives it.
        std::unique_ptr<CURL, void (*)(CURL*)> handle(curl_easy_init(), curl_easy_cleanup);
        if (!handle)
            fail(ErrorKind::Connection, QStringLiteral("request to %1 failed: the HTTP client cannot start").arg(address));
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
                fail(ErrorKind::Connection, QStringLiteral("request to %1 failed: the HTTP client refused option %2: %3")
                                                .arg(address)
                                                .arg(static_cast<int>(option))
                                                .arg(QString::fromUtf8(curl_easy_strerror(code))));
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

        // Time: connecting, a stalled transfer, and the whole request.
        set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::min(limits.connect_ms, left_ms)));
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
        run_blocking([&] { result = curl_easy_perform(h); });
        if (answer.too_large || result == CURLE_FILESIZE_EXCEEDED)
            fail(ErrorKind::Connection, QStringLiteral("request to %1 failed: the answer is larger than the %2 limit")
                                            .arg(address, size_text(limits.answer_bytes)));
        if (result != CURLE_OK) {
            QString cause = error[0] ? QString::fromUtf8(error) : QString::fromUtf8(curl_easy_strerror(result));
            cause = mask_proxy_text(cause, proxy_secrets(proxy));
            // The whole request's limit, rather than a stall or a slow connect, ended it when the
            // exchange used up all the time it was given.
            curl_off_t took_us = 0;
            curl_easy_getinfo(h, CURLINFO_TOTAL_TIME_T, &took_us);
            if (result == CURLE_OPERATION_TIMEDOUT && took_us >= (left_ms - 5) * 1000)
                cause = QStringLiteral("no complete answer within the %1 s limit (%2)")
                            .arg(limits.request_ms / 1000)
                            .arg(cause);
            fail(kind_of(result), QStringLiteral("request to %1 failed: %2").arg(address, cause));
        }

        Hop hop;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &hop.status);
        char* location = nullptr;
        if (curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
            hop.location = QString::fromUtf8(location);
        hop.answer = answer.bytes;
        return hop;
    }

    static ErrorKind kind_of(CURLcode code) {
        switch (code) {
        case CURLE_OPERATION_TIMEDOUT: return ErrorKind::Timeout;
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT: return ErrorKind::OS;
        default: return ErrorKind::Connection;
        }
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
