#pragma once
// Small helpers that every part of the manager shares.

#include <QMap>
#include <QString>
#include <exception>

class QWidget;

namespace toklo {

// The value under `key`; a missing key fails (ErrorKind::Key, the key as message).
QString value_at(const QMap<QString, QString>& map, const QString& key);

// The failure's own text for the user. An error of an outside module may carry the stack of the
// code that raised it after a line "At:"; that belongs in the log, not in a message.
QString failure_text(std::exception_ptr failure);

// Writes one log record where a log record must not stop what it records. A log that cannot be
// written is reported once on standard error, with the record, and the caller goes on.
void write_log_quietly(const QString& text) noexcept;

// Shows `text` over `parent` through the support module where the message must not stop what it
// reports: a message box that cannot be shown goes to the log instead.
void show_message_quietly(QWidget* parent, const QString& text) noexcept;

}  // namespace toklo
