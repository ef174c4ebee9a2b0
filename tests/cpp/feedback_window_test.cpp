// The feedback window: a fresh window at every opening, the offline refusal, the request that
// "send" sends, the thanks, and every way the sending can fail.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <memory>

#include "core/errors.h"
#include "core/state.h"
#include "fake_platform.h"
#include "fake_transport.h"
#include "settings/feedback.h"
#include "window/toklor.h"

namespace toklo {
namespace {

// Members are destroyed in reverse order: window goes first, while the fake platform and transport
// are still installed, and env clears the variables last.
class FeedbackTest : public ::testing::Test {
public:  // the failure cases arrange the fixture through a reference to it
    testing::CleanWebEnvironment env;
    testing::FakePlatform fake;
    testing::FakeTransport net;
    QTemporaryDir dir;
    std::unique_ptr<Toklor> window;

    void SetUp() override {
        // Set after env has cleared the variables; requests go to this address.
        qputenv("MORVEK_ROUTE", "https://h/action.php");
        fake.helper.home_dir = dir.path();
        fake.helper.tools_dir = dir.filePath("tools");
        QDir().mkpath(fake.helper.tools_dir);
        window = std::make_unique<Toklor>(QStringLiteral("settings"));  // built offline
        // The fake helper reports no connection, so the window starts offline and is switched on
        // by hand; otherwise show_log_comment would refuse to open.
        window->values.online = true;
        answer("@write_log:1\n");
    }
    void TearDown() override {
        state().feedback_window.close_and_forget();
        // Closing only schedules the deletion. Without a running event loop it happens when the
        // posted events are sent, here while the fakes still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void answer(const QByteArray& body) {
        // The body is captured by value, as the answer is called after this method has returned.
        net.answer = [body](const QString&, const QByteArray&) { return body; };
    }
    void write_log_file(const QByteArray& content) {
        QFile file(fake.helper.get_log_file());
        // A failed assertion leaves this helper only; the calling test goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    FeedbackWindow* held() const { return qobject_cast<FeedbackWindow*>(state().feedback_window.window.data()); }
    // The fake address 02:00:5e:10:00:01 is sent with dashes in place of the colons. All four
    // pairs are there even when log or comment is empty.
    static Request request(const QString& log_content, const QString& comment) {
        return {{"a", "send_log"}, {"mid", "02-00-5e-10-00-01"}, {"log_content", log_content}, {"comment", comment}};
    }
};

TEST_F(FeedbackTest, EveryOpeningBuildsAFreshWindowAndOfflineOpensNone) {
    window->settings_tab.settings_push_send_feedback->click();
    // A QPointer turns null when its object is deleted, so the test can ask about the first window
    // after it is gone.
    QPointer<FeedbackWindow> first = held();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible() && !first->isModal() && first->parent() == nullptr);
    EXPECT_EQ(first->windowTitle(), "Send feedback");
    EXPECT_EQ(first->minimumSize(), QSize(650, 250));
    first->comment->setPlainText("typed");
    first->check_send_log->setChecked(false);

