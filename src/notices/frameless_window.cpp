/*
 * Lets the user drag the dialog by its own surface: a press records the pointer's global position,
 * and each later move shifts the window by the distance travelled since then.
 */
#include "notices/frameless_window.h"

#include <QMouseEvent>

#include "core/constants.h"
#include "core/guard.h"

namespace toklo {

namespace {
QPoint global_position(const QMouseEvent* event) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return event->globalPosition().toPoint();
#else
    return event->globalPos();
#endif
}
}  // namespace

FramelessWindow::FramelessWindow() : QDialog(nullptr) {
    setWindowFlags(Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
    // Any non-empty value, even "0", keeps the system frame; setWindowFlags replaces the whole
    // set, so the stay-on-top hint is repeated.
    if (!qEnvironmentVariable(MORVEK_SHOW_WINDOWBAR.toUtf8().constData()).isEmpty())
        setWindowFlags(Qt::WindowStaysOnTopHint);
}

void FramelessWindow::mousePressEvent(QMouseEvent* event) {
    guarded("FramelessWindow.mousePressEvent", [&] { old_pos = global_position(event); });
}

void FramelessWindow::mouseMoveEvent(QMouseEvent* event) {
    guarded("FramelessWindow.mouseMoveEvent", [&] {
        if (!old_pos)
            return;
        const QPoint now = global_position(event);
        const QPoint delta = now - *old_pos;
        move(x() + delta.x(), y() + delta.y());
        // Without this the steps would add up: x going from 100 to 110 moves 10, then on to 112
        // moves 2, not 12.
        old_pos = now;
    });
}

}  // namespace toklo
