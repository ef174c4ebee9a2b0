#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/web_failure.h"
#include "core/web_limits.h"
#include "expect_error.h"

namespace toklo {
namespace {

// Limits of odd lengths: a limit is named in whole seconds, rounded up.
constexpr WebLimits LIMITS{4'500, 1'200, 2'001, 9'000, 1024, 3'000, 1024};

FailedExchange failed(CURLcode result, bool connected = true, bool first_byte_late = false,
                      bool whole_time_used = false) {
    FailedExchange f;
    f.result = result;
    f.cause = QStringLiteral("libcurl's words");
    f.connected = connected;
    f.first_byte_late = first_byte_late;
    f.whole_time_used = whole_time_used;
    return f;
}

TEST(ExchangeError, EachCauseHasItsKindAndSentenceAndTheLogKeepsLibcurlsWords) {
    const QString words = QStringLiteral("request to https://host/a failed: libcurl's words");
    struct Case {
        const char* what;
        FailedExchange failure;
        ErrorKind kind;
        QString message;
        const char* sentence;
    };
    const Case cases[] = {
        // The first-byte watch ends an exchange through its callback, whatever libcurl then reports.
        {"first byte late", failed(CURLE_ABORTED_BY_CALLBACK, true, true), ErrorKind::Timeout,
         "request to https://host/a failed: no answer began within the 2 s limit",
         "The web service did not answer within 2 s."},
        {"whole time used", failed(CURLE_OPERATION_TIMEDOUT, true, false, true), ErrorKind::Timeout,
         "request to https://host/a failed: no complete answer within the 9 s limit (libcurl's words)",
         "The web service's answer did not come whole within 9 s."},
        {"never connected", failed(CURLE_OPERATION_TIMEDOUT, false), ErrorKind::Timeout, words,
         "The web service could not be reached within 5 s."},
        {"stalled", failed(CURLE_OPERATION_TIMEDOUT), ErrorKind::Timeout, words,
         "The exchange with the web service stalled: no data for 3 s."},
        {"no such host", failed(CURLE_COULDNT_RESOLVE_HOST, false), ErrorKind::Connection, words,
         "The web service's address could not be found. Please check the internet connection."},
        {"no such proxy", failed(CURLE_COULDNT_RESOLVE_PROXY, false), ErrorKind::Connection, words,
         "The proxy's address could not be found. Please check the proxy settings."},
        {"refused", failed(CURLE_COULDNT_CONNECT, false), ErrorKind::Connection, words,
         "No connection to the web service could be made. Please check the internet connection and the proxy "
         "settings."},
        {"untrusted", failed(CURLE_PEER_FAILED_VERIFICATION, false), ErrorKind::Connection, words,
         "The web service's certificate could not be verified."},
        {"handshake", failed(CURLE_SSL_CONNECT_ERROR, false), ErrorKind::Connection, words,
         "No secure connection to the web service could be made."},
        {"closed early", failed(CURLE_PARTIAL_FILE), ErrorKind::Connection, words,
         "The connection to the web service broke off."},
        {"unusable address", failed(CURLE_UNSUPPORTED_PROTOCOL, false), ErrorKind::OS, words,
         "The web service's address cannot be used."},
        {"anything else", failed(CURLE_ABORTED_BY_CALLBACK), ErrorKind::Connection, words,
         "The exchange with the web service failed."},
    };
    for (const Case& c : cases) {
        const Error error = exchange_error(QStringLiteral("https://host/a"), c.failure, LIMITS);
        EXPECT_EQ(error.kind(), c.kind) << c.what << ": " << testing::kind_name(error.kind());
        EXPECT_EQ(error.message(), c.message) << c.what;
        EXPECT_EQ(error.sentence(), QString::fromUtf8(c.sentence)) << c.what;
    }
}

}  // namespace
}  // namespace toklo
