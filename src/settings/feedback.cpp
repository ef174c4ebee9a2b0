/*
 * Shows a dialog in which the user writes a comment, optionally adds the log, and sends both to
 * the web service. show_log_comment first closes the window held in state().feedback_window, then
 * builds and holds a new one if the main window is online. Pressing "send" closes the dialog and
 * then runs send_feedback, which reads the request from the hidden dialog's widgets, sends it and
 * judges the answer. Whatever happens on that way ends in one message to the user, success or
 * failure.
 */
#include "settings/feedback.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "core/errors.h"
#include "core/guard.h"
#include "core/helpers.h"
#include "core/machine_id.h"
#include "core/platform.h"
#include "core/state.h"
#include "core/text_file.h"
#include "core/web_limits.h"
#include "core/window_frame.h"

namespace toklo {

const QString FEEDBACK_SENT = QStringLiteral("Thank you for the log report. The log was successfully sent.");
const QString FEEDBACK_FAILED = QStringLiteral("Failed sending log. Please try it again.");
const QString FEEDBACK_OFFLINE =
    QStringLiteral("Can't connect to the morvek server. Please check your internet connection and try it again.");

FeedbackWindow::FeedbackWindow() : QDialog(nullptr) {
    setWindowTitle(QStringLiteral("Send feedback"));
    setMinimumSize(650, 250);
    build_ui();
}

void FeedbackWindow::build_ui() {
    label = new QLabel(QStringLiteral("Use the field below to send us some feedback.<br /><b>Important:</b> If you "
                                      "would like some reply from our side then please make sure to mention your "
                                      "email address."),
                       this);
    label->setTextFormat(Qt::RichText);
    // Its second line is wider than the window at many fonts: it wraps rather than being cut.
    label->setWordWrap(true);
    comment = new QTextEdit(this);
    check_send_log = new QCheckBox(this);
    label_send_log = new QLabel(QStringLiteral("send log file for debugging purposes"), this);
    check_send_log->setChecked(true);
    push_send = new QPushButton(QStringLiteral("send"), this);
    // Named before the style sheet is applied below: Qt does not restyle a widget by itself when
    // its object name changes later.
    push_send->setObjectName(QStringLiteral("actionButton"));
    push_close = new QPushButton(QStringLiteral("cancel"), this);

    layout_log = new QHBoxLayout();
    layout_log->addWidget(check_send_log);
    layout_log->addWidget(label_send_log);
    layout_log->addStretch();
    layout_push = new QHBoxLayout();
    layout_push->addWidget(push_send);
    layout_push->addWidget(push_close);
    layout_main = new QVBoxLayout();
    layout_main->addWidget(label);
    layout_main->addWidget(comment);
    layout_main->addLayout(layout_log);
    layout_main->addLayout(layout_push);
    setLayout(layout_main);

    helper().set_style_sheet(this);

    // Slots run in the order they were connected: "send" hides the window, then sends.
    connect(push_send, &QPushButton::clicked, this, guarded_slot("FeedbackWindow.close", [this](auto&&...) { close(); }));
    connect(push_close, &QPushButton::clicked, this,
            guarded_slot("FeedbackWindow.close", [this](auto&&...) { close(); }));
    // close() only hides the dialog, which is not set to delete itself, so the comment and the
    // tick can still be read by this second slot.
    connect(push_send, &QPushButton::clicked, this,
            guarded_slot("FeedbackWindow.send_feedback", [this](auto&&...) { send_feedback(); }));
}

Request FeedbackWindow::feedback_request() {
    // Unticked, the request still carries log_content, as an empty text. Ticked, a log that cannot
    // be read throws from here, and send_feedback reports it as a failed sending.
    const QString log_content = check_send_log->isChecked()
                                    ? log_end(helper().get_log_file(), FEEDBACK_LOG_BYTES, QStringLiteral("sent"))
                                    : QString();
    // The machine identifier is asked for after the log has been read.
    const QString mid = get_mac_dotted();
    return {{QStringLiteral("a"), QStringLiteral("send_log")},
            {QStringLiteral("mid"), mid},
            {QStringLiteral("log_content"), log_content},
            {QStringLiteral("comment"), comment->toPlainText()}};
}

void FeedbackWindow::send_feedback() {
    bool sent = false;
    try {
        // The request is built inside the try, so a failure to read the log or the identifier is
        // handled like a failed transfer.
        const AnswerMap answer = request_to_db(feedback_request());
        const auto result = answer.constFind(QStringLiteral("write_log"));
        if (result == answer.constEnd())
            fail(ErrorKind::Key, QStringLiteral("the web service's answer to send_log holds no write_log"));
        // Exactly "1" counts as taken. An answer of "0" leaves sent false and is logged with its
        // value, without an exception; a missing write_log has already thrown above.
        sent = result.value() == QLatin1String("1");
        if (!sent)
            helper().write_log(QStringLiteral("The web service did not take the feedback (write_log: %1)")
                                   .arg(result.value()));
    } catch (...) {
        // Logged (with its cause) and then told to the user as a failed sending.
        report_current_exception("FeedbackWindow.send_feedback");
    }
    // Placed after the try so that success, refusal and exception all reach it; sent is true only
    // when the answer said so.
    nuke().message(sent ? FEEDBACK_SENT : FEEDBACK_FAILED);
}

FeedbackWindow* show_log_comment(WindowFrame* window_frame) {
    // Done before the checks, so a call that is then refused as offline leaves no older feedback
    // window open either.
    state().feedback_window.close_and_forget();
    if (!window_frame)
        fail(ErrorKind::Type, QStringLiteral("show_log_comment: the main window is missing"));
    if (!window_frame->window_state().online) {
        helper().show_message_box(nullptr, FEEDBACK_OFFLINE);
        return nullptr;
    }
    auto* window = new FeedbackWindow();
    // The dialog has no parent to delete it, so this holder is what lets the next call find and
    // close it.
    state().feedback_window.bind(window);
    window->show();
    window->raise();
    helper().center_window(window);
    return window;
}

}  // namespace toklo
