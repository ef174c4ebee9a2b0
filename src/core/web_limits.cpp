#include "core/web_limits.h"

#include <QString>

#include "build_config.h"

namespace toklo {

const WebLimits& web_limits() {
    static const WebLimits limits = TOKLO_SHORT_TIME_LIMITS ? SHORT_WEB_LIMITS : SHIPPED_WEB_LIMITS;
    return limits;
}

QString size_text(qint64 bytes) {
    constexpr qint64 mb = 1024 * 1024;
    if (bytes % mb == 0)
        return QStringLiteral("%1 MB").arg(bytes / mb);
    return QStringLiteral("%1 bytes").arg(bytes);
}

}  // namespace toklo