    FeedbackWindow* second = show_log_comment(window.get());
    EXPECT_EQ(held(), second);
    EXPECT_TRUE(second->isVisible() && second->comment->toPlainText().isEmpty() && second->check_send_log->isChecked());
    // The old window is closed at once but deleted later, hence the posted events sent before the
    // null check.
    EXPECT_FALSE(first->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    // Offline: the window still open is closed all the same, and nothing new opens.
    QPointer<FeedbackWindow> open = second;
    window->values.online = false;
    EXPECT_EQ(show_log_comment(window.get()), nullptr);
    EXPECT_EQ(fake.helper.messages, QStringList{FEEDBACK_OFFLINE});
    EXPECT_EQ(held(), nullptr);
    // Here the posted deletion has not been forced, so both states are accepted.
    EXPECT_TRUE(open.isNull() || !open->isVisible());
    EXPECT_TRUE(net.calls.isEmpty());
    EXPECT_TRUE(fake.reporter.reports.isEmpty()) << fake.reporter.reports.join("\n").toStdString();
}

TEST_F(FeedbackTest, SendHidesTheWindowThenSendsTheFourPairsAndThanks) {
    write_log_file("started\r\nproxy \xff none\n");
    struct Case {
        bool send_log;
        const char* html;  // the comment as typed or pasted
        Request expected;
    };
    // The expected texts differ from what went in: the log's CR LF becomes LF and its lone byte
    // FF, no valid UTF-8, becomes the replacement character EF BF BD; the comment loses its tags
    // and its entity becomes a plain ampersand. With the box cleared, the log on disk stays out of
    // the request.
    const Case cases[] = {
        {true, "Hi, <b>reply</b> to a@b.example &amp; me", request(QString::fromUtf8("started\nproxy \xEF\xBF\xBD none\n"),
                                                                 "Hi, reply to a@b.example & me")},
        {false, "", request("", "")},
    };
    for (const Case& c : cases) {
        net.calls.clear();
        fake.nuke.messages.clear();
        FeedbackWindow* feedback = show_log_comment(window.get());
        feedback->check_send_log->setChecked(c.send_log);
        feedback->comment->setHtml(QString::fromUtf8(c.html));
        // Starts as true, so the check below also fails if the answer is never called. The answer
        // is the one moment at which the test can look at the window while the request is under
        // way.
        bool visible_while_sending = true;
        net.answer = [&](const QString&, const QByteArray&) {
            visible_while_sending = feedback->isVisible();
            return QByteArray("@write_log:1\n");
        };
        feedback->push_send->click();
        ASSERT_EQ(net.calls.size(), 1);
        EXPECT_EQ(net.calls[0].url, "https://h/action.php");
        EXPECT_EQ(net.calls[0].body, form_body(c.expected)) << net.calls[0].body.toStdString();
        EXPECT_FALSE(visible_while_sending);
        EXPECT_EQ(fake.nuke.messages, QStringList{FEEDBACK_SENT});
    }
    EXPECT_TRUE(fake.reporter.reports.isEmpty()) << fake.reporter.reports.join("\n").toStdString();
}

TEST_F(FeedbackTest, CancelSendsNothing) {
    FeedbackWindow* feedback = show_log_comment(window.get());
    feedback->push_close->click();
    EXPECT_FALSE(feedback->isVisible());
    EXPECT_TRUE(net.calls.isEmpty() && fake.nuke.messages.isEmpty());
}

TEST_F(FeedbackTest, FeedbackThatIsNotTakenIsLoggedAndToldAsFailed) {
    struct Case {
        const char* name;
        std::function<void(FeedbackTest&)> arrange;
        bool sent;              // whether a request goes out
        const char* logged;     // found in the log or the error report
    };
    // The first four cases send the request and fail on its answer; the last two fail while the
    // request is put together, so none goes out.
    const Case cases[] = {
        {"refused", [](FeedbackTest& t) { t.answer("@write_log:0\n"); }, true, "write_log: 0"},
        {"empty result", [](FeedbackTest& t) { t.answer("@write_log:\n"); }, true, "write_log: "},
        {"no result", [](FeedbackTest& t) { t.answer("@status:1\n"); }, true, "holds no write_log"},
        {"request fails",
         [](FeedbackTest& t) {
             t.net.answer = [](const QString&, const QByteArray&) -> QByteArray {
                 // Throws from inside post, after the call has been recorded, so the request still
                 // counts as sent.
                 fail(ErrorKind::Connection, "connection refused");
             };
         },
         true, "connection refused"},
        {"log unreadable", [](FeedbackTest& t) { t.fake.helper.home_dir = t.dir.filePath("gone"); }, false,
         "gone/toklo.log"},
        {"no machine address", [](FeedbackTest& t) { t.fake.mac.address.reset(); }, false, "FeedbackWindow.send_feedback"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round is put back to a state that would succeed before arrange breaks one thing, so
        // no case inherits the fault of the one before.
        net.calls.clear();
        fake.nuke.messages.clear();
        fake.reporter.reports.clear();
        fake.helper.log.clear();
        fake.helper.home_dir = dir.path();
        fake.mac.address = QStringLiteral("02:00:5e:10:00:01");
        answer("@write_log:1\n");
        c.arrange(*this);

        show_log_comment(window.get())->push_send->click();
        EXPECT_EQ(net.calls.size(), c.sent ? 1 : 0);
        EXPECT_EQ(fake.nuke.messages, QStringList{FEEDBACK_FAILED});
        // A failure may be noted in either place, so both are searched together.
        const QString recorded = (fake.reporter.reports + fake.helper.log_lines()).join("\n");
        EXPECT_TRUE(recorded.contains(QString::fromUtf8(c.logged))) << recorded.toStdString();
    }
}

}  // namespace
}  // namespace toklo
