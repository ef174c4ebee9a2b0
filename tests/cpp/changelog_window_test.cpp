// The change-log window and its frameless base: where the change log is read, how it is shown,
// the window's frame, keys and buttons, dragging, and the window held in the module state.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <memory>

#include "browser_recorder.h"
#include "core/constants.h"
#include "core/errors.h"
#include "core/state.h"
#include "fake_platform.h"
#include "notices/changelog_window.h"

namespace toklo {
namespace {

// Creates the folders above the file and replaces any earlier content. The file is closed on
// return, so a reader sees all of it. A failed ASSERT leaves this helper only, and the test goes
// on.
void write(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Hands the key straight to the window's handler, so neither focus nor a visible window is needed.
void press(ChangelogWindow& w, int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    w.keyPressEvent(&event);
}

// A product whose module file lies in <root>/manager/python/toklo; "CHANGELOG.md" two folders
// above it is the product's change log.
class ChangelogTest : public ::testing::Test {
protected:
    testing::FakePlatform fake;
    QTemporaryDir dir;
    QString module_dir() const { return dir.filePath("manager/python/toklo"); }
    QString product_log() const { return dir.filePath("manager/CHANGELOG.md"); }

    void SetUp() override {
        // The environment belongs to the whole process. The variable is cleared before and after
        // each test so that no value reaches another one.
        qunsetenv("MORVEK_SHOW_WINDOWBAR");
        QDir().mkpath(module_dir());
        // Only the folder is created; the module file itself does not exist, and its path is
        // enough to find the change log.
        platform().module_file = module_dir() + "/toklo_l.so";
    }
    void TearDown() override {
        qunsetenv("MORVEK_SHOW_WINDOWBAR");
        // The module state outlives the fixture, so a window opened by a test has to be let go
        // here.
        state().changelog_window.close_and_forget();
        // No event loop runs between tests, so deletions put off with deleteLater() are carried
        // out by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The change log shown when the file holds `content`.
    QString shown(const QByteArray& content) {
        write(product_log(), content);
        // The window is a temporary that is gone after this statement; the text is returned by
        // value.
        return ChangelogWindow().get_changelog();
    }
};

TEST_F(ChangelogTest, FileIsTwoFoldersUpOrOneWithTheDevelopmentMarkerFile) {
    const QString module = module_dir() + "/toklo_l.so";
    EXPECT_EQ(changelog_path(module), product_log());
    // The path is shortened to "a/c/toklo_l.so" without looking at the disk. Two folders above
    // "a/c" nothing is left, so the bare file name remains.
    EXPECT_EQ(changelog_path("a/b/../c/toklo_l.so"), "CHANGELOG.md");  // lexical, relative stays relative
    QDir().mkpath(module_dir() + "/.dev");  // a folder named .dev is no marker
    EXPECT_EQ(changelog_path(module), product_log());
    // The folder has to go before a file of the same name can be written.
    QDir(module_dir()).rmdir(".dev");
    write(module_dir() + "/.dev", "");
    EXPECT_EQ(changelog_path(module), dir.filePath("manager/python/CHANGELOG.md"));
    EXPECT_THROW(changelog_path(""), Error);
}

TEST_F(ChangelogTest, LinesBecomeBreaksAndBrokenBytesAreReplaced) {
    EXPECT_EQ(shown(""), "");
    // Each line end becomes a break, the last one too, and markup in the file is passed on
    // unescaped.
    EXPECT_EQ(shown("# v2.3.0\n\n- <b>new</b>\n"), "# v2.3.0<br /><br />- <b>new</b><br />");
    EXPECT_EQ(shown("one\r\ntwo\r\n"), shown("one\ntwo\n"));
    // The byte FF cannot occur in UTF-8 and becomes U+FFFD, while the valid two-byte letter before
    // it is kept.
    EXPECT_EQ(shown("caf\xc3\xa9 \xff!"), QString::fromUtf8("caf\xc3\xa9 \xEF\xBF\xBD!"));

    write(product_log(), "# v2.3.0\n- first\n");
    ChangelogWindow window;
    EXPECT_TRUE(window.text_changelog->isReadOnly() && window.text_changelog->isEnabled());
    EXPECT_EQ(window.text_changelog->toPlainText(), "# v2.3.0\n- first\n");
}

// The file has to be read before the held window is given up; otherwise a failed opening would
// leave the user with neither.
TEST_F(ChangelogTest, AMissingChangeLogBuildsNoWindowAndKeepsTheHeldOne) {
    write(product_log(), "v1\n");
    ChangelogWindow* first = open_changelog_window();
    QFile::remove(product_log());
    try {
        open_changelog_window();
        FAIL() << "built without a change log";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::OS);
        EXPECT_TRUE(e.message().contains(product_log())) << e.message().toStdString();
    }
    EXPECT_EQ(state().changelog_window.window, first);
    EXPECT_TRUE(first->isVisible());
}

TEST_F(ChangelogTest, EachOpeningReadsTheFileAnewAndReplacesTheHeldWindow) {
    write(product_log(), "v1\n");
    // A QPointer turns null when its object is deleted, which makes the end of the first window
    // visible to the test.
    QPointer<ChangelogWindow> first = open_changelog_window();
    first->close();
    write(product_log(), "v2\n");
    ChangelogWindow* second = open_changelog_window();
    EXPECT_EQ(state().changelog_window.window, second);
    EXPECT_TRUE(second->isVisible() && second->isModal());
    EXPECT_EQ(second->text_changelog->toPlainText(), "v2\n");
    // The replaced window is deleted through a posted event, so it is delivered before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
}

// An empty variable counts as unset. Every other value tried here brings the window bar, even "0"
// and "false", since the text is not read as a yes or no. Equal minimum and maximum sizes keep the
// window from being resized.
TEST_F(ChangelogTest, FixedSizeModalWindowFramedOnlyWithTheWindowBarVariable) {
    write(product_log(), "v1\n");
    struct Case {
        const char* value;  // nullptr: unset
        bool frameless;
    };
    for (const Case& c : {Case{nullptr, true}, Case{"", true}, Case{"0", false}, Case{"false", false}}) {
        if (c.value)
            qputenv("MORVEK_SHOW_WINDOWBAR", c.value);
        else
            qunsetenv("MORVEK_SHOW_WINDOWBAR");
        ChangelogWindow window;
        const Qt::WindowFlags flags = window.windowFlags();
        EXPECT_EQ(bool(flags & Qt::FramelessWindowHint), c.frameless) << (c.value ? c.value : "unset");
        EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
        EXPECT_TRUE(window.isModal() && window.parent() == nullptr && window.windowTitle().isEmpty());
        EXPECT_EQ(window.minimumSize(), QSize(800, 1000));
        EXPECT_EQ(window.maximumSize(), QSize(800, 1000));
    }
}

TEST_F(ChangelogTest, EscapeAndCloseHideTheWindowOtherKeysDoNothing) {
    write(product_log(), "v1\n");
    ChangelogWindow window;
    window.show();
    // Return and Enter must not set off the close button or end the window.
    press(window, Qt::Key_Return);
    press(window, Qt::Key_Enter);
    EXPECT_TRUE(window.isVisible());
    press(window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    window.show();
    window.push_close->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(fake.reporter.reports.isEmpty()) << fake.reporter.reports.join("\n").toStdString();
}

TEST_F(ChangelogTest, OnlineUpdatesClosesTheWindowThenOpensThePlainHttpPage) {
    write(product_log(), "v1\n");
    testing::BrowserRecorder browser;
    ChangelogWindow window;
    window.show();
    // Starts as true, so the check below also fails when no page is opened at all.
    bool visible_when_opened = true;
    browser.on_open = [&] { visible_when_opened = window.isVisible(); };
    window.push_show_online_updates->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(visible_when_opened);
    EXPECT_EQ(browser.opened, QStringList{"http://" + web_host() + "/tokloUpdates"});
}

// The position inside the window is the same in every event, so movement can come only from the
// global one. Any type other than a press goes to the move handler.
void mouse(FramelessWindow& w, QEvent::Type type, QPoint global, Qt::MouseButton button) {
    QMouseEvent event(type, QPointF(1, 1), QPointF(1, 1), QPointF(global), button, button, Qt::NoModifier);
    if (type == QEvent::MouseButtonPress)
        w.mousePressEvent(&event);
    else
        w.mouseMoveEvent(&event);
}

TEST(FramelessWindow, MovesByThePointersStepsAfterAPressOfAnyButton) {
    testing::FakePlatform fake;
    FramelessWindow window;
    window.move(100, 100);
    mouse(window, QEvent::MouseMove, {500, 500}, Qt::NoButton);  // no press yet: ignored
    EXPECT_EQ(window.pos(), QPoint(100, 100));
    EXPECT_FALSE(window.old_pos.has_value());
    mouse(window, QEvent::MouseButtonPress, {10, 10}, Qt::RightButton);
    mouse(window, QEvent::MouseMove, {30, 5}, Qt::RightButton);
    mouse(window, QEvent::MouseMove, {-4000, 5}, Qt::RightButton);  // off the screen: it stays there
    // The first move is a step of (20, -5) from the press, to (120, 95). The second is (-4030, 0),
    // to (-3910, 95). Each step counts from the pointer's last position, which old_pos keeps.
    EXPECT_EQ(window.pos(), QPoint(100 + 20 - 4030, 100 - 5));
    EXPECT_EQ(window.old_pos, QPoint(-4000, 5));
}

}  // namespace
}  // namespace toklo
