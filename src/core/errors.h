#pragma once
#include <QString>
#include <stdexcept>
#include <string>

namespace toklo {

// What kind of failure an error is. The Python module maps each kind to one Python exception type
// in a single place, so that callers in Nuke's interpreter can catch what they know.
enum class ErrorKind {
    Runtime,         // anything else
    Index,           // a malformed answer line, an index out of range
    Key,             // a missing entry of a map
    Value,           // a value of the right type but the wrong content
    Type,            // a value of the wrong type
    Unicode,         // text that is not valid UTF-8
    OS,              // a file-system failure
    Connection,      // a network failure: refused, name look-up, TLS, broken transfer
    Timeout,         // a network exchange that made no progress in time
    HttpStatus,      // an answer with an error status
    Import,          // an outside module or one of its names is missing
    NotImplemented,  // a class or operation this build does not offer
};

class Error : public std::runtime_error {
public:
    Error(ErrorKind kind, const QString& message)
        : std::runtime_error(message.toStdString()), kind_(kind) {}
    ErrorKind kind() const noexcept { return kind_; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    ErrorKind kind_;
};

[[noreturn]] inline void fail(ErrorKind kind, const QString& message) { throw Error(kind, message); }

}  // namespace toklo
