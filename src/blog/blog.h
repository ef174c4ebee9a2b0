#pragma once
// The maker's blog: its latest entries, as the "Blog" tab shows them.

#include <QString>
#include <QVariantList>
#include <optional>

namespace toklo {

// Fetches the latest `number` entries ("get_blog_content"). Each entry is a map with the texts
// "time" (as received: whole seconds since the epoch, also the entry's identifier), "title" and
// "text" (both rich text after restore_formatting), in the order of the answer. When the support
// module reports the web service out of reach the result is empty and nothing is sent. Pieces of
// the answer with fewer than three fields are passed over; every other failure (the request, an
// answer without "data") reaches the caller.
QVariantList load_blog_entries(int number = 10);

// The blog's formatting: "[COLON]" becomes ":", line feeds and carriage returns become "<br />",
// four "<br />" in a row become two, and links written "<a href=" get a grey, plain look.
QString restore_formatting(const QString& text);

// The entry's date, "%Y/%m/%d" in the local calendar, or nothing when `time` is not a whole number
// of seconds that makes a date.
std::optional<QString> blog_date(const QString& time);

// The address of an entry's full post on the maker's web host.
QString blog_entry_address(const QString& timestamp_id);

}  // namespace toklo
