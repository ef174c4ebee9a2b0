#include "core/helpers.h"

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

QString failure_text(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const Error& e) {
        return e.message();
    } catch (const std::exception& e) {
        QString text = QString::fromUtf8(e.what());
        const int stack = text.indexOf(QLatin1String("\n\nAt:\n"));
        return stack < 0 ? text : text.left(stack);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

void write_log_quietly(const QString& text) noexcept {
    try {
        helper().write_log(text);
    } catch (...) {
        try {
            const QByteArray line = QStringLiteral("toklo: the log could not be written (%1); the record was: %2\n")
                                        .arg(failure_text(std::current_exception()), text)
                                        .toUtf8();
            std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
            std::fflush(stderr);
        } catch (...) {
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
