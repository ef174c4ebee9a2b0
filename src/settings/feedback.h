#pragma once
// The feedback window, which sends a comment with the log file to the web service.

#include <QDialog>
#include <QPointer>

#include "core/lifetime.h"

#include "core/web_client.h"

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTextEdit;
class QVBoxLayout;

namespace toklo {

class WindowFrame;

extern const QString FEEDBACK_SENT;    // "Thank you for the log report. ..."
extern const QString FEEDBACK_FAILED;  // "Failed sending log. Please try it again."
extern const QString FEEDBACK_OFFLINE;  // the refusal of a main window built offline

// A resizable, non-modal dialog "Send feedback" of at least 650 x 250 without a parent: the
// comment, whether the log file goes with it, "send" and "cancel". Both buttons close (hide) it;
// "send" then sends the feedback.
class FeedbackWindow : public QDialog {
    Q_OBJECT

public:
    FeedbackWindow();

    // Builds the members, the layouts, the look and the connections; the constructor calls it.
    void build_ui();

    // Sends "send_log" with the machine identifier, the log file (when the box is ticked: whole up
    // to FEEDBACK_LOG_BYTES, otherwise its end, with a first line saying that earlier records are
    // left out) and the comment's plain text, then tells the user through Nuke's message whether the web service
    // took it. Feedback that cannot be sent (log unreadable, no machine identifier, a failed
    // request, an answer without its result) is logged and reported to the user as failed.
    void send_feedback();

    // The request send_feedback sends, read from the window now.
    Request feedback_request();

    QPointer<QLabel> label;
    QPointer<QTextEdit> comment;
    QPointer<QCheckBox> check_send_log;
    QPointer<QLabel> label_send_log;
    QPointer<QPushButton> push_send;
    QPointer<QPushButton> push_close;
    QPointer<QHBoxLayout> layout_log;
    QPointer<QHBoxLayout> layout_push;
    QPointer<QVBoxLayout> layout_main;

private:
    Published published_{this};
};

// Opens the feedback window for the main window: closes and releases the one held in
// state().feedback_window (errors ignored); then, when the main window was built online, builds a
// new one, holds it there, shows, raises and centres it; otherwise shows the no-connection message and opens
// nothing. Returns the new window or nullptr.
FeedbackWindow* show_log_comment(WindowFrame* main_window);

}  // namespace toklo
