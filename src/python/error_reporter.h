#pragma once
// Where the core's errors are told when Python runs the module: the text of a Python error as
// str() gives it, and an error that ends a Qt handler on standard error, with its traceback, and
// in the log.

namespace toklo {
class ErrorReporter;
}

namespace toklo::py {

// The core's ErrorReporter; lives for good.
ErrorReporter* new_error_reporter();

}  // namespace toklo::py
