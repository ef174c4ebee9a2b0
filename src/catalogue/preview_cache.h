#pragma once
// The preview cache: a catalogue row's picture kept as a file in the cache directory, or for the
// run in the module's map in memory, and fetched into it once when it is missing.

#include <QPixmap>
#include <QString>

namespace toklo {

class PreviewFill;

// <cache dir>/<name>_preview.png
QString preview_cache_file(const QString& cache_dir, const QString& name);

// The preview picture of the tool `name` from the disk cache (use_cache) or the memory cache,
// fetched into it when it is missing, and decoded by the fill's store when it has one. An empty
// picture when the name is not a plain file name or the picture cannot be had (each logged).
QPixmap preview_picture(const QString& name, bool use_cache, PreviewFill* fill);

}  // namespace toklo
