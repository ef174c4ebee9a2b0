#pragma once
// The HTTP client behind the web requests: libcurl, every exchange bounded in time and size
// (web_limits.h), certificates always verified, redirects followed by rules of its own
// (redirect_refusal) and the proxy that each request chooses.

#include "core/web_client.h"

namespace toklo {

// The libcurl transport: the one transport() gives unless a test has put another in place.
Transport& curl_transport();

}  // namespace toklo
