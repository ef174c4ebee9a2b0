/*
 * Gives Python the PictureLabel class, a QLabel built from an image text and a url text, with its
 * mouse press handler and the url it holds.
 */
#include <QMouseEvent>

#include "python/binders.h"
#include "python/pyclass.h"
#include "window/picture_label.h"

namespace toklo::py {

void bind_picture_label(pyb::module_& m) {
    // Neither argument has a default, so a caller must give both, by position or by the names
    // image and url.
    PyClass(m, "PictureLabel", qt_widgets("QLabel"), &PictureLabel::staticMetaObject)
        .init([](const QString& image, const QString& url) { return build<PictureLabel>(image, url); },
              pyb::arg("image"), pyb::arg("url"))
        .TOKLO_HANDLER(PictureLabel, mousePressEvent, QMouseEvent)
        .field("url", &PictureLabel::url)
        .done();
}

}  // namespace toklo::py
