#pragma once
// A stay-on-top dialog without the window system's frame that the user moves by dragging it.

#include <QDialog>
#include <QPoint>
#include <optional>

#include "core/lifetime.h"

namespace toklo {

class FramelessWindow : public QDialog {
    Q_OBJECT

public:
    FramelessWindow();

    // The pointer's global position at the last press or drag step; empty until the first press.
    std::optional<QPoint> old_pos;

    // Qt handlers, public so that Python callers reach these overrides under their Qt names.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    Published published_{this};
};

}  // namespace toklo
