#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>

#include "core/errors.h"
#include "core/lifetime.h"
#include "fake_platform.h"
#include "core/browser.h"
#include "core/text_file.h"
#include "settings/settings_tab.h"
#include "expect_error.h"

namespace toklo {
namespace {

TEST(LogView, PlainTextWithBadBytesReplaced) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/toklo.log";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("one <b>bold?</b>\r\ntwo \xff\xfe end\rthree\n");
    file.close();
    EXPECT_EQ(read_text_file(path), QString::fromUtf8("one <b>bold?</b>\ntwo \xEF\xBF\xBD\xEF\xBF\xBD end\nthree\n"));
}

TEST(LogView, AMissingLogFails) {
    QTemporaryDir dir;
    EXPECT_TRUE(testing::fails_with(ErrorKind::OS, [&] { read_text_file(dir.path() + "/missing.log"); }));
}

TEST(WebPages, OnlyHttpAndHttpsAreOpened) {
    testing::FakePlatform fake;
    for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "ftp://host/x", "", "/tools/x"})
        EXPECT_FALSE(open_web_page(address)) << address;
    EXPECT_EQ(fake.helper.log_lines().size(), 5);
    EXPECT_TRUE(fake.helper.log_lines().first().contains("file:///etc/passwd"));
}

TEST(Lifetime, ARetiredWindowOutlivesTheHandlersThatKeepIt) {
    auto* window = new QWidget();
    QPointer<QWidget> alive(window);
    {
        const KeepAlive outer(window);
        {
            const KeepAlive inner(window);
            retire(window);  // as show() does while a handler of the window runs
            EXPECT_FALSE(window->isVisible());
        }
        // A nested event loop (a message box) delivers deferred deletions; none is due yet.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);

    auto* kept_only = new QWidget();
    QPointer<QWidget> still(kept_only);
    { const KeepAlive keep(kept_only); }  // never retired: nothing happens to it
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(still);
    delete kept_only;
}

}  // namespace
}  // namespace toklo
