#include "core/curl_transport.h"

#include <curl/curl.h>

#include <QElapsedTimer>
#include <QRunnable>
#include <QThreadPool>
#include <QUrl>
#include <QtGlobal>
#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>

#include "core/errors.h"
#include "core/platform.h"
#include "core/proxy_text.h"
#include "core/web_failure.h"
#include "core/web_limits.h"

namespace toklo {

namespace {

constexpr int MAX_REDIRECTS = 10;

// The sentences of this system for failures whose causes the artist could not read.
const QString CLIENT_CANNOT_START = QStringLiteral("The manager's web client could not start.");
const QString REDIRECT_REFUSED = QStringLiteral("The web service sent the request on to an address it may not go to.");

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

// ---- the answer --------------------------------------------------------------------------------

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

// ---- time --------------------------------------------------------------------------------------

// Whether an exchange's answer has begun in time: at most limit_ms from the request sent (the
// connection made, the form handed over) to the first byte of the answer. libcurl has no such
// limit for HTTP; its progress callback, which it calls at least once a second, ends the exchange.
struct FirstByteWatch {
    FirstByteWatch(CURL* handle, qint64 limit_ms) : handle(handle), limit_ms(limit_ms) {}

    CURL* const handle;
    const qint64 limit_ms;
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

// ---- the exchange threads ----------------------------------------------------------------------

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

// ---- one exchange ------------------------------------------------------------------------------

// The libcurl handle of one exchange (no connection, cookie or cache outlives it), with the
// address it goes to for the messages.
class Handle {
public:
    explicit Handle(const QString& address) : address_(address), handle_(curl_easy_init(), curl_easy_cleanup) {
        if (!handle_)
            fail(ErrorKind::Connection,
                 QStringLiteral("request to %1 failed: the HTTP client cannot start").arg(address), CLIENT_CANNOT_START);
    }
    CURL* get() const { return handle_.get(); }

    // Every option must take: a libcurl that ignored, say, the protocol limits or the certificate
    // checks would make the request unsafe.
    template <typename Value>
    void set(CURLoption option, Value value) const {
        const CURLcode code = curl_easy_setopt(handle_.get(), option, value);
        if (code != CURLE_OK)
            fail(ErrorKind::Connection,
                 QStringLiteral("request to %1 failed: the HTTP client refused option %2: %3")
                     .arg(address_)
                     .arg(static_cast<int>(option))
                     .arg(QString::fromUtf8(curl_easy_strerror(code))),
                 CLIENT_CANNOT_START);
    }

private:
    QString address_;
    std::unique_ptr<CURL, void (*)(CURL*)> handle_;
};

using CurlHeaders = std::unique_ptr<curl_slist, void (*)(curl_slist*)>;

CurlHeaders request_headers(bool form) {
    curl_slist* headers = nullptr;
    if (form)
        headers = curl_slist_append(headers, "Content-type: application/x-www-form-urlencoded");
    headers = curl_slist_append(headers, "Expect:");  // send the body without waiting
    return CurlHeaders(headers, curl_slist_free_all);
}

// The address, the form (a POST of `body`, or a GET without one) and where the answer goes.
void set_request(const Handle& h, const QByteArray& target, const QByteArray* body, curl_slist* headers,
                 Collected& answer, char* error) {
    h.set(CURLOPT_URL, target.constData());
    h.set(CURLOPT_ERRORBUFFER, error);
    h.set(CURLOPT_NOSIGNAL, 1L);
    h.set(CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed by post(), which decides where the form may go.
    h.set(CURLOPT_FOLLOWLOCATION, 0L);
    if (body) {
        h.set(CURLOPT_POST, 1L);
        h.set(CURLOPT_POSTFIELDS, body->constData());
        h.set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    } else {
        h.set(CURLOPT_HTTPGET, 1L);
    }
    h.set(CURLOPT_HTTPHEADER, headers);
    h.set(CURLOPT_WRITEFUNCTION, &collect);
    h.set(CURLOPT_WRITEDATA, &answer);
    h.set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(answer.limit));
}

// Time: connecting, the answer's first byte, a stalled transfer, and the whole request.
void set_time_limits(const Handle& h, const WebLimits& limits, qint64 left_ms, FirstByteWatch& first_byte) {
    h.set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::min(limits.connect_ms, left_ms)));
    h.set(CURLOPT_HEADERFUNCTION, &FirstByteWatch::on_header);
    h.set(CURLOPT_HEADERDATA, &first_byte);
    h.set(CURLOPT_XFERINFOFUNCTION, &FirstByteWatch::on_progress);
    h.set(CURLOPT_XFERINFODATA, &first_byte);
    h.set(CURLOPT_NOPROGRESS, 0L);
    h.set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    h.set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max<qint64>(1, limits.stall_ms / 1000)));
    h.set(CURLOPT_TIMEOUT_MS, static_cast<long>(left_ms));
}

