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

// An error's message is its whole cause, for the log and for Python callers. An error whose cause
// the artist could not read (a web client's own words) also carries a sentence of this system,
// which the messages that the artist sees show instead.
class Error : public std::runtime_error {
public:
    Error(ErrorKind kind, const QString& message, const QString& sentence = QString())
        : std::runtime_error(message.toStdString()), kind_(kind), sentence_(sentence) {}
    ErrorKind kind() const noexcept { return kind_; }
    QString message() const { return QString::fromUtf8(what()); }
    // The sentence for the artist: the system's own where there is one, otherwise the message.
    QString sentence() const { return sentence_.isEmpty() ? message() : sentence_; }
    bool has_sentence() const { return !sentence_.isEmpty(); }

private:
    ErrorKind kind_;
    QString sentence_;
};

[[noreturn]] inline void fail(ErrorKind kind, const QString& message) { throw Error(kind, message); }
[[noreturn]] inline void fail(ErrorKind kind, const QString& message, const QString& sentence) {
    throw Error(kind, message, sentence);
}

}  // namespace toklo
