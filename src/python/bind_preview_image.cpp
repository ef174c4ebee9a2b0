/*
 * Gives Python the PreviewImage class, a QLabel built for one tool, with its mouse move handler
 * and the tool it holds.
 */
#include <QMouseEvent>

#include "catalogue/preview_image.h"
#include "python/binders.h"
#include "python/pyclass.h"

namespace toklo::py {

// The caller must say whether the cache is used: use_cache has no default here, and nothing reads
// the window's own setting for it.
void bind_preview_image(pyb::module_& m) {
    PyClass(m, "PreviewImage", qt_widgets("QLabel"), &PreviewImage::staticMetaObject)
        .init([](const QString& tool, bool use_cache) { return build<PreviewImage>(tool, use_cache); },
              pyb::arg("tool"), pyb::arg("use_cache"))
        .TOKLO_HANDLER(PreviewImage, mouseMoveEvent, QMouseEvent)
        .field("tool", &PreviewImage::tool)
        .done();
}

}  // namespace toklo::py
