/*
 * Checks the page that shows one tool: what it takes from the window's list when built, how it
 * loads a record, and what its buttons do. build() puts a catalogue into a new window and makes
 * the page on it, which sorts the list and keeps its last record. load_information() then splits a
 * record into the fields, the text and the video, and the buttons act on the record loaded last.
 * Pages opened, requests, messages and video calls end in recorders, where the tests count them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include "browser_recorder.h"
#include "catalogue_fixture.h"
#include "fake_transport.h"
#include "catalogue/tool_information_detail.h"
#include "install/tool_download_status.h"

namespace toklo {
namespace {

using testing::BrowserRecorder;

class DetailPageTest : public testing::CatalogueFixture {
protected:
    std::unique_ptr<ToolInformationDetail> page;

    // A second call replaces both window and page, so a reference from an earlier call must not be
    // used after it.
    ToolInformationDetail& build(const Catalogue& catalogue) {
        page = std::make_unique<ToolInformationDetail>(&owner(catalogue));
        return *page;
    }
};

// Code point order differs from comparing QString's 16-bit units: the smiley is stored as a pair
// starting with D83D, which would come before FFFD, though its code point is higher. Case and
// digits are compared as plain characters, so "B" comes before "a10" and "a10" before "a9".
TEST_F(DetailPageTest, SortsTheSharedListByCodePointsAndStartsOnTheLast) {
    const QString smiley = QString::fromUtf8("\xF0\x9F\x98\x80");  // beyond the UTF-16 surrogates
    const QString replacement = QString::fromUtf8("\xEF\xBF\xBD");
    ToolInformationDetail& p = build(QStringList{smiley, "b", replacement, "a9", "a10", "B"});
    EXPECT_EQ(list(), (QStringList{"B", "a10", "a9", "b", replacement, smiley}));
    EXPECT_EQ(p.tooldata, smiley);
    // Building the page keeps the record's text but does not split it; the fields stay empty until
    // a record is loaded.
    for (const QString* text : {&p.tool_name, &p.buy_url, &p.url_morvek, &p.vimeo_link_nr})
        EXPECT_EQ(*text, "");
    EXPECT_FALSE(p.installed_tools.has_value());
}

// The last record may be taken only from a list that has one, so both the absent and the empty
// catalogue leave tooldata empty.
TEST_F(DetailPageTest, WithoutRecordsNothingIsSortedAndNoRecordTaken) {
    EXPECT_EQ(build(std::nullopt).tooldata, "");
    EXPECT_FALSE(window->get_db_tool_data().has_value());
    EXPECT_EQ(build(QStringList{}).tooldata, "");
    EXPECT_EQ(build(QStringList{"@tool_name:only"}).tooldata, "@tool_name:only");
}

TEST_F(DetailPageTest, BuiltWithItsWidgetsAndTheDownloadDisplayHidden) {
    ToolInformationDetail& p = build(std::nullopt);
    EXPECT_TRUE(p.acceptDrops());
    EXPECT_TRUE(p.tool_download_status->isHidden());
    // The page is not shown here, so isVisible() would be false for every child. isHidden() tells
    // which ones were hidden on purpose.
    for (QWidget* w : {static_cast<QWidget*>(p.push_buy), static_cast<QWidget*>(p.push_install),
                       static_cast<QWidget*>(p.push_more_info), static_cast<QWidget*>(p.label_installed_info)})
        EXPECT_FALSE(w->isHidden());
    EXPECT_EQ(p.push_buy->text(), "buy");
    EXPECT_EQ(p.push_install->objectName(), "actionButton");
    EXPECT_EQ(p.label_installed_info->objectName(), "info_installed");
    EXPECT_EQ(p.info->objectName(), "tool_info");
    EXPECT_TRUE(p.info->isReadOnly());
    EXPECT_EQ(p.info->height(), 235);
    EXPECT_EQ(p.video->widget()->parentWidget(), &p);
    EXPECT_EQ(p.layout(), static_cast<QLayout*>(p.layout_main));
    EXPECT_EQ(p.property("toklo_panel").value<QWidget*>(), window.get());
}

struct InstalledCase {
    const char* record;
    bool installed;
};

TEST_F(DetailPageTest, InstalledOnlyWhenNukeLoadsAFolderOfTheTool) {
    // A folder's tool name is the part before its first "_v": "Keyvane_v1.2" gives "Keyvane",
    // "My_vTool_v1.0" gives "My", and "_v3.0" gives an empty name.
    fake.helper.tools = QStringList{"Keyvane_v1.2", "Grain_v2.0", "My_vTool_v1.0", "_v3.0"};
    fake.helper.excludes = QStringList{"Grain_v2.0"};
    ToolInformationDetail& p = build(std::nullopt);
    const InstalledCase cases[] = {
        {"@tool_name:Keyvane", true},
        {"@tool_name:Grain", false},     // every folder of it excluded
        {"@tool_name:My_vTool", false},  // its folder is cut at the first "_v"
        {"@tool_name:Unknown", false},
        {"@tool_name:Keyvane", true},
        {"no record at all", true},  // the empty name matches the folder "_v3.0"
    };
    // One page loads all the records in turn, so the installed label must be hidden and shown
    // again; Keyvane comes twice for that reason.
    for (const InstalledCase& c : cases) {
        SCOPED_TRACE(c.record);
        p.load_information(c.record);
        EXPECT_EQ(!p.label_installed_info->isHidden(), c.installed);
        EXPECT_FALSE(p.push_buy->isHidden());
        EXPECT_FALSE(p.push_install->isHidden());
        EXPECT_TRUE(p.push_install->isEnabled());
    }
    // Excluded folders are left out before the names are compared, so Grain is absent; the others
    // keep the order of their folders.
    EXPECT_EQ(*p.installed_tools, (QStringList{"Keyvane", "My", ""}));
}

TEST_F(DetailPageTest, LoadShowsTheRecordsFieldsAsTheyStand) {
    ToolInformationDetail& p = build(std::nullopt);
    // The doubled backslash puts a backslash and the letter n into the record. They must stay two
    // characters and not become a line break. The addresses show that colons inside a value are
    // kept.
    const QString record = QString::fromUtf8(
        "@tool_name:Keyvane@tool_vimeo_link_nr:1234@tool_description:say \"hi\"\\n\ttab Ünïcode"
        "@tool_morvek_url:https://h/Keyvane@tool_buy_url:https://h/shop/Keyvane");
    p.load_information(record);
    EXPECT_EQ(p.get_tool_data(), record);
    EXPECT_EQ(p.get_tool_name(), "Keyvane");
    EXPECT_EQ(p.get_tool_vimeo_link_nr(), "1234");
    EXPECT_EQ(p.get_morvek_url(), "https://h/Keyvane");
    EXPECT_EQ(p.get_buy_url(), "https://h/shop/Keyvane");
    EXPECT_EQ(p.info->toPlainText(), QString::fromUtf8("say \"hi\"\\n\ttab Ünïcode"));
    EXPECT_EQ(fake.video.calls, QStringList{"set Keyvane"});

    p.load_information("@tool_name:Keyvane@tool_description:x@tool_buy_url:a@tool_buy_url:b");
    EXPECT_EQ(p.get_buy_url(), "");  // a doubled field reads as empty
    // This record has no such field, and the address of the record before must not remain.
    EXPECT_EQ(p.get_morvek_url(), "");
}

// The record is loaded as soon as the drag enters, without a drop, and the event is still refused.
// Text without fields is kept as the record but gives an empty name and description.
TEST_F(DetailPageTest, ADragEnteringThePageLoadsItsTextAndIsRefused) {
    ToolInformationDetail& p = build(std::nullopt);
    for (const QString& text : {QString("@tool_name:Keyvane@tool_description:dragged"), QString("plain text")}) {
        QMimeData data;
        data.setText(text);
        QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&p, &enter);
        EXPECT_FALSE(enter.isAccepted());
        EXPECT_EQ(p.get_tool_data(), text);
    }
    EXPECT_EQ(p.info->toPlainText(), "");
    EXPECT_EQ(fake.video.calls, (QStringList{"set Keyvane", "set "}));
}

TEST_F(DetailPageTest, LinksOpenOnlyWebAddresses) {
    BrowserRecorder browser;
    ToolInformationDetail& p = build(std::nullopt);
    for (const char* url : {"https://h/Keyvane", "http://h/shop?x=1", "HTTPS://h/upper"})
        p.launch_browser(url);
    // QUrl writes the scheme in lower case, so the third address comes back as "https".
    EXPECT_EQ(browser.opened, (QStringList{"https://h/Keyvane", "http://h/shop?x=1", "https://h/upper"}));
    // Besides other schemes, the list has an address without a scheme and one without a host. The
    // recorder also handles file, ftp, mailto, javascript and smb, so one let through would be
    // counted.
    const char* refused[] = {"", "file:///etc/passwd", "javascript:alert(1)", "ftp://h/f", "mailto:a@h",
                             "smb://h/share", "//h/no-scheme", "https:no-host"};
    for (const char* url : refused)
        p.launch_browser(url);
    EXPECT_EQ(browser.opened.size(), 3);
    // Each refusal leaves one line in the log.
    EXPECT_EQ(fake.helper.log_lines().size(), static_cast<int>(std::size(refused)));

    // The buttons open what the shown tool has now.
    p.push_buy->click();  // nothing shown yet: the empty address is refused
    p.load_information("@tool_name:A@tool_buy_url:https://h/shop/A@tool_morvek_url:https://h/A");
    p.push_buy->click();
    p.push_more_info->click();
    EXPECT_EQ(browser.opened.mid(3), (QStringList{"https://h/shop/A", "https://h/A"}));
}

// The names are checked before anything is done: no request goes out, nothing is fetched, and the
// tools folder stays empty. Each record gives one message to the user, not an error report, and
// the install button stays usable.
TEST_F(DetailPageTest, AnInstallWhoseNamesCannotBeFileNamesIsRefusedBeforeAnyRequest) {
    testing::FakeTransport net;
    ToolInformationDetail& p = build(QStringList{"@tool_name:Keyvane"});
    const char* records[] = {
        "@tool_name:Keyvane",                          // no versions
        "@tool_name:@tool_versions:v1.0",              // no name
        "@tool_name:../up@tool_versions:v1.0",         // a path
        "@tool_name:Key\\vane@tool_versions:v1.0",     // a backslash
        "@tool_name:Keyvane@tool_versions:v1.0,v..",   // ".." in the version
        "@tool_name:Key\tvane@tool_versions:v1.0",     // a control character
        "@tool_name:Keyvane@tool_versions:v1.0/../x",  // a slash in the version
    };
    for (const char* record : records) {
        p.load_information(record);
        p.push_install->click();
    }
    EXPECT_TRUE(net.calls.isEmpty());
    EXPECT_TRUE(fake.helper.fetched.isEmpty());
    ASSERT_EQ(fake.helper.messages.size(), static_cast<int>(std::size(records)));
    for (const QString& message : fake.helper.messages)
        EXPECT_TRUE(message.startsWith("This tool cannot be installed: ")) << message.toStdString();
    EXPECT_TRUE(QDir(fake.helper.tools_dir).isEmpty());
    EXPECT_TRUE(fake.reporter.reports.isEmpty());
    EXPECT_FALSE(p.push_install->isHidden());
    EXPECT_TRUE(p.push_install->isEnabled());
}

}  // namespace
}  // namespace toklo

