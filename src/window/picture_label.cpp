/*
 * Loads a label's picture once and keeps the address that each later press opens.
 */
#include "window/picture_label.h"

#include <QPixmap>

#include "core/browser.h"
#include "core/guard.h"

namespace toklo {

PictureLabel::PictureLabel(const QString& image, const QString& url_, QWidget* parent) : QLabel(parent), url(url_) {
    setPixmap(QPixmap(image));
}

// QLabel's handler is not called, so the press stays accepted and never reaches the parent widget.
void PictureLabel::mousePressEvent(QMouseEvent* /*event*/) {
    guarded("PictureLabel.mousePressEvent", [&] { open_web_page(url); });
}

}  // namespace toklo
