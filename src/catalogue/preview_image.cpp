/*
 * Fills a fixed-size label with the tool's picture once, at construction, and turns a mouse move
 * into a drag whose text is the whole record.
 */
#include "catalogue/preview_image.h"

#include <QDrag>
#include <QMimeData>
#include <QPixmap>

#include "catalogue/preview_cache.h"
#include "core/constants.h"
#include "core/guard.h"
#include "core/tool_records.h"

namespace toklo {

PreviewImage::PreviewImage(const QString& tool_, bool use_cache, PreviewFill* fill) : QLabel(nullptr), tool(tool_) {
    setAcceptDrops(true);
    setFixedSize(QSize(PREVIEW_IMAGE_DIMENSION[0], PREVIEW_IMAGE_DIMENSION[1]));
    setPixmap(preview_picture(extract_tool_data(tool, QStringLiteral("tool_name")), use_cache, fill));
}

void PreviewImage::mouseMoveEvent(QMouseEvent* event) {
    guarded("PreviewImage.mouseMoveEvent", [&] {
        QLabel::mouseMoveEvent(event);
        auto* drag = new QDrag(this);
        auto* data = new QMimeData();
        data->setText(tool);
        drag->setMimeData(data);
        // Blocks until the drag ends, so the detail page loads the record before this returns.
        drag->exec(Qt::MoveAction);
    });
}

}  // namespace toklo
