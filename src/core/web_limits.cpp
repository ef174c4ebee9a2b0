/*
 * Holds the one set of web limits in force, which use_web_limits overwrites whole, and words byte
 * counts for messages.
 */
#include "core/web_limits.h"

#include <QString>

namespace toklo {

namespace {
WebLimits& current_limits() {
    static WebLimits limits = SHIPPED_WEB_LIMITS;
    return limits;
}
}  // namespace

const WebLimits& web_limits() { return current_limits(); }

void use_web_limits(const WebLimits& limits) { current_limits() = limits; }

QString size_text(qint64 bytes) {
    constexpr qint64 mb = 1024 * 1024;
    constexpr qint64 gb = 1024 * mb;
    // Zero divides evenly too; the guard passes it on to read "0 MB". 1536 MB is no whole GB and
    // stays "1536 MB".
    if (bytes > 0 && bytes % gb == 0)
        return QStringLiteral("%1 GB").arg(bytes / gb);
    if (bytes % mb == 0)
        return QStringLiteral("%1 MB").arg(bytes / mb);
    return QStringLiteral("%1 bytes").arg(bytes);
}

}  // namespace toklo
