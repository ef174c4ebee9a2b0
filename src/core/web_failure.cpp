/*
 * Builds the Error for a failed exchange, with a message for the log and a sentence for the user.
 * exchange_error first separates time-outs, which timeout_error words by the limit that ran out,
 * from other failures, which get their kind from is_unusable_address and their sentence from
 * connection_sentence. Nothing is stored, so the result depends only on the arguments.
 */
#include "core/web_failure.h"

namespace toklo {

namespace {

// A limit in whole seconds, rounded up: a limit of 1.5 s is named "2 s".
QString seconds(qint64 ms) { return QString::number((ms + 999) / 1000); }

Error timeout_error(const QString& request, const FailedExchange& failed, const WebLimits& limits) {
    // Only this branch leaves failed.cause out of the message; the other three keep libcurl's
    // words.
    if (failed.first_byte_late)
        return Error(ErrorKind::Timeout,
                     request + QStringLiteral("no answer began within the %1 s limit").arg(seconds(limits.first_byte_ms)),
                     QStringLiteral("The web service did not answer within %1 s.").arg(seconds(limits.first_byte_ms)));
    // Tested before `connected`, so a request whose whole time ran out while it was still
    // connecting names request_ms, not connect_ms.
    if (failed.whole_time_used)
        return Error(ErrorKind::Timeout,
                     request + QStringLiteral("no complete answer within the %1 s limit (%2)")
                                   .arg(seconds(limits.request_ms), failed.cause),
                     QStringLiteral("The web service's answer did not come whole within %1 s.")
                         .arg(seconds(limits.request_ms)));
    if (!failed.connected)
        return Error(ErrorKind::Timeout, request + failed.cause,
                     QStringLiteral("The web service could not be reached within %1 s.").arg(seconds(limits.connect_ms)));
    // Reached by elimination: the connection stood, the first byte was not late and time was left,
    // so the stall limit is named.
    return Error(ErrorKind::Timeout, request + failed.cause,
                 QStringLiteral("The exchange with the web service stalled: no data for %1 s.").arg(seconds(limits.stall_ms)));
}

// The sentence for a failure that no time limit caused.
QString connection_sentence(CURLcode result) {
    switch (result) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("The web service's address could not be found. Please check the internet connection.");
    case CURLE_COULDNT_RESOLVE_PROXY:
        return QStringLiteral("The proxy's address could not be found. Please check the proxy settings.");
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("No connection to the web service could be made. Please check the internet "
                              "connection and the proxy settings.");
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
        return QStringLiteral("The web service's certificate could not be verified.");
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
        return QStringLiteral("No secure connection to the web service could be made.");
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return QStringLiteral("The connection to the web service broke off.");
    // The same two codes as in is_unusable_address; change both together, or the kind and the
    // sentence will disagree.
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return QStringLiteral("The web service's address cannot be used.");
    // Codes without a sentence of their own, such as CURLE_TOO_MANY_REDIRECTS, end here; the
    // message still carries the cause.
    default:
        return QStringLiteral("The exchange with the web service failed.");
    }
}

bool is_unusable_address(CURLcode result) {
    return result == CURLE_UNSUPPORTED_PROTOCOL || result == CURLE_URL_MALFORMAT;
}

}  // namespace

Error exchange_error(const QString& address, const FailedExchange& failed, const WebLimits& limits) {
    const QString request = QStringLiteral("request to %1 failed: ").arg(address);
    // The flag counts whatever the code is: first_byte_late with CURLE_ABORTED_BY_CALLBACK is
    // still a Timeout. The other flags do not make a time-out by themselves, so a refused
    // connection (CURLE_COULDNT_CONNECT) goes on to become a Connection error.
    if (failed.first_byte_late || failed.result == CURLE_OPERATION_TIMEDOUT)
        return timeout_error(request, failed, limits);
    const ErrorKind kind = is_unusable_address(failed.result) ? ErrorKind::OS : ErrorKind::Connection;
    return Error(kind, request + failed.cause, connection_sentence(failed.result));
}

}  // namespace toklo
