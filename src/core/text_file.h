#pragma once
// Reading a text file whole, as the manager's own files (log, change log) are read.

#include <QString>

namespace toklo {

// The file's whole content as text: UTF-8 with every broken byte sequence replaced (U+FFFD), line
// ends "\r\n" and "\r" turned into "\n". A file that cannot be opened or read fails
// (ErrorKind::OS, naming the path).
QString read_text_file(const QString& path);

}  // namespace toklo
