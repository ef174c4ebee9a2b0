/*
 * Gives failed lookups and unavailable features a typed error, while a failed log write ends here.
 */
#include "window/window_util.h"

#include "core/errors.h"
#include "core/guard.h"
#include "core/platform.h"

namespace toklo {

QString value_at(const QMap<QString, QString>& map, const QString& key) {
    const auto it = map.constFind(key);
    if (it == map.constEnd())
        fail(ErrorKind::Key, key);
    return it.value();
}

void write_log_quietly(const QString& text) noexcept {
    try {
        helper().write_log(text);
    } catch (...) {
        // Nothing may leave this noexcept function, as an escaping exception would end the
        // program; hence the catch of every type.
        report_current_exception("writing the log");
    }
}

void not_available(const QString& what) {
    fail(ErrorKind::NotImplemented, QStringLiteral("%1 is not available in this build").arg(what));
}

}  // namespace toklo
