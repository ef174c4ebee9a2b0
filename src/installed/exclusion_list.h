#pragma once
// The exclusion list of the settings file: the element `exclude` under the document's root, one
// `tool` element per installed folder that Nuke does not load at start.

#include <QByteArray>
#include <QString>

namespace toklo {

struct ExclusionEdit {
    QByteArray document;  // the whole settings document after the edit, UTF-8
    QByteArray added;     // the `tool` element that was appended, as XML text; empty when loading
};

// Edits the first `exclude` child of the root of `settings_document`. With `load` true every
// direct `tool` child whose text equals `folder` exactly is removed (none may match); with `load`
// false a new `tool` element holding `folder` is appended, even when an equal entry exists. The
// rest of the document is kept. Fails (ErrorKind::Value) when the document is not well-formed XML
// or its root has no `exclude`.
ExclusionEdit edit_exclusion_list(const QByteArray& settings_document, const QString& folder, bool load);

}  // namespace toklo