// Certificates are always verified, against the process default: the client's own store, or the
// file and folder that SSL_CERT_FILE and SSL_CERT_DIR name.
void set_certificates(const Handle& h) {
    h.set(CURLOPT_SSL_VERIFYPEER, 1L);
    h.set(CURLOPT_SSL_VERIFYHOST, 2L);
    h.set(CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
    h.set(CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
    const QByteArray ca_file = qEnvironmentVariable("SSL_CERT_FILE").toLocal8Bit();
    const QByteArray ca_dir = qEnvironmentVariable("SSL_CERT_DIR").toLocal8Bit();
    if (!ca_file.isEmpty()) {
        h.set(CURLOPT_CAINFO, ca_file.constData());
        h.set(CURLOPT_PROXY_CAINFO, ca_file.constData());
    }
    if (!ca_dir.isEmpty()) {
        h.set(CURLOPT_CAPATH, ca_dir.constData());
        h.set(CURLOPT_PROXY_CAPATH, ca_dir.constData());
    }
}

// Without a choice of ours libcurl follows the environment (http_proxy, https_proxy, ...); an
// empty address turns every proxy off, the environment's included. The credentials go apart from
// the address (percent-decoded, as in an address), so that a password may hold any character and
// never appears in the client's messages. libcurl keeps its own copy of each text.
void set_proxy(const Handle& h, const ProxyChoice& proxy) {
    if (proxy.from_environment)
        return;
    const ProxyAddress parts = split_proxy_address(proxy.address);
    h.set(CURLOPT_PROXY, parts.address.toUtf8().constData());
    if (parts.has_user)
        h.set(CURLOPT_PROXYUSERNAME, QByteArray::fromPercentEncoding(parts.user.toUtf8()).constData());
    if (parts.has_password)
        h.set(CURLOPT_PROXYPASSWORD, QByteArray::fromPercentEncoding(parts.password.toUtf8()).constData());
}

// What a failure's text may name of the proxy: its password never.
QStringList proxy_secrets(const ProxyChoice& proxy) {
    return proxy.from_environment ? environment_proxy_passwords()
                                  : QStringList{split_proxy_address(proxy.address).password};
}

// How the exchange on `h` failed with `result`, which was given `left_ms`.
FailedExchange failure_of(const Handle& h, CURLcode result, const char* error, const ProxyChoice& proxy,
                          const FirstByteWatch& first_byte, qint64 left_ms) {
    FailedExchange failed;
    failed.result = result;
    failed.cause = mask_proxy_text(error[0] ? QString::fromUtf8(error) : QString::fromUtf8(curl_easy_strerror(result)),
                                   proxy_secrets(proxy));
    failed.first_byte_late = result == CURLE_ABORTED_BY_CALLBACK && first_byte.expired;
    curl_off_t connected_us = 0;
    curl_easy_getinfo(h.get(), CURLINFO_PRETRANSFER_TIME_T, &connected_us);
    failed.connected = connected_us > 0;
    // The whole request's limit, rather than a stall or a slow connect, ended it when the exchange
    // used up all the time it was given. libcurl ends the request at its limit by one clock and
    // reports the time taken by another, read a moment apart: an exchange that the limit ended can
    // report a few milliseconds less than it was given, which the 5 ms of slack allow for.
    curl_off_t took_us = 0;
    curl_easy_getinfo(h.get(), CURLINFO_TOTAL_TIME_T, &took_us);
    failed.whole_time_used = took_us >= (left_ms - 5) * 1000;
    return failed;
}

[[noreturn]] void fail_too_large(const QString& address, const WebLimits& limits) {
    fail(ErrorKind::Connection,
         QStringLiteral("request to %1 failed: the answer is larger than the %2 limit")
             .arg(address, size_text(limits.answer_bytes)),
         QStringLiteral("The web service's answer is larger than %1.").arg(size_text(limits.answer_bytes)));
}

// One exchange: the request to one address and its answer.
struct Hop {
    long status = 0;
    QByteArray answer;
    QString location;  // where a redirect points, resolved against the address
};

Hop hop_of(const Handle& h, const QByteArray& answer) {
    Hop hop;
    curl_easy_getinfo(h.get(), CURLINFO_RESPONSE_CODE, &hop.status);
    char* location = nullptr;
    if (curl_easy_getinfo(h.get(), CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
        hop.location = QString::fromUtf8(location);
    hop.answer = answer;
    return hop;
}

// One request to `address` (a POST of `body`, or a GET without one), within what is left of the
// request's time.
Hop exchange(const QString& address, const QByteArray* body, const ProxyChoice& proxy, const QElapsedTimer& clock) {
    const WebLimits& limits = web_limits();
    const qint64 left_ms = limits.request_ms - clock.elapsed();
    if (left_ms <= 0) {
        FailedExchange late;
        late.result = CURLE_OPERATION_TIMEDOUT;
        late.cause = QStringLiteral("no time left");
        late.whole_time_used = true;
        throw exchange_error(address, late, limits);
    }

    const Handle h(address);
    const CurlHeaders headers = request_headers(body != nullptr);
    AnswerBuffer buffer;
    Collected answer{h.get(), buffer.bytes, limits.answer_bytes};
    char error[CURL_ERROR_SIZE] = {0};
    FirstByteWatch first_byte(h.get(), limits.first_byte_ms);
    set_request(h, address.toUtf8(), body, headers.get(), answer, error);
    set_time_limits(h, limits, left_ms, first_byte);
    set_certificates(h);
    set_proxy(h, proxy);

    CURLcode result = CURLE_OK;
    run_blocking([&] {
        first_byte.clock.start();
        result = curl_easy_perform(h.get());
    });
    if (answer.too_large || result == CURLE_FILESIZE_EXCEEDED)
        fail_too_large(address, limits);
    if (result != CURLE_OK)
        throw exchange_error(address, failure_of(h, result, error, proxy, first_byte, left_ms), limits);
    return hop_of(h, answer.bytes);
}

bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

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
};

}  // namespace

Transport& curl_transport() {
    static CurlTransport curl;
    return curl;
}

}  // namespace toklo
