#pragma once
// The update pop-up: a small frameless window that names the tools with a newer version, slides up
// at the bottom right of Nuke's main window and fades away when the artist dismisses it.

#include <QFont>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "core/lifetime.h"

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QMouseEvent;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace toklo {

class UpdateNotification : public QWidget {
    Q_OBJECT

public:
    static constexpr int WIDTH = 400;
    static constexpr int HEIGHT = 110;
    static constexpr double OPACITY = 0.8;          // the opacity it is built with
    static constexpr int SLIDE_INTERVAL_MS = 5;     // one slide step per tick
    static constexpr int SLIDE_STEP = 20;           // pixels up per slide step
    static constexpr int FADE_INTERVAL_MS = 20;     // one fade step per tick
    static constexpr double FADE_STEP = 0.1;        // opacity taken away per fade step

    // Builds the pop-up for the tools named in tools_list and places it at its start position; it
    // is not shown yet, and its slide timer already runs. An icon map without icon_morvek_logo, a
    // failure of the support module or a Nuke window geometry that cannot be read fails the
    // construction.
    explicit UpdateNotification(const QStringList& tools_list);
    ~UpdateNotification() override;

    // Timers, widgets, layouts, the shared style sheet and the wiring; called by the constructor.
    void build_ui();
    // The start position: bottom edge on the bottom edge of Nuke's main window, right edge
    // `offset` inside its right edge.
    void position_window();
    // One slide step: SLIDE_STEP pixels up; stops the slide timer once the top edge lies above
    // the screen height less the pop-up's height and `offset`.
    void move_notification();
    // Starts the fade. Only the first dismissal starts it and decides whether the main window
    // opens afterwards; later calls change nothing.
    void init_fade_out(bool show_toklor = false);
    // One fade step: FADE_STEP less opacity. The step that finds the pop-up fully transparent
    // closes it (once, setting faded_out) and, with show_toklor, opens the main window on
    // "Installed tools".
    void notification_fade_out(bool show_toklor);
    // The check box "don't show this message again.", ticked or unticked: stores "False" under
    // show_update_notification, then fades out without opening the main window.
    void change_show_notification();

    // Qt handler, public so that Python callers reach the override under its Qt name: every press
    // that reaches the pop-up fades it out and then opens the main window.
    void mousePressEvent(QMouseEvent* event) override;

    int offset = 30;  // gap to the right edge of Nuke's window and to the bottom of the screen
    QStringList tools_list;
    std::unique_ptr<QTimer> timer_position;
    std::unique_ptr<QTimer> timer_fade_out;
    QPointer<QPushButton> push_close;
    QPointer<QCheckBox> checkbox_no_notification;
    QPointer<QLabel> label_pic;
    QFont font_name;
    QPointer<QLabel> label_name;
    QFont font_message;
    QPointer<QLabel> label_message;
    QPointer<QHBoxLayout> layout_top;
    QPointer<QVBoxLayout> layout_content;
    QPointer<QHBoxLayout> layout_master;
    bool faded_out = false;  // set once the fade has closed the pop-up

private:
    void create_widgets();  // the close button, the check box, the logo, the title and the message
    void create_layouts();  // the logo beside a column of the title row, the message and the check box
    void create_signals();
    // Fits the message into the pop-up's fixed size, whatever the fonts: when the names need more
    // room than the message has, the shown list ends with "…" where it is cut and the label's tool
    // tip holds the whole list.
    void fit_message();

    bool fade_started_ = false;
    Published published_{this};
};

// The message the pop-up shows for tools_list: empty for no tools, otherwise the sentence and, on
// a second line after one blank, the names joined by ", ".
QString update_message(const QStringList& tools_list);

}  // namespace toklo
