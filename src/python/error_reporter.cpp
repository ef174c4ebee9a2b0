/*
 * Turns C++ and Python exceptions into text for the core. text_of gives a short message for a
 * Python error, and report writes a full account to Python's sys.stderr and to the log. Both ask
 * python_callable() before they take the interpreter lock, because PythonLock throws once the host
 * shuts down. Both are noexcept, so every failure on the way is caught here, and report falls back
 * to the C stderr.
 */
#include "python/error_reporter.h"

#include <cstdio>
#include <string>

#include "core/helpers.h"
#include "core/platform.h"
#include "python/casters.h"
#include "python/interpreter.h"
#include "python/outside.h"

namespace toklo::py {

namespace {

class PyReporter final : public ErrorReporter {
public:
    std::optional<QString> text_of(const std::exception& error) noexcept override {
        const auto* python = dynamic_cast<const pyb::error_already_set*>(&error);
        // Errors that did not come from Python give no text here, and neither does a Python error
        // once the interpreter may not be entered.
        if (!python || !python_callable())
            return std::nullopt;
        try {
            // Held until the result is made, since str() on an exception can run Python code.
            PythonLock lock;
            const QString text = pyb::str(python->value()).cast<QString>();
            if (!text.isEmpty())
                return text;
            // An error raised without a message says at least what it is.
            return pyb::str(python->type().attr("__name__")).cast<QString>();
        } catch (...) {
            return std::nullopt;
        }
    }

    void report(const char* where, std::exception_ptr error) noexcept override {
        if (!python_callable()) {
            report_without_python(where, error);
            return;
        }
        try {
            PythonLock lock;
            std::string text;
            try {
                // Rethrowing is how the type inside an exception_ptr is found. It happens under
                // the lock because the first handler works on Python objects.
                std::rethrow_exception(error);
            } catch (pyb::error_already_set& e) {
                pyb::object lines = pyb::module_::import("traceback")
                                        .attr("format_exception")(e.type(), e.value(), e.trace());
                // format_exception returns a list of lines that already end in newlines, so they
                // are joined with nothing between them.
                text = pyb::str("").attr("join")(lines).cast<std::string>();
            } catch (const std::exception& e) {
                text = e.what();
                text += "\n";
            } catch (...) {
                text = "unknown error\n";
            }
            const std::string message = std::string("toklo: error in ") + where + ":\n" + text;
            // If this fails, for instance because sys.stderr is None in a host without a console,
            // the outer handler prints the error through C instead.
            pyb::module_::import("sys").attr("stderr").attr("write")(message);
            // The log has a try of its own: a failure here would otherwise reach the outer
            // handler, which would report the same error a second time.
            try {
                outside().helper.attr("write_log")(one_line(QString::fromStdString(message).trimmed()));
            } catch (...) {
                // The log itself may be what failed.
            }
        } catch (...) {
            report_without_python(where, error);
        }
    }

private:
    // Prints what() and no traceback, and uses only C output, so it does not need sys or the log
    // helper.
    static void report_without_python(const char* where, std::exception_ptr error) noexcept {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "toklo: error in %s: %s\n", where, e.what());
        } catch (...) {
            std::fprintf(stderr, "toklo: error in %s\n", where);
        }
    }
};

}  // namespace

ErrorReporter* new_error_reporter() { return new PyReporter(); }

}  // namespace toklo::py
