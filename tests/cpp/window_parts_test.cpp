#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/errors.h"
#include "fake_platform.h"
#include "window/browser.h"
#include "window/settings_tab.h"
#include "window/tool_logo.h"

namespace toklo {
namespace {

void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

TEST(ToolLogo, NameIsTheTextBeforeTheFirstV) {
    EXPECT_EQ(tool_name_of_folder("ToolA_v1.2"), "ToolA");
    EXPECT_EQ(tool_name_of_folder("my_viewer_v1.0"), "my");
    EXPECT_EQ(tool_name_of_folder("plainfolder"), "plainfolder");
}

TEST(ToolLogo, InterpreterFolderFirstThenTheToolFolder) {
    testing::FakePlatform fake;
    platform().interpreter = {3, 11};
    QTemporaryDir tools;
    const QString dir = tools.path();
    const QString versioned = dir + "/ToolA_v1.2/cp311/ToolA/icons/logo.png";
    const QString plain = dir + "/ToolA_v1.2/ToolA/icons/logo.png";

    EXPECT_EQ(tool_logo_path(dir, "ToolA_v1.2"), plain);  // neither exists: the second, untested
    touch(plain);
    EXPECT_EQ(tool_logo_path(dir, "ToolA_v1.2"), plain);
    touch(versioned);
    EXPECT_EQ(tool_logo_path(dir, "ToolA_v1.2"), versioned);
    EXPECT_EQ(tool_logo_path(dir + "/", "ToolA_v1.2"), versioned);

    platform().interpreter = {2, 7};
    EXPECT_EQ(tool_logo_path(dir, "ToolA_v1.2"), plain);
    touch(dir + "/ToolA_v1.2/cp27/ToolA/icons/logo.png");
    EXPECT_EQ(tool_logo_path(dir, "ToolA_v1.2"), dir + "/ToolA_v1.2/cp27/ToolA/icons/logo.png");
}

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
    try {
        read_log_text(dir.path() + "/missing.log");
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::OS);
    }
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
