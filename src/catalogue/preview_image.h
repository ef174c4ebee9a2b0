#pragma once
// The preview picture of a catalogue row. It takes the tool's picture from the preview cache when
// it is built (preview_cache.h), and is the drag source that carries the tool's record to the
// detail page.

#include <QLabel>
#include <QString>

#include "core/lifetime.h"

namespace toklo {

class PreviewFill;

class PreviewImage : public QLabel {
    Q_OBJECT

public:
    // tool: the tool's record; use_cache: true keeps the picture as a file in the cache directory,
    // false in memory. A picture that cannot be had is logged and leaves the label empty.
    // fill: what the previews of the catalogue table's fill that builds this one share (the
    // table's decoded pictures, the fill's time-out); none: the picture is decoded here, and a
    // time-out stops no other fetch.
    PreviewImage(const QString& tool, bool use_cache, PreviewFill* fill = nullptr);

    // Starts the drag of the tool's record (text/plain) on the first move with a button held.
    void mouseMoveEvent(QMouseEvent* event) override;

    QString tool;

private:
    Published published_{this};
};

}  // namespace toklo
