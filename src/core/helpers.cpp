/*
 * Turns failures and outside text into single lines, and delivers them without letting a second
 * failure escape. The functions that take an exception_ptr rethrow it to choose by type. Delivery
 * falls back in steps: a message box that fails goes to the log, and a log that fails goes to
 * standard error.
 */
#include "core/helpers.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "core/errors.h"
#include "core/platform.h"

namespace toklo {

QString value_at(const QMap<QString, QString>& map, const QString& key) {
    const auto it = map.constFind(key);
    if (it == map.constEnd())
        fail(ErrorKind::Key, key);
    return it.value();
}

QString one_line(const QString& text) {
    const auto is_control = [](char16_t c) {
        return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
    };
    // Text without control characters is returned as it is, without building a new string.
    if (std::none_of(text.cbegin(), text.cend(), [&](QChar c) { return is_control(c.unicode()); }))
        return text;
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (!is_control(code))
            out += c;
        else if (code == u'\n')
            out += QLatin1String("\\n");
        else if (code == u'\r')
            out += QLatin1String("\\r");
        else if (code == u'\t')
            out += QLatin1String("\\t");
        else if (code <= 0xff)
            out += QStringLiteral("\\x%1").arg(int(code), 2, 16, QLatin1Char('0'));
        else
            out += QStringLiteral("\\u%1").arg(int(code), 4, 16, QLatin1Char('0'));
    }
    return out;
}

namespace {

// The order matters: an Error knows its own message, the reporter is asked only about foreign
// exceptions, and what() serves when there is no reporter or it has no text.
QString error_text(const std::exception& error) {
    if (const auto* own = dynamic_cast<const Error*>(&error))
        return own->message();
    if (ErrorReporter* reporter = platform().reporter)
        if (std::optional<QString> text = reporter->text_of(error))
            return *text;
    QString text = QString::fromUtf8(error.what());
    // The cut must come before one_line, which would turn these line breaks into escapes and hide
    // the marker.
    const int stack = text.indexOf(QLatin1String("\n\nAt:\n"));
    return stack < 0 ? text : text.left(stack);
}

}  // namespace

QString failure_text(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return one_line(error_text(e));
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

QString message_text(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const Error& e) {
        return one_line(e.sentence());
    } catch (...) {
        // Inside this handler the current exception is the failure just rethrown, so foreign
        // errors get the log's wording.
        return failure_text(std::current_exception());
    }
}

bool is_time_out(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const Error& e) {
        if (e.kind() == ErrorKind::Timeout)
            return true;
    } catch (...) {
    }
    // An Error of another kind also arrives here, so its message counts as well if it says "timed
    // out".
    return failure_text(failure).contains(QLatin1String("timed out"), Qt::CaseInsensitive);
}

void write_log_quietly(const QString& text) noexcept {
    try {
        helper().write_log(text);
    } catch (...) {
        try {
            // One arg call fills both places, so a "%2" inside the failure's text is not taken for
            // a placeholder.
            const QByteArray line = QStringLiteral("toklo: the log could not be written (%1); the record was: %2\n")
                                        .arg(failure_text(std::current_exception()), text)
                                        .toUtf8();
            std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
            std::fflush(stderr);
        } catch (...) {
            // The last resort is a fixed text, since building the full line may be what failed.
            std::fputs("toklo: the log could not be written\n", stderr);
        }
    }
}

void show_message_quietly(QWidget* parent, const QString& text) noexcept {
    try {
        helper().show_message_box(parent, text);
    } catch (...) {
        write_log_quietly(QStringLiteral("message not shown (%1): %2").arg(failure_text(std::current_exception()), text));
    }
}

}  // namespace toklo
