#pragma once
// A catalogue row's preview picture fetched from the maker's web host: its address, the limits of
// the fetch, and the fill's give-up after a time-out.

#include <QByteArray>
#include <QString>
#include <optional>

namespace toklo {

class PreviewFill;

// The preview picture at `url`, fetched through the support module: at most the preview size
// limit (a larger picture fails before more than the limit is held), within the preview time
// limit (checked between the pieces read), and complete when the answer names its length.
// Throws Error of kind Connection (too large, cut short) or Timeout, or what the support module
// throws.
QByteArray fetch_preview(const QString& url);

// The picture of the tool `name` from the web host, or nothing (logged) when it cannot be had, is
// not a picture, or `fill` (if any) has given up after a time-out, which a time-out of this fetch
// makes it do.
std::optional<QByteArray> fetch_preview_picture(const QString& name, PreviewFill* fill);

// Whether a tool name from the web service may name a file or a part of an address: one path
// component, not "." or "..", without separators, NUL or control characters.
bool is_safe_tool_name(const QString& name);

// https://<web host>/tools/<name, percent-encoded>/preview.png
QString preview_address(const QString& name);

// A tool name as it may stand in a log record: one line, control characters shown as "?".
QString log_printable(const QString& name);

// Logs that the preview picture of the tool `name` is not available, and why. Call it inside the
// catch block of the failure.
void log_preview_unavailable(const QString& name);

}  // namespace toklo
