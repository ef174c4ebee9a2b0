/*
 * Hands the exception being handled to the platform's reporter where one is set, and otherwise
 * prints it as a line on standard error.
 */
#include "core/guard.h"

#include <cstdio>
#include <exception>

#include "core/platform.h"

namespace toklo {

void report_current_exception(const char* where) noexcept {
    std::exception_ptr error = std::current_exception();
    if (ErrorReporter* reporter = platform().reporter) {
        reporter->report(where, error);
        return;
    }
    try {
        // Rethrowing is how the type behind the pointer, and so its message, is reached.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "toklo: error in %s: %s\n", where, e.what());
    } catch (...) {
        std::fprintf(stderr, "toklo: unknown error in %s\n", where);
    }
}

}  // namespace toklo
