#pragma once
// Where an installed tool keeps its logo.

#include <QString>

namespace toklo {

// The tool name of an installed tool folder: the text before the first "_v" (the whole name when
// it holds none).
QString tool_name_of_folder(const QString& folder);

// The logo of the tool folder `folder` in `tools_dir`: "logo.png" in the folder "icons" of the
// sub-folder named after the tool, under the folder "cp" + the running interpreter's major and
// minor version when that file exists, otherwise directly under the tool folder (whether or not
// that file exists).
QString tool_logo_path(const QString& tools_dir, const QString& folder);

}  // namespace toklo
