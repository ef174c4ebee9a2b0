#pragma once
// Small helpers that every part of the manager shares.

#include <QMap>
#include <QString>
#include <exception>

class QWidget;

namespace toklo {

// The value under `key`; a missing key fails (ErrorKind::Key, the key as message).
QString value_at(const QMap<QString, QString>& map, const QString& key);

// `text` on one line: every control character (C0, DEL, C1, and the line and paragraph
// separators) written as an escape ("\n", "\r", "\t", otherwise "\xHH" or "\uHHHH"), so that text
// from outside (an archive entry's name, a web service's answer, an error's text) can neither start
// a new log record nor add a line to a message.
QString one_line(const QString& text);

// The failure's own text for the log, on one line (one_line): an outside module's error as that
// module words it (a Python error as str() gives it, without its type), any other error's
// message. The stack of the code that raised it belongs in the standard-error report, not here.
// In a catch block, pass std::current_exception().
QString failure_text(std::exception_ptr failure);
// What a message tells the artist of the failure: the system's own sentence where the failure has
// one (a failed exchange with the web, whose client words its causes for developers), otherwise
// failure_text. The log keeps failure_text.
QString message_text(std::exception_ptr failure);
// Whether a failure ran into a time limit: the module's own time-out (ErrorKind::Timeout), or an
// outside module's error that says "timed out" (the support module's socket time-outs: Python's
// TimeoutError, and urllib's wrapping of it).
bool is_time_out(std::exception_ptr failure);

// Writes one log record where a log record must not stop what it records. A log that cannot be
// written is reported once on standard error, with the record, and the caller goes on.
void write_log_quietly(const QString& text) noexcept;

// Shows `text` over `parent` through the support module where the message must not stop what it
// reports: a message box that cannot be shown goes to the log instead.
void show_message_quietly(QWidget* parent, const QString& text) noexcept;

}  // namespace toklo
