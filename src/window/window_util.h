#pragma once
// Small helpers shared by the main window's files.

#include <QMap>
#include <QString>

namespace toklo {

// The value under `key`; a missing key fails (ErrorKind::Key, the key as message).
QString value_at(const QMap<QString, QString>& map, const QString& key);

// Writes one log record. A log that cannot be written is reported on standard error instead, so
// that recording a failure never becomes a failure of its own.
void write_log_quietly(const QString& text) noexcept;

// Fails with ErrorKind::NotImplemented: "<what> is not available in this build".
[[noreturn]] void not_available(const QString& what);

}  // namespace toklo
