/*
 * Drives the update check and its pop-up against a fake platform and a fake transport.
 * UpdateCheckTest lays out tool folders on disk, answers with a version list, runs show_updates()
 * and reads the result from the pop-up held in state(). That held pop-up outlives a single test,
 * so the fixture lets go of it before and after each one. PopUpTest builds pop-ups directly and
 * steps their slide and fade by hand, so no test waits for real time.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QPointer>
#include <QTimer>
#include <cmath>
#include <functional>

#include "core/errors.h"
#include "core/state.h"
#include "fake_platform.h"
#include "fake_transport.h"
#include "notices/show_updates.h"
#include "notices/update_notification.h"

namespace toklo {
namespace {

// Gives the tests a settable window rectangle and records each folder lookup in order. The record
// lets a test show that a check which is switched off never asks for a folder.
class NukeWindowHelper : public testing::FakeHelper {
public:
    std::vector<double> nuke_window{0, 0, 1920, 1080};
    QStringList listed;  // folders the check asked for
    std::vector<double> nuke_window_coordinates() override { return nuke_window; }
    QString get_tools_dir() override {
        listed << "tools";
        return FakeHelper::get_tools_dir();
    }
    QString get_morvek_root_dir() override {
        listed << "root";
        return FakeHelper::get_morvek_root_dir();
    }
};

// Lets go of the held pop-up, so that each case starts with none.
void forget_notification() {
    // No event loop runs between the tests, so a deletion left to the loop would stay pending. The
    // DeferredDelete events are therefore delivered by hand right after the pop-up is let go.
    state().notification.close_and_forget();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

UpdateNotification* held_notification() {
    // Null stands both for nothing bound and for a bound window of another type, since
    // qobject_cast gives null on a mismatch.
    return state().notification.bound ? qobject_cast<UpdateNotification*>(state().notification.window.data()) : nullptr;
}

int screen_height() { return QGuiApplication::primaryScreen()->size().height(); }

class UpdateCheckTest : public ::testing::Test {
public:
    testing::CleanWebEnvironment env;
    testing::FakePlatform fake;
    testing::FakeTransport net;
    NukeWindowHelper helper;
    QTemporaryDir base;

    void SetUp() override {
        // The fixture's own helper takes the platform's helper slot, so the tests change `helper`
        // here and not `fake.helper`.
        platform().helper = &helper;
        // A preset route spares the check the route discovery. The recorded calls then hold the
        // version request alone, which the counts and the index 0 in the tests below rely on.
        qputenv("MORVEK_ROUTE", "https://h/a.php");
        helper.tools_dir = base.filePath("tools");
        helper.root_dir = base.filePath("maker");
        forget_notification();
    }
    void TearDown() override { forget_notification(); }

    void answer_versions(const QString& list) {
        // The whole list travels as the value of one "@versions_all_tools" line. The lambda copies
        // the body because the transport calls it after this function has returned.
        const QByteArray body = ("@versions_all_tools:" + list + "\n").toUtf8();
        net.answer = [body](const QString&, const QByteArray&) { return body; };
    }
    // Fresh folders: names ending in "/" are folders, the others files.
    void lay_out(const QString& folder, const QStringList& entries) {
        // Cases share the same two folders, so entries of the previous case must go first or they
        // would count as installed tools.
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const QString& entry : entries) {
            if (entry.endsWith('/')) {
                // The trailing slash only marks the kind: "notes/" makes a folder named "notes",
                // while "Camjolt_v1.0" becomes an empty file.
                ASSERT_TRUE(QDir(folder).mkpath(entry.chopped(1)));
            } else {
                QFile file(QDir(folder).filePath(entry));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            }
        }
    }
    // The names the pop-up announces after a check, or nothing when none is shown.
    std::optional<QStringList> announced() {
        // Dropping the earlier pop-up first makes sure that whatever is held afterwards comes from
        // this check and not from the case before.
        forget_notification();
        show_updates();
        UpdateNotification* popup = held_notification();
        if (!popup)
            return std::nullopt;
        EXPECT_TRUE(popup->isVisible());
        // The names are copied out while the pop-up still exists; the next call destroys it.
        return popup->tools_list;
    }
};

TEST_F(UpdateCheckTest, AnnouncesEveryListedToolNewerThanAnInstalledFolder) {
    // Serves most cases as a manager folder that stays silent: lists that do not name toklo have
    // nothing to compare it with.
    const QStringList manager = {"toklo_v2.3.0/"};
    struct Case {
        const char* name;
        QStringList tools, root;
        QString list;
        std::optional<QStringList> expected;
    };
    const Case cases[] = {
        {"natural order: 1.9 is older than 1.10", {"Keyvane_v1.9/"}, manager, "Keyvane@v1.0,v1.10", QStringList{"Keyvane"}},
        {"1.10 is not older than 1.9", {"Keyvane_v1.10/"}, manager, "Keyvane@v1.0,v1.9", std::nullopt},
        {"equal versions", {"Keyvane_v1.2/"}, manager, "Keyvane@v1.0,v1.2", std::nullopt},
        {"letters compare without case", {"Keyvane_v1.2B/"}, manager, "Keyvane@v1.2b", std::nullopt},
        {"only the newest version counts", {"Keyvane_v1.1/"}, manager, "Keyvane@v1.2,v1.0", std::nullopt},
        {"the list's order, each name once per old folder",
         {"Alpha_v1.0/", "Beta_v1.0/", "Beta_v1.1/", "Beta_v2.0/"}, manager, "Beta@v2.0/Alpha@v1.5",
         QStringList{"Beta", "Beta", "Alpha"}},
        {"set-aside folders and files are not compared",
         {"Keyvane_v1.0--/", "Camjolt_v1.0", "Camjolt_v1.0--"}, manager, "Keyvane@v2.0/Camjolt@v2.0", std::nullopt},
        {"a folder without _v is passed over", {"notes/", "Keyvane_v1.0/"}, manager, "Keyvane@v2.0", QStringList{"Keyvane"}},
        {"names compare whole and with case",
         {"MyKeyvane_v1.0/", "keyvane_v1.0/", "Key_v1.0/"}, manager, "Keyvane@v2.0/Keyvane_pro@v2.0", std::nullopt},
        {"empty entries and empty newest versions are passed over",
         {"A_v1.0/", "B_v1.0/", "C_v1.0/", "D_v1.0/"}, manager, "A@/B@v2.0//C@v2.0/D@v2.0,/", QStringList{"B", "C"}},
        {"a second @ ends the versions", {"A_v1.0/"}, manager, "A@v1.0@v9.0", std::nullopt},
        {"the folder version ends at a second _v", {"A_v1.0_v9/"}, manager, "A@v2.0", QStringList{"A"}},
        {"the manager's folder takes part", {}, manager, "toklo@v2.3.0,v2.3.1", QStringList{"toklo"}},
        {"the manager's newest folder by version key",
         {}, {"toklo_v3.9/", "toklo_v3.15/"}, "toklo@v3.15", std::nullopt},
        {"set-aside, archive and foreign manager entries do not count",
         {}, {"toklo_v2.0/", "toklo_v9.0--/", "toklo_v9.0.zip", "old_toklo_v9.0/", "load_version.py"}, "toklo@v3.0",
         QStringList{"toklo"}},
        {"without a manager folder the tools are still compared",
         {"Keyvane_v1.0/"}, {"toklo_v9.0--/", "load_version.py"}, "Keyvane@v1.1/toklo@v3.0", QStringList{"Keyvane"}},
        {"nothing installed", {}, {}, "Keyvane@v1.0/toklo@v1.0", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both folders are rebuilt for each case, even when a case wants one empty: the empty
        // folder must still exist, as a missing one makes the check fail.
        lay_out(helper.tools_dir, c.tools);
        lay_out(helper.root_dir, c.root);
        answer_versions(c.list);
        // Comparing optionals keeps "no pop-up" apart from a pop-up with an empty list of names.
        EXPECT_EQ(announced(), c.expected);
    }
    ASSERT_FALSE(net.calls.isEmpty());
    EXPECT_EQ(net.calls[0].body, "a=load_all_tool_versions");
}

// The setting is compared as exact text: "true" and "True " with a trailing blank leave the
// notices off just as "False" does.
TEST_F(UpdateCheckTest, RunsOnlyWhenNoticesAreOnExactly) {
    lay_out(helper.tools_dir, {"Keyvane_v1.0/"});
    lay_out(helper.root_dir, {});
    answer_versions("Keyvane@v2.0");
    for (const char* value : {"False", "true", "TRUE", "", "True "}) {
        SCOPED_TRACE(value);
        helper.settings["show_update_notification"] = value;
        EXPECT_EQ(announced(), std::nullopt);
    }
    // Both records pile up over the whole test, so these two lines must stand before the run with
    // "True". They show that the gate is read before any request is sent or any folder is looked
    // up.
    EXPECT_TRUE(net.calls.isEmpty());
    EXPECT_TRUE(helper.listed.isEmpty());

    helper.settings["show_update_notification"] = "True";
    EXPECT_EQ(announced(), QStringList{"Keyvane"});
    EXPECT_EQ(net.calls.size(), 1);
}

TEST_F(UpdateCheckTest, FailuresEndTheCheckWithoutAPopUp) {
    // Each case spoils one thing in a setup that would otherwise announce Keyvane, so the error
    // kind can be traced to that one change.
    struct Case {
        const char* name;
        std::function<void(UpdateCheckTest&)> arrange;
        ErrorKind kind;
    };
    const Case cases[] = {
        {"no gate setting", [](UpdateCheckTest& t) { t.helper.settings.remove("show_update_notification"); },
         ErrorKind::Key},
        {"the request fails",
         [](UpdateCheckTest& t) {
             // The return type has to be spelled out: the body holds no return statement, so it
             // would be deduced as void and would not fit the answer's signature.
             t.net.answer = [](const QString&, const QByteArray&) -> QByteArray {
                 fail(ErrorKind::Connection, "refused");
             };
         },
         ErrorKind::Connection},
        {"no version list in the answer",
         [](UpdateCheckTest& t) {
             t.net.answer = [](const QString&, const QByteArray&) { return QByteArray("@other:1\n"); };
         },
         ErrorKind::Key},
        {"an entry without @", [](UpdateCheckTest& t) { t.answer_versions("Camjolt/Keyvane@v2.0"); }, ErrorKind::Index},
        {"no tools directory", [](UpdateCheckTest& t) { QDir(t.helper.tools_dir).removeRecursively(); }, ErrorKind::OS},
        {"no maker's root", [](UpdateCheckTest& t) { QDir(t.helper.root_dir).removeRecursively(); }, ErrorKind::OS},
        {"no logo entry for the pop-up", [](UpdateCheckTest& t) { t.helper.icons.remove("icon_morvek_logo"); },
         ErrorKind::Key},
        {"Nuke's window without a bottom edge", [](UpdateCheckTest& t) { t.helper.nuke_window = {0, 0, 1920}; },
         ErrorKind::Index},
        {"Nuke's window at no number", [](UpdateCheckTest& t) { t.helper.nuke_window = {0, 0, 1920, NAN}; },
         ErrorKind::Value},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier cases remove settings and icons or shorten the window's coordinates. Fresh
        // defaults are copied in so that no damage carries over into the next case.
        helper.settings = testing::FakeHelper().settings;
        helper.icons = testing::FakeHelper().icons;
        helper.nuke_window = {0, 0, 1920, 1080};
        lay_out(helper.tools_dir, {"Keyvane_v1.0/"});
        lay_out(helper.root_dir, {"toklo_v2.3.0/"});
        answer_versions("Keyvane@v2.0");
        // Runs after the defaults are in place, as it would otherwise be overwritten by them.
        c.arrange(*this);
        forget_notification();
        try {
            show_updates();
            // Reached only when nothing was thrown. Without it a check that passes over the
            // failure would go unnoticed, because the catch block would simply not run.
            ADD_FAILURE() << "the check went on";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.message().toStdString();
        }
        // Must hold for late failures too. With the logo missing or the window's coordinates
        // unusable, an older Keyvane folder is present, and still no half-made pop-up may stay
        // behind.
        EXPECT_EQ(held_notification(), nullptr);
    }
}

TEST_F(UpdateCheckTest, ASecondPopUpReplacesTheFirst) {
    UpdateNotification* first = show_notification({"Keyvane"});
    // The QPointer turns null when the widget is destroyed, so it can be asked after the raw
    // pointer has become invalid.
    QPointer<UpdateNotification> first_alive(first);
    EXPECT_EQ(held_notification(), first);
    EXPECT_TRUE(first->isVisible());
    UpdateNotification* second = show_notification({"Camjolt"});
    EXPECT_EQ(held_notification(), second);
    EXPECT_TRUE(second->isVisible());
    // Replacing hides the first pop-up at once but leaves the object alive until the deferred
    // deletion is delivered, so it must be checked before sendPostedEvents runs.
    ASSERT_TRUE(first_alive);
    EXPECT_FALSE(first_alive->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first_alive);  // let go once control is back in the event loop

    // A pop-up that cannot be built leaves none held.
    helper.icons.remove("icon_morvek_logo");
    EXPECT_THROW(show_notification({"Keyvane"}), Error);
    // The second pop-up was still held before the failed call, so a failed build lets go of the
    // earlier one as well.
    EXPECT_EQ(held_notification(), nullptr);
}

class PopUpTest : public ::testing::Test {
protected:
    testing::FakePlatform fake;
    NukeWindowHelper helper;
    void SetUp() override { platform().helper = &helper; }
};

// The left edge is the window's right edge cut to a whole number less 430: 1500.7 gives 1070. The
// top edge starts 110 above Nuke's bottom edge and rises by 20 a step. The test for the end
// follows the move, so at least one step is made, and the slide stops once the top is above H -
// 140. From H - 110 it passes H - 130 and rests at H - 150. A start at H - 120 lands exactly on H
// - 140 and takes one more step.
TEST_F(PopUpTest, StartsAtNukesCornerAndSlidesUpToItsRestPosition) {
    const int H = screen_height();
    struct Case {
        const char* name;
        int bottom;                  // Nuke's bottom edge
        QList<int> tops;             // the top edge at the start and after each step
    };
    const Case cases[] = {
        {"Nuke ends at the screen's bottom", H, {H - 110, H - 130, H - 150}},
        {"the first step lands on the end line", H - 10, {H - 120, H - 140, H - 160}},
        {"Nuke ends higher up: one step", H - 100, {H - 210, H - 230}},
        {"Nuke reaches below the screen", H + 50, {H - 60, H - 80, H - 100, H - 120, H - 140, H - 160}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        helper.nuke_window = {10, 20, 1500.7, double(c.bottom)};
        UpdateNotification popup({"Keyvane"});
        EXPECT_EQ(popup.pos(), QPoint(1500 - 430, c.tops[0]));
        // The constructor places the pop-up and arms the slide timer but does not show it; showing
        // is left to the caller.
        EXPECT_FALSE(popup.isVisible());
        ASSERT_TRUE(popup.timer_position->isActive());
        EXPECT_EQ(popup.timer_position->interval(), UpdateNotification::SLIDE_INTERVAL_MS);
        // The steps by hand; the timer stays armed but does not tick while no events are handled.
        QList<int> tops{popup.pos().y()};
        // The limit of 20 ends the loop when a slide never stops its timer, so the case fails on
        // the comparison below instead of hanging.
        while (popup.timer_position->isActive() && tops.size() < 20) {
            popup.move_notification();
            tops << popup.pos().y();
            EXPECT_EQ(popup.pos().x(), 1500 - 430);
        }
        EXPECT_EQ(tops, c.tops);
    }
}

// Counts the close events of a widget.
struct CloseCounter : QObject {
    int closes = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        closes += event->type() == QEvent::Close;
        // False lets the event go on to the pop-up, so counting does not keep it from closing.
        return false;
    }
};

// An opacity of 0.8 is 204 of 255, and each tick takes 26 off: 204, 178, down to 22, where the
// next step would fall below zero and ends at 0. The ninth tick reads that 0, closes the pop-up
// and sets faded_out.
TEST_F(PopUpTest, FadesInNineStepsAndClosesOnce) {
    UpdateNotification popup({"Keyvane"});
    CloseCounter counter;
    popup.installEventFilter(&counter);
    popup.show();
    EXPECT_DOUBLE_EQ(popup.windowOpacity(), 0.8);

    popup.init_fade_out(false);
    ASSERT_TRUE(popup.timer_fade_out->isActive());
    EXPECT_EQ(popup.timer_fade_out->interval(), UpdateNotification::FADE_INTERVAL_MS);
    // Later dismissals add no second fade: the steps stay one per tick.
    popup.init_fade_out(false);
    // This also starts a dismissal. If it connected the timer once more, each tick would take two
    // steps and the readings below would run 204, 152, 100.
    popup.change_show_notification();
    EXPECT_EQ(helper.settings["show_update_notification"], "False");  // the artist's choice is stored

    const QList<int> expected{204, 178, 152, 126, 100, 74, 48, 22, 0};  // the opacity in 255ths each tick reads
    QList<int> read;
    // Three more ticks than the fade needs are sent, to show that a late tick after the close
    // neither closes again nor brings the pop-up back.
    for (int tick = 0; tick < 12; ++tick) {
        read << qRound(popup.windowOpacity() * 255);
        // Emits the timer's signal directly, so the connected slot runs at once and the test does
        // not depend on the real interval.
        ASSERT_TRUE(QMetaObject::invokeMethod(popup.timer_fade_out.get(), "timeout"));
        EXPECT_EQ(popup.isVisible(), tick < 8) << "tick " << tick + 1;
        EXPECT_EQ(popup.faded_out, tick >= 8);
    }
    // Only the first nine readings belong to the fade; those of the extra ticks are left out.
    EXPECT_EQ(read.mid(0, 9), expected);
    EXPECT_EQ(counter.closes, 1);
    EXPECT_FALSE(popup.timer_fade_out->isActive());
    EXPECT_EQ(state().tklr, nullptr);  // no main window without a press
}

TEST(UpdateMessage, NamesOnTheSecondLine) {
    // No names give an empty text instead of a heading with nothing below it. Repeated names are
    // kept, which matches a check that names a tool once for each older folder.
    const std::pair<QStringList, QString> cases[] = {
        {{}, ""},
        {{"Keyvane"}, "There is a tool update available for:\n Keyvane"},
        {{"Keyvane", "Camjolt", "Keyvane"}, "There is a tool update available for:\n Keyvane, Camjolt, Keyvane"},
    };
    for (const auto& [tools, message] : cases)
        EXPECT_EQ(update_message(tools), message);
}

}  // namespace
}  // namespace toklo
