#pragma once
// The splash window and the entry that opens the manager through it.

#include <QPointer>
#include <QWidget>
#include <memory>

#include "core/lifetime.h"

class QKeyEvent;
class QLabel;
class QTimer;
class QVBoxLayout;

namespace toklo {

// A frameless 900 x 346 window with the splash picture, the version, a legal notice, "loading
// data..." and the maker's address. It fades in on a 1 ms timer; once fully opaque it opens the
// main window through show() and closes. Escape closes it without opening the main window.
class Loader : public QWidget {
    Q_OBJECT

public:
    static constexpr double FADE_INTERVAL = 0.02;  // opacity added per tick

    Loader();
    ~Loader() override;

    void setup();           // window settings and the running fade timer
    void build_ui();        // create_widgets, then create_layouts
    void create_widgets();  // the five labels
    void create_layouts();  // the picture fills the window, the texts lie over it
    void fade_in();         // one tick of the fade
    void on_finished();     // opens the main window, then closes the splash

    // Qt handler, public so that Python callers reach the override under its Qt name.
    void keyPressEvent(QKeyEvent* event) override;

    // Called by load() when a newer splash takes this one's place: a splash that is closed is
    // released now, one that is still on screen once it closes.
    void release_when_closed();

    std::unique_ptr<QTimer> timer;
    QPointer<QLabel> label_title;
    QPointer<QLabel> label_legal;
    QPointer<QLabel> label_loading;
    QPointer<QLabel> label_url;
    QPointer<QLabel> label_bg;
    QPointer<QVBoxLayout> layout_master;

private:
    void close_splash();

    bool built_by_load_ = false;
    bool released_ = false;
    friend void load();
    Published published_{this};
};

// Opens the manager: builds a new splash and holds it as `loader` (without closing the one held
// before), raises and shows it, and 1000 ms later has the support module place whichever splash
// `loader` holds then. A splash that cannot be built fails here, before anything changes.
void load();

}  // namespace toklo
