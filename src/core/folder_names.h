#pragma once
// Names of installed tool folders (tool name + "_v" + version), the paths built from them, and the
// newest versions that the web service's version list names for them.

#include <QString>
#include <QStringList>

#include "core/platform.h"

namespace toklo {

// The mark between a tool's name and its version in a folder name ("blur_v1.2").
extern const QString VERSION_MARK;  // "_v"
// What the name of an entry that is set aside ends in ("blur_v1.2--"); the listings of tool and
// manager folders pass over such names.
extern const QString SET_ASIDE_SUFFIX;  // "--"
// The manager's own name as a tool: its folders in the maker's root, its entry in the version list.
extern const QString MANAGER_NAME;  // "toklo"

// The text before the first "_v" of a folder name; the whole name when it holds no "_v".
QString tool_name_of(const QString& folder);

// The piece of a folder name after its first "_v", up to its second "_v" or its end; empty when
// the name holds no "_v".
QString version_text_of(const QString& folder);

// Whether `name` can only name an entry directly inside a folder: not empty, not "." or "..", and
// without "/", "\" or NUL. Folder names that come from the tools directory or from the web are
// joined to a folder only when they pass.
bool is_single_path_component(const QString& name);

// Whether a name or version text from the web service may become (part of) a file name: one path
// component without ".." anywhere in it and without control characters.
bool is_safe_name_part(const QString& text);

// Where the logo of the installed folder `folder` (tool `tool`) in the tools directory
// `tools_dir` is: <tools_dir>/<folder>/cp<major><minor>/<tool>/icons/logo.png when that is a
// file, else <tools_dir>/<folder>/<tool>/icons/logo.png. Empty when there is no tools directory or
// the folder name is not one path component.
QString tool_logo_path(const QString& tools_dir, const QString& folder, const QString& tool,
                       const InterpreterVersion& interpreter);

// Whether `text` can stand in a file name on every system: no "..", no control character and none
// of the characters < > : " / \ | ? * (path separators included).
bool is_safe_name_piece(const QString& text);

// The newest folder name (tool + "_" + newest version) that the version list offers for `tool`:
// the last entry whose name (the text before its first "@") equals `tool` exactly decides. Empty
// when no entry names the tool, the tool name is empty, or the newest version is empty or not
// safe in a file name.
QString latest_tool_folder(const QStringList& version_list, const QString& tool);

// The manager's newest listed version as the list writes it ("v2.5"), from the last entry named
// "toklo" exactly; empty when there is none or the version is not safe in a file name.
QString latest_manager_version(const QStringList& versions_list);

}  // namespace toklo
