#pragma once
// A label that shows one picture and opens a web page when it is pressed.

#include <QLabel>
#include <QString>

#include "core/lifetime.h"

class QMouseEvent;

namespace toklo {

class PictureLabel : public QLabel {
    Q_OBJECT

public:
    // Shows the picture read from the file `image` at its own size (a file that cannot be read
    // gives an empty picture and no error) and keeps `url`.
    PictureLabel(const QString& image, const QString& url, QWidget* parent = nullptr);

    // The address opened when the label is pressed; never changed.
    const QString url;

    // Any mouse button opens `url` in the web browser, on the press itself.
    void mousePressEvent(QMouseEvent* event) override;

private:
    Published published_{this};
};

}  // namespace toklo
