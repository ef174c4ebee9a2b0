#pragma once
// The answers of the web service: strict UTF-8 decoding of an answer body, and the answer map of
// the lines of named values ("@" + name + ":" + value).

#include <QByteArray>
#include <QMap>
#include <QString>

namespace toklo {

// Name -> value; each name once, a later line replaces an earlier one.
using AnswerMap = QMap<QString, QString>;

// Parses an answer text into a new answer map. A line that holds "@" but no ":" fails the whole
// parse (ErrorKind::Index).
AnswerMap get_keys(const QString& page);

// Decodes an answer body from UTF-8. Bytes that are not valid UTF-8 (a broken or over-long
// sequence, an encoded surrogate, a code point above U+10FFFF) fail with ErrorKind::Unicode; the
// message names `source` (the address that answered) and the first bad byte. A byte-order mark
// is kept, as any other character.
QString decode_answer(const QByteArray& body, const QString& source);

// The offset of the first byte that is not part of valid UTF-8, or -1 when all of it is valid.
qsizetype first_invalid_utf8(const QByteArray& bytes);

}  // namespace toklo
