/*
 * Checks how exchange_error() turns a failed libcurl exchange into an error with a kind, a message
 * for the log and a sentence for the artist. Each case describes the failure as a FailedExchange,
 * and the tests compare all three results. Time limits come first, then other causes, and last an
 * address that cannot be used.
 */
#include <gtest/gtest.h>

#include <tuple>
#include <utility>

#include "core/errors.h"
#include "core/web_failure.h"
#include "core/web_limits.h"
#include "expect_error.h"

namespace toklo {
namespace {

// Limits of odd lengths: a limit is named in whole seconds, rounded up.
constexpr WebLimits LIMITS{4'500, 1'200, 2'001, 9'000, 1024, 3'000, 1024};
const QString ADDRESS = QStringLiteral("https://host/a");
// The log message when no limit of its own has to be named: the address followed by libcurl's own
// explanation.
const QString WORDS = QStringLiteral("request to https://host/a failed: libcurl's words");

// The defaults describe an exchange that had connected and met neither the first-byte watch nor
// the whole-time limit, so each case states only what differs.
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

TEST(ExchangeError, ATimeLimitIsNamedWithItsSeconds) {
    // The failure, the message for the log and the sentence for the artist.
    const std::tuple<FailedExchange, QString, const char*> cases[] = {
        // The first-byte watch ends an exchange through its callback, whatever libcurl then reports.
        {failed(CURLE_ABORTED_BY_CALLBACK, true, true),
         "request to https://host/a failed: no answer began within the 2 s limit",
         "The web service did not answer within 2 s."},
        {failed(CURLE_OPERATION_TIMEDOUT, true, false, true),
         "request to https://host/a failed: no complete answer within the 9 s limit (libcurl's words)",
         "The web service's answer did not come whole within 9 s."},
        {failed(CURLE_OPERATION_TIMEDOUT, false), WORDS, "The web service could not be reached within 5 s."},
        {failed(CURLE_OPERATION_TIMEDOUT), WORDS, "The exchange with the web service stalled: no data for 3 s."},
    };
    // Every limit rounds to a different number, so a sentence that names the wrong one is caught:
    // 1,200 ms gives 2 s, 2,001 gives 3 s, 4,500 gives 5 s and 9,000 stays 9 s. libcurl reports
    // one code for several time-outs, and the flags tell them apart: whole_time_used points to the
    // request limit, not connected to the connect limit, and neither of these to a stall.
    for (const auto& [failure, message, sentence] : cases) {
        const Error error = exchange_error(ADDRESS, failure, LIMITS);
        EXPECT_EQ(error.kind(), ErrorKind::Timeout) << sentence << ": " << testing::kind_name(error.kind());
        EXPECT_EQ(error.message(), message) << sentence;
        EXPECT_EQ(error.sentence(), QString::fromUtf8(sentence));
    }
}

TEST(ExchangeError, AnyOtherCauseHasASentenceAndTheLogKeepsLibcurlsWords) {
    // CURLE_ABORTED_BY_CALLBACK appears here without first_byte_late. The code alone is therefore
    // no time-out and gets the general sentence.
    const std::pair<CURLcode, const char*> connection_failures[] = {
        {CURLE_COULDNT_RESOLVE_HOST,
         "The web service's address could not be found. Please check the internet connection."},
        {CURLE_COULDNT_RESOLVE_PROXY, "The proxy's address could not be found. Please check the proxy settings."},
        {CURLE_COULDNT_CONNECT, "No connection to the web service could be made. Please check the internet "
                                "connection and the proxy settings."},
        {CURLE_PEER_FAILED_VERIFICATION, "The web service's certificate could not be verified."},
        {CURLE_SSL_CONNECT_ERROR, "No secure connection to the web service could be made."},
        {CURLE_PARTIAL_FILE, "The connection to the web service broke off."},
        {CURLE_ABORTED_BY_CALLBACK, "The exchange with the web service failed."},
    };
    for (const auto& [code, sentence] : connection_failures) {
        const Error error = exchange_error(ADDRESS, failed(code), LIMITS);
        // The number of the code goes with the message, since one loop serves the whole table and
        // a bare mismatch would not show which entry failed.
        EXPECT_EQ(error.kind(), ErrorKind::Connection) << code << ": " << testing::kind_name(error.kind());
        EXPECT_EQ(error.message(), WORDS) << code;
        EXPECT_EQ(error.sentence(), QString::fromUtf8(sentence)) << code;
    }

    // An address that libcurl cannot use is the caller's, not the network's.
    const Error unusable = exchange_error(ADDRESS, failed(CURLE_UNSUPPORTED_PROTOCOL, false), LIMITS);
    // The exchange is marked as not connected here too, yet the sentence does not speak of an
    // unreachable service: that flag matters for a time-out, while this code is judged by itself.
    EXPECT_EQ(unusable.kind(), ErrorKind::OS);
    EXPECT_EQ(unusable.message(), WORDS);
    EXPECT_EQ(unusable.sentence(), QStringLiteral("The web service's address cannot be used."));
}

}  // namespace
}  // namespace toklo
