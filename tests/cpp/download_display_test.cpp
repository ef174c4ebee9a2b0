/*
 * Drives the download progress display through its two holders, the tool information page and the
 * installed tab of the main window. Commands such as show_download and pairs of percent and text
 * reach a holder by a direct call, by one of the page's signals or from a FileLoader run on the
 * test's own thread; the tests read the bar, the label and the hidden state back. The page lets a
 * malformed status pass without effect, while the tab throws. A test of a holder calls build_page
 * or build_window first, which makes the window and zeroes the refresh count.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "catalogue_fixture.h"
#include "catalogue/tool_information_detail.h"
#include "install/file_loader.h"
#include "install/tool_download_status.h"

namespace toklo {
namespace {

// A support module that counts view refreshes and keeps the parent of every message.
class ViewHelper : public testing::FakeHelper {
public:
    int refreshes = 0;
    QList<QWidget*> message_parents;
    void force_update_view() override { ++refreshes; }
    // Records the parent and hands the text on to the base, so message_parents and messages stay
    // in step: entry n of one belongs to entry n of the other.
    void show_message_box(QWidget* parent, const QString& text) override {
        message_parents << parent;
        FakeHelper::show_message_box(parent, text);
    }
};

class DownloadDisplayTest : public testing::CatalogueFixture {
protected:
    ViewHelper view;
    // Declared after view, so it is destroyed first, while the helper that the platform points to
    // still exists.
    std::unique_ptr<ToolInformationDetail> page;

    void SetUp() override {
        CatalogueFixture::SetUp();
        // The base set-up has to run before this, as the tools folder is read from its fake
        // helper. Once view is the platform's helper, messages and downloads are found in view and
        // no longer in fake.helper; error reports still go to fake.reporter.
        view.tools_dir = fake.helper.tools_dir;
        platform().helper = &view;
    }
    ToolInformationDetail& build_page() {
        Toklor& w = owner(std::nullopt, false);
        view.refreshes = 0;  // the window's own detail page has refreshed the view already
        page = std::make_unique<ToolInformationDetail>(&w);
        return *page;
    }
    Toklor& build_window() {
        Toklor& w = owner(std::nullopt, false);
        view.refreshes = 0;
        w.installed_tab.file_update_progress = new ToolDownloadStatus();
        w.installed_tab.file_update_progress->setParent(&w);
        // Hidden explicitly, since isHidden tells whether a widget itself was hidden, not whether
        // it is on screen. The tests rely on that: the display can count as shown even if the
        // window around it is not.
        w.installed_tab.file_update_progress->hide();
        return w;
    }
    static int bar(const ToolDownloadStatus* d) { return d->download_progress->value(); }
    static QString label(const ToolDownloadStatus* d) { return d->info_download->text(); }
};

TEST_F(DownloadDisplayTest, ANewDisplayShowsAnEmptyBarAndDownloading) {
    ToolDownloadStatus display;
    // For a range that begins at 0 this is -1, a value no status can set, so an untouched bar
    // differs from one at 0 percent.
    EXPECT_EQ(bar(&display), display.download_progress->minimum() - 1);  // reset: drawn empty
    EXPECT_FALSE(display.download_progress->isTextVisible());
    EXPECT_EQ(display.download_progress->height(), 30);
    EXPECT_EQ(label(&display), "Downloading");
    EXPECT_EQ(display.info_download->styleSheet(), "QLabel { border: 1px solid #444444; }");
    EXPECT_EQ(display.layout_main->contentsMargins(), QMargins(0, 0, 0, 0));
}

TEST_F(DownloadDisplayTest, PageTogglesItsDisplayAndRefreshesTheView) {
    ToolInformationDetail& p = build_page();
    EXPECT_EQ(view.refreshes, 1);  // the build hides the display through the toggle
    ToolDownloadStatus* display = p.tool_download_status;

    p.execute_action_listener({"toggle_update_progress", "progress_show"});  // not the page's action
    EXPECT_TRUE(display->isHidden());
    EXPECT_EQ(view.refreshes, 1);
    p.execute_action_listener({"toggle_download_info", "show_download"});
    EXPECT_FALSE(display->isHidden());
    p.toggle_download_info("show_download");
    p.toggle_download_info("something else");
    EXPECT_FALSE(display->isHidden());
    // 1 from the build and one for each of the three calls that reached the toggle, although only
    // the first of them changed the display.
    EXPECT_EQ(view.refreshes, 4);
    p.toggle_download_info("show_title");
    EXPECT_TRUE(display->isHidden());
    EXPECT_THROW(p.execute_action_listener({"toggle_download_info"}), Error);
}

struct StatusCase {
    QVariantList pair;
    int bar;
    const char* label;
};

TEST_F(DownloadDisplayTest, PageStatusSlotIgnoresWhatIsNoStatusPair) {
    ToolInformationDetail& p = build_page();
    ToolDownloadStatus* display = p.tool_download_status;
    // The rows run in order on one display, so a row whose pair is ignored expects what the row
    // before it left. After 150 the bar is still at the 0 of the second row, while the label has
    // taken the new text.
    const StatusCase cases[] = {
        {{42, "demo (1/1) 42% (5.24MB / 12.35MB)"}, 42, "demo (1/1) 42% (5.24MB / 12.35MB)"},
        {{0, ""}, 0, ""},
        {{150, "over"}, 0, "over"},  // the bar refuses a percent beyond its range
        {{7}, 0, "over"},            // one element: nothing changes
        {{"7%", "text"}, 0, "over"},
        {{}, 0, "over"},
    };
    for (const StatusCase& c : cases) {
        p.update_download_status(c.pair);
        EXPECT_EQ(bar(display), c.bar);
        EXPECT_EQ(label(display), c.label);
    }
    EXPECT_TRUE(fake.reporter.reports.isEmpty());
}

TEST_F(DownloadDisplayTest, PageSignalsReachTheirSlots) {
    ToolInformationDetail& p = build_page();
    // Sender and receiver live on the test's thread, so the slots have run by the time the emit
    // returns and no event loop is needed.
    Q_EMIT p.sig_action_listener({"toggle_download_info", "show_download"});
    Q_EMIT p.sig_update_download_status({12, "twelve"});
    EXPECT_FALSE(p.tool_download_status->isHidden());
    EXPECT_EQ(label(p.tool_download_status), "twelve");
    // The end of a download is the page's too: an archive outside the tools directory is refused.
    Q_EMIT p.sig_exec_post_download({"/t/demo_v1.0.zip", "demo", true});
    ASSERT_EQ(view.messages.size(), 1);
    EXPECT_TRUE(view.messages[0].startsWith("The installation of demo failed: the archive")) << view.messages[0];
    EXPECT_TRUE(fake.reporter.reports.isEmpty());
}

TEST_F(DownloadDisplayTest, MainWindowShowsHidesAndFillsItsUpdateDisplay) {
    Toklor& w = build_window();
    ToolDownloadStatus* display = w.installed_tab.file_update_progress;
    w.installed_tab.execute_action_listener({"toggle_download_info", "show_download"});  // the page's action
    EXPECT_TRUE(display->isHidden());
    w.installed_tab.execute_action_listener({"toggle_update_progress", "progress_show"});
    EXPECT_FALSE(display->isHidden());
    // The words are compared whole: progress_hidden is not progress_hide, so the display stays.
    w.installed_tab.toggle_file_update_progress("progress_hidden");
    EXPECT_FALSE(display->isHidden());
    w.installed_tab.update_download_status({28, "demo (1/1) 28% (0.03MB / 0.10MB)"});
    EXPECT_EQ(bar(display), 28);
    EXPECT_EQ(label(display), "demo (1/1) 28% (0.03MB / 0.10MB)");
    w.installed_tab.execute_action_listener({"toggle_update_progress", "progress_hide"});
    EXPECT_TRUE(display->isHidden());
    EXPECT_EQ(view.refreshes, 0);
    // A malformed message is the sender's fault and is not hidden.
    EXPECT_THROW(w.installed_tab.update_download_status({28}), Error);
    EXPECT_THROW(w.installed_tab.execute_action_listener({"toggle_update_progress"}), Error);
}

TEST_F(DownloadDisplayTest, AnInstallDownloadDrivesThePagesDisplay) {
    ToolInformationDetail& p = build_page();
    view.downloads["https://host/demo.zip"] = {QByteArray(3000, 'z'), {{"Content-Length", "3000"}}};
    FileLoader loader(&p);
    const QString zip = QDir(view.tools_dir).filePath("demo_v1.0.zip");
    loader.set_download_data("download", "https://host/demo.zip", zip, "demo");
    EXPECT_TRUE(loader.run_download());
    EXPECT_FALSE(p.tool_download_status->isHidden());
    EXPECT_EQ(bar(p.tool_download_status), 100);
    // A megabyte is a million bytes here, so 3000 bytes are 0.003 and print as 0.00.
    EXPECT_EQ(label(p.tool_download_status), "demo (1/1) 100% (0.00MB / 0.00MB)");
    // The install's end runs on the page at once: what came is no zip, so nothing is installed.
    ASSERT_EQ(view.messages.size(), 1);
    EXPECT_TRUE(view.messages[0].startsWith("The installation of demo failed: ")) << view.messages[0];
    EXPECT_TRUE(QDir(view.tools_dir).isEmpty());
    EXPECT_TRUE(fake.reporter.reports.isEmpty());
}

TEST_F(DownloadDisplayTest, AnUnreachableInstallDownloadIsShownOverTheMainWindow) {
    ToolInformationDetail& p = build_page();
    FileLoader loader(&p);
    loader.set_download_data("download", "https://host/missing.zip", dir.filePath("missing.zip"), "missing");
    loader.run_download();
    EXPECT_EQ(view.messages, QStringList{"Download doesn't exists. Please try it again."});
    EXPECT_EQ(view.message_parents, QList<QWidget*>{window.get()});
    EXPECT_FALSE(p.tool_download_status->isHidden());  // the display stays as the start left it
    // 0 and not the -1 of a fresh display: the start's empty status arrived before the address
    // failed to open.
    EXPECT_EQ(bar(p.tool_download_status), 0);
    EXPECT_EQ(label(p.tool_download_status), "");
}

}  // namespace
}  // namespace toklo
