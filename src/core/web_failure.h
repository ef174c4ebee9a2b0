#pragma once
// What a failed exchange with the web service says: libcurl's own words for the log and the Python
// caller, and a sentence of this system for the artist, who could not read libcurl's.

#include <curl/curl.h>

#include <QString>

#include "core/errors.h"
#include "core/web_limits.h"

namespace toklo {

// How a failed exchange ended, beyond libcurl's code.
struct FailedExchange {
    CURLcode result = CURLE_OK;
    QString cause;                 // libcurl's own words, for the log
    bool connected = false;        // the connection, with its TLS handshake, was made
    bool first_byte_late = false;  // the first-byte limit ended it
    bool whole_time_used = false;  // it used up all the time the request had left
};

// The error of a failed exchange with `address`: "request to <address> failed: " and the cause as
// its message, and the sentence for the artist. A time limit (kind Timeout) is named with its
// seconds: the first byte's, the whole request's, the connection's or a stall's, in this order of
// precedence. Any other cause is a Connection failure, but an address that libcurl cannot use (OS).
Error exchange_error(const QString& address, const FailedExchange& failed, const WebLimits& limits);

}  // namespace toklo
