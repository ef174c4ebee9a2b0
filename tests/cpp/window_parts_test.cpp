#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/errors.h"
#include "fake_platform.h"
#include "core/browser.h"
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
    EXPECT_EQ(read_log_text(path), QString::fromUtf8("one <b>bold?</b>\ntwo \xEF\xBF\xBD\xEF\xBF\xBD end\nthree\n"));
}

TEST(LogView, AMissingLogFails) {
    QTemporaryDir dir;
    EXPECT_TRUE(testing::fails_with(ErrorKind::OS, [&] { read_log_text(dir.path() + "/missing.log"); }));
}

TEST(WebPages, OnlyHttpAndHttpsAreOpened) {
    testing::FakePlatform fake;
    for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "ftp://host/x", "", "/tools/x"})
        EXPECT_FALSE(open_web_page(address)) << address;
    EXPECT_EQ(fake.helper.log_lines().size(), 5);
    EXPECT_TRUE(fake.helper.log_lines().first().contains("file:///etc/passwd"));
}

}  // namespace
}  // namespace toklo
