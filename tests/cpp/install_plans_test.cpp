/*
 * Checks what planning an install or an update derives from a short text: the path the archive is
 * saved under, the address it comes from and the names passed on with it. Each test runs a table
 * of texts through the planning functions and compares the results field by field, so a further
 * rule usually means a further row. The install test also covers input that must be refused with a
 * Value error.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "core/constants.h"
#include "expect_error.h"
#include "fake_platform.h"
#include "install/tool_install.h"
#include "install/tool_update.h"

namespace toklo {
namespace {

// Adds the scheme and web_host() to a path, so the tables below hold paths only and do not depend
// on the host.
QString archive_url(const QString& path) { return QStringLiteral("https://") + web_host() + path; }

// The newest version is chosen by position and not by comparing numbers: "v1.10,v1.9" gives
// demo_v1.9.zip.
TEST(InstallPlan, TheNewestVersionIsTheLastListedPiece) {
    QTemporaryDir tools;
    struct Case {
        const char* record;
        const char* zip_name;
        const char* url_path;
    } cases[] = {
        {"@tool_name:demo@tool_versions:v1.0,v1.1,v1.2", "demo_v1.2.zip", "/tools/demo/downloads/demo_v1.2.zip"},
        {"@tool_name:demo@tool_versions:v1.0", "demo_v1.0.zip", "/tools/demo/downloads/demo_v1.0.zip"},
        {"@tool_name:demo@tool_versions:v1.10,v1.9", "demo_v1.9.zip", "/tools/demo/downloads/demo_v1.9.zip"},
        // A blank after the comma stays, in the file name and (encoded) in the address alike.
        {"@tool_name:demo@tool_versions:v1.0, v1.1", "demo_ v1.1.zip", "/tools/demo/downloads/demo_%20v1.1.zip"},
    };
    for (const Case& c : cases) {
        const InstallPlan plan = plan_install(c.record, tools.path());
        EXPECT_EQ(plan.zip_path, QDir(tools.path()).filePath(c.zip_name)) << c.record;
        EXPECT_EQ(plan.url, archive_url(c.url_path)) << c.record;
        EXPECT_EQ(plan.tool, "demo");
    }
    // An empty version, a relative tools directory.
    EXPECT_TRUE(testing::fails_with(ErrorKind::Value, [&] { plan_install("@tool_name:demo@tool_versions:", tools.path()); }));
    // The version is valid here, so the error can only come from the relative folder.
    EXPECT_TRUE(testing::fails_with(ErrorKind::Value, [&] { plan_install("@tool_name:demo@tool_versions:v1", "tools"); }));
}

// The request name comes from the old folder as written, while the archive name and address come
// from the new one with blanks removed: "old:Tool A_v1.2/new:ToolA_v1.3" asks for "Tool A" but
// fetches ToolA_v1.3.zip.
TEST(UpdatePlan, TheValuesADescriptorGives) {
    testing::FakePlatform fake;
    QTemporaryDir dir;
    // Two different folders show that the archive of toklo goes to root_dir and those of other
    // tools to tools_dir. They must be set before the cases, which copy them.
    fake.helper.tools_dir = dir.filePath("tools");
    fake.helper.root_dir = dir.filePath("maker");
    struct Case {
        const char* descriptor;
        const char* request_name;
        QString folder;  // where the archive goes
        const char* zip_name;
        const char* url_path;
        // In order: tool name, new version, tool name again, old folder without blanks. A second
        // "_v" piece, as in "ToolA_v1.3_v2", stays in the archive name but not in the version.
        QVariantList update_data;
    } cases[] = {
        {"old:ToolA_v1.2/new:ToolA_v1.3", "ToolA", fake.helper.tools_dir, "ToolA_v1.3.zip",
         "/tools/ToolA/downloads/ToolA_v1.3.zip", {"ToolA", "1.3", "ToolA", "ToolA_v1.2"}},
        {"old:toklo_v2.0/new:toklo_v2.1", "toklo", fake.helper.root_dir, "toklo_v2.1.zip",
         "/tools/toklo/downloads/toklo_v2.1.zip", {"toklo", "2.1", "toklo", "toklo_v2.0"}},
        {"old:ToolA_v1.2/new:ToolA_ v1.3", "ToolA", fake.helper.tools_dir, "ToolA_v1.3.zip",
         "/tools/ToolA/downloads/ToolA_v1.3.zip", {"ToolA", "1.3", "ToolA", "ToolA_v1.2"}},
        {"old:Tool A_v1.2/new:ToolA_v1.3", "Tool A", fake.helper.tools_dir, "ToolA_v1.3.zip",
         "/tools/ToolA/downloads/ToolA_v1.3.zip", {"ToolA", "1.3", "ToolA", "ToolA_v1.2"}},
        {"old:ToolA_v1.2/new:ToolA_v1.3_v2", "ToolA", fake.helper.tools_dir, "ToolA_v1.3_v2.zip",
         "/tools/ToolA/downloads/ToolA_v1.3_v2.zip", {"ToolA", "1.3", "ToolA", "ToolA_v1.2"}},
        {"old:ToolA/new:ToolA_v1.3", "ToolA", fake.helper.tools_dir, "ToolA_v1.3.zip",
         "/tools/ToolA/downloads/ToolA_v1.3.zip", {"ToolA", "1.3", "ToolA", "ToolA"}},
    };
    for (const Case& c : cases) {
        const UpdateNames names = read_update_descriptor(c.descriptor);
        EXPECT_EQ(names.request_name, c.request_name) << c.descriptor;
        EXPECT_EQ(update_zip_path(names), QDir(c.folder).filePath(c.zip_name)) << c.descriptor;
        EXPECT_EQ(update_archive_url(names), archive_url(c.url_path)) << c.descriptor;
        EXPECT_EQ(names.update_data(), c.update_data) << c.descriptor;
    }
}

}  // namespace
}  // namespace toklo
