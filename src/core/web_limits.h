#pragma once
// How long and how much one exchange with the web may cost: the bounds that keep a stalled,
// trickling or flooding server from holding Nuke or filling its memory.

#include <QString>
#include <QtGlobal>

namespace toklo {

struct WebLimits {
    // An action request (the form POST to the web service), redirects included.
    qint64 connect_ms;     // to connect and finish the TLS handshake
    qint64 first_byte_ms;  // from the request sent to the first byte of the answer
    qint64 stall_ms;       // an answer that has begun and comes below 1 byte/s for this long fails
    qint64 request_ms;     // the whole request, however fast its bytes come
    qint64 answer_bytes;  // the answer body
    // A preview picture, fetched through the support module.
    qint64 preview_ms;     // the whole picture, checked between the pieces read
    qint64 preview_bytes;  // the picture's body
};

// The limits of a build for artists.
constexpr WebLimits SHIPPED_WEB_LIMITS{
    10'000, 10'000, 30'000, 60'000, qint64(32) * 1024 * 1024, 30'000, qint64(16) * 1024 * 1024,
};

// The limits of the test module (module-short-limits/): the same sizes, time limits of seconds. A
// silent server meets the first-byte limit before the stall limit, as in the shipped module.
constexpr WebLimits SHORT_WEB_LIMITS{
    2'000, 1'000, 2'000, 10'000, SHIPPED_WEB_LIMITS.answer_bytes, 3'000, SHIPPED_WEB_LIMITS.preview_bytes,
};

// The limits in force: the shipped ones unless the host chose others when it started.
const WebLimits& web_limits();
void use_web_limits(const WebLimits& limits);

// How much of a file the manager reads, sends or unpacks: the bounds that keep a huge log, change
// log or archive from holding Nuke or filling its memory or the disk.
constexpr qint64 LOG_VIEW_BYTES = qint64(2) * 1024 * 1024;      // the end of the log that the Settings tab shows
constexpr qint64 FEEDBACK_LOG_BYTES = qint64(8) * 1024 * 1024;  // the end of the log that feedback sends
constexpr qint64 CHANGELOG_BYTES = qint64(1) * 1024 * 1024;     // the start of the change log that its window shows,
constexpr int CHANGELOG_LINES = 10'000;                         // at most this many lines of it (each lays out slower)
constexpr qint64 ARCHIVE_UNPACKED_BYTES = qint64(2) * 1024 * 1024 * 1024;  // a tool archive's declared sizes, added up
constexpr qint64 ARCHIVE_ENTRIES = 20'000;                                  // a tool archive's entries

// "32 MB", "2 GB": a size limit as the messages name it.
QString size_text(qint64 bytes);

}  // namespace toklo
