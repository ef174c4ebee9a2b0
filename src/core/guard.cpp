#include "core/guard.h"

#include <cstdio>
#include <exception>

#include "core/errors.h"
#include "core/helpers.h"
#include "core/platform.h"

namespace toklo {

void report_current_exception(const char* where) noexcept {
    std::exception_ptr error = std::current_exception();
    if (ErrorReporter* reporter = platform().reporter) {
        reporter->report(where, error);
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "toklo: error in %s: %s\n", where, e.what());
    } catch (...) {
        std::fprintf(stderr, "toklo: unknown error in %s\n", where);
    }
}

QString current_exception_text() {
    try {
        throw;
    } catch (const Error& e) {
        const QString text = e.sentence().trimmed();
        return one_line(text.left(text.indexOf(QLatin1Char('\n'))));
    } catch (const std::exception& e) {
        const QString text = error_text(e).trimmed();
        return one_line(text.left(text.indexOf(QLatin1Char('\n'))));
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace toklo
