#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "core/constants.h"
#include "core/errors.h"
#include "core/state.h"
#include "fake_platform.h"
#include "fake_transport.h"
#include "notices/update_notification.h"
#include "startup/startup.h"
#include "expect_error.h"

namespace toklo {
namespace {

// Every outside call start-up makes, in order, in one journal; `fail_at` makes the call of that
// name fail.
struct Journal {
    QStringList calls;
    QString fail_at;
    void note(const QString& call) {
        calls << call;
        if (call.startsWith(fail_at) && !fail_at.isEmpty())
            fail(ErrorKind::Runtime, "broken: " + call);
    }
};

class JournalHelper : public testing::FakeHelper {
public:
    Journal* j = nullptr;
    SettingsMap load_settings() override {
        j->note("load_settings");
        return FakeHelper::load_settings();
    }
    QString get_tools_dir() override {
        j->note("get_tools_dir");
        return FakeHelper::get_tools_dir();
    }
    QStringList get_tools_to_load(bool useExcludeList) override {
        j->note(useExcludeList ? "get_tools_to_load" : "get_tools_to_load(all)");
        return FakeHelper::get_tools_to_load(useExcludeList);
    }
    void start_log(const QString& macid) override { j->note("get_log_file(macid=" + macid + ")"); }
    void write_log(const QString& text) override {
        j->note("write_log");
        FakeHelper::write_log(text);
    }
    void proxy_set_environment_variables() override { j->note("proxy_set_environment_variables"); }
};

class JournalNuke : public testing::FakeNuke {
public:
    Journal* j = nullptr;
    void pluginAddPath(const QString& p) override {
        j->note("pluginAddPath " + p);
        FakeNuke::pluginAddPath(p);
    }
};

class JournalProduct : public testing::FakeProduct {
public:
    Journal* j = nullptr;
    QString root() override {
        j->note("root");
        return FakeProduct::root();
    }
    void set_env(const QString& name, const QString& value) override {
        j->note("set_env " + name + "=" + value);
        FakeProduct::set_env(name, value);
    }
};

class JournalMac : public testing::FakeMac {
public:
    Journal* j = nullptr;
    std::optional<QString> get_mac_address() override {
        j->note("get_mac_address");
        return FakeMac::get_mac_address();
    }
};

// A product tree on disk: <base>/maker/toklo_v2.3.0/python/toklo is the product root, so the
// loader script lies in <base>/maker.
class StartupTest : public ::testing::Test {
public:
    testing::CleanWebEnvironment env;
    testing::FakePlatform fake;
    Journal journal;
    JournalHelper helper;
    JournalNuke nuke;
    JournalProduct product;
    JournalMac mac;
    QTemporaryDir base;

    void SetUp() override {
        qunsetenv("MORVEK_NO_WEB");
        helper.j = &journal;
        nuke.j = &journal;
        product.j = &journal;
        mac.j = &journal;
        platform().helper = &helper;
        platform().nuke = &nuke;
        platform().product = &product;
        platform().getmac = &mac;
        ASSERT_TRUE(QDir().mkpath(root()));
        product.root_dir = root();
        helper.tools_dir = base.filePath("tools");
        write(installed(), "old script\n");
    }
    void TearDown() override {
        qunsetenv("MORVEK_NO_WEB");
        // Timers armed by a test must not fire in a later one.
        QCoreApplication::processEvents();
    }

    QString root() const { return base.filePath("maker/toklo_v2.3.0/python/toklo"); }
    QString installed() const { return base.filePath("maker/load_version.py"); }
    QString waiting() const { return root() + "/int/load_version.py"; }
    static void write(const QString& path, const QByteArray& content) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

TEST_F(StartupTest, LoaderScriptIsReplacedWithItsPermissionsAndIntIsRemoved) {
    write(waiting(), "new script\n");
    write(root() + "/int/notes/extra.txt", "x");
    // A link inside "int" goes with it; what it points to stays as it was.
    write(base.filePath("outside/keep.txt"), "kept");
    ASSERT_TRUE(QFile::link(base.filePath("outside"), root() + "/int/outside_link"));
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                      QFileDevice::ExeGroup | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(waiting(), mode));
    const auto waiting_permissions = QFile::permissions(waiting());
    patch_load_version_module();
    EXPECT_EQ(read(installed()), "new script\n");
    EXPECT_EQ(QFile::permissions(installed()), waiting_permissions);
    EXPECT_FALSE(QFileInfo::exists(root() + "/int"));
    EXPECT_EQ(read(base.filePath("outside/keep.txt")), "kept");
    EXPECT_EQ(QDir(base.filePath("maker")).entryList(QDir::Files), QStringList{"load_version.py"});  // no temporary left
    // The next start finds nothing waiting.
    patch_load_version_module();
    EXPECT_EQ(read(installed()), "new script\n");
}

TEST_F(StartupTest, LoaderScriptStaysWhenNothingMayReplaceIt) {
    struct Case {
        const char* name;
        std::function<void(StartupTest&)> arrange;
        bool int_stays;
    };
    const Case cases[] = {
        {"a .dev file", [](StartupTest& t) { t.write(t.root() + "/.dev", ""); }, true},
        {"no int folder", [](StartupTest& t) { QDir(t.root() + "/int").removeRecursively(); }, false},
        {"int is a file", [](StartupTest& t) {
             QDir(t.root() + "/int").removeRecursively();
             t.write(t.root() + "/int", "not a folder");
         }, true},
        {"no installed script", [](StartupTest& t) { QFile::remove(t.installed()); }, true},
        {"installed script is a folder", [](StartupTest& t) {
             QFile::remove(t.installed());
             QDir().mkpath(t.installed());
         }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(root()).removeRecursively();
        QDir().mkpath(root());
        QFile::remove(installed());
        QDir(installed()).removeRecursively();
        write(installed(), "old script\n");
        write(waiting(), "new script\n");
        c.arrange(*this);
        const QByteArray before = read(installed());
        EXPECT_NO_THROW(patch_load_version_module());
        EXPECT_EQ(read(installed()), before);
        EXPECT_EQ(QFileInfo::exists(root() + "/int"), c.int_stays);
    }
}

TEST_F(StartupTest, DevFolderDoesNotCountAsTheMarker) {
    QDir().mkpath(root() + "/.dev");
    write(waiting(), "new script\n");
    patch_load_version_module();
    EXPECT_EQ(read(installed()), "new script\n");
}

TEST_F(StartupTest, ProductRootWithTrailingSeparatorLooksOneLevelLower) {
    // Three parent paths of ".../python/toklo/" end at ".../toklo_v2.3.0", as the interpreter's
    // path functions would have it.
    product.root_dir = root() + "/";
    const QString lower = base.filePath("maker/toklo_v2.3.0/load_version.py");
    write(lower, "old lower\n");
    write(waiting(), "new script\n");
    patch_load_version_module();
    EXPECT_EQ(read(lower), "new script\n");
    EXPECT_EQ(read(installed()), "old script\n");
}

TEST_F(StartupTest, FailedReplacementKeepsTheOldScriptLogsAndEndsInit) {
    QDir().mkpath(root() + "/int");  // "int" without the new script
    std::optional<Error> error;
    EXPECT_TRUE(testing::fails_with(ErrorKind::OS, [] { init(); }, &error));
    EXPECT_TRUE(error && error->message().contains("load_version.py")) << (error ? error->what() : "no error");
    EXPECT_EQ(read(installed()), "old script\n");
    EXPECT_TRUE(QFileInfo(root() + "/int").isDir());  // a later start tries again
    ASSERT_EQ(helper.log_lines().size(), 1);
    EXPECT_TRUE(helper.log_lines()[0].startsWith("The loader script " + installed() + " was not replaced"));
    EXPECT_FALSE(journal.calls.contains("load_settings"));  // the later steps did not run
}

TEST_F(StartupTest, UnwritableMakerFolderKeepsTheOldScript) {
    write(waiting(), "new script\n");
    const QString maker = base.filePath("maker");
    const auto before = QFile::permissions(maker);
    ASSERT_TRUE(QFile::setPermissions(maker, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    if (QFileInfo(maker).isWritable()) {
        QFile::setPermissions(maker, before);
        GTEST_SKIP() << "permissions do not bind this user";
    }
    EXPECT_THROW(patch_load_version_module(), Error);
    QFile::setPermissions(maker, before);
    EXPECT_EQ(read(installed()), "old script\n");
    EXPECT_TRUE(QFileInfo::exists(waiting()));
    EXPECT_EQ(QDir(maker).entryList(QDir::Files), QStringList{"load_version.py"});
}

TEST_F(StartupTest, ToolRootsAreAbsoluteFoldedAndUseSlashes) {
    const QString cwd = QDir::currentPath();
    struct Case {
        QString tools_dir, name, expected;
    };
    const Case cases[] = {
        {"/opt/tools", "A_v1.0", "/opt/tools/A_v1.0"},
        {"/opt/tools/", "A_v1.0", "/opt/tools/A_v1.0"},
        {"/opt//tools/./sub/..", "A_v1.0", "/opt/tools/A_v1.0"},
        {"/opt/tools", "../other/B_v2", "/opt/other/B_v2"},
        {"/opt/tools", "/elsewhere/C_v1", "/elsewhere/C_v1"},
        {"tools", "A_v1.0", cwd + "/tools/A_v1.0"},
        {"", "A_v1.0", cwd + "/A_v1.0"},
#ifndef Q_OS_WIN
        {"/opt/tools", "back\\slash_v1", "/opt/tools/back/slash_v1"},
#endif
    };
    for (const Case& c : cases)
        EXPECT_EQ(tool_root(c.tools_dir, c.name), c.expected) << c.tools_dir.toStdString() << " + " << c.name.toStdString();
}

TEST_F(StartupTest, LoadToolsAddsEveryFolderToLoadInOrder) {
    helper.tools = QStringList{"B_v2.0", "A_v1.0", "Gone_v3.0", "Excluded_v1.0"};
    helper.excludes = QStringList{"Excluded_v1.0"};
    load_tools();
    const QString dir = helper.tools_dir;
    EXPECT_EQ(nuke.plugin_paths, (QStringList{dir + "/B_v2.0", dir + "/A_v1.0", dir + "/Gone_v3.0"}));
    EXPECT_EQ(journal.calls.mid(0, 2), (QStringList{"get_tools_to_load", "get_tools_dir"}));

    nuke.plugin_paths.clear();
    helper.tools.clear();
    load_tools();
    EXPECT_TRUE(nuke.plugin_paths.isEmpty());
}

TEST_F(StartupTest, InitRunsItsStepsInOrder) {
    write(waiting(), "new script\n");
    helper.tools = QStringList{"A_v1.0", "B_v2.0"};
    helper.settings["send_statistics"] = "False";
    qputenv("MORVEK_USE_LEGACY_API", "");
    qputenv("MORVEK_NO_WEB", "1");
    init();
    const QString dir = helper.tools_dir;
    EXPECT_EQ(journal.calls, (QStringList{
                                 "root", "root", "root",  // .dev, int, the loader script's folder
                                 "load_settings",
                                 "set_env MORVEK_SEND_STATISTICS=False",
                                 "set_env MORVEK_ROUTE=" + legacy_endpoint(),
                                 "get_tools_to_load",
                                 "get_tools_dir",
                                 "pluginAddPath " + dir + "/A_v1.0",
                                 "pluginAddPath " + dir + "/B_v2.0",
                                 "get_tools_to_load",
                                 "get_mac_address",
                                 "get_log_file(macid=02:00:5e:10:00:01)",
                                 "proxy_set_environment_variables",
                             }));
    EXPECT_EQ(read(installed()), "new script\n");
}

TEST_F(StartupTest, AFailingStepEndsInitAndWhatWasDoneStays) {
    struct Case {
        const char* fail_at;
        const char* last_call;  // the failing call: nothing after it ran
    };
    const Case cases[] = {
        {"root", "root"},
        {"load_settings", "load_settings"},
        {"get_tools_dir", "get_tools_dir"},
        {"pluginAddPath", "pluginAddPath"},
        {"get_mac_address", "get_mac_address"},
        {"get_log_file", "get_log_file(macid=02:00:5e:10:00:01)"},
        {"proxy_set_environment_variables", "proxy_set_environment_variables"},
    };
    helper.tools = QStringList{"A_v1.0", "B_v2.0"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fail_at);
        journal.calls.clear();
        journal.fail_at = c.fail_at;
        EXPECT_THROW(init(), Error);
        ASSERT_FALSE(journal.calls.isEmpty());
        EXPECT_TRUE(journal.calls.last().startsWith(c.last_call)) << journal.calls.last().toStdString();
    }

    // A failure of Nuke for the second folder: the first stays added, the log is not set up.
    journal.calls.clear();
    nuke.plugin_paths.clear();
    journal.fail_at = "pluginAddPath " + helper.tools_dir + "/B_v2.0";
    EXPECT_THROW(init(), Error);
    EXPECT_EQ(nuke.plugin_paths, QStringList{helper.tools_dir + "/A_v1.0"});

    // A settings map without send_statistics ends init in its second step.
    journal.calls.clear();
    journal.fail_at.clear();
    helper.settings.remove("send_statistics");
    EXPECT_TRUE(testing::fails_with(ErrorKind::Key, [] { init(); }));
    EXPECT_EQ(journal.calls.last(), "load_settings");

    // A machine without a MAC address: no log set-up, no proxy environment.
    helper.settings["send_statistics"] = "True";
    journal.calls.clear();
    mac.address = std::nullopt;
    EXPECT_THROW(init(), Error);
    EXPECT_EQ(journal.calls.last(), "get_mac_address");
}

// Start-up's timer runs the update check once, 2000 ms after init, unless MORVEK_NO_WEB holds a
// non-empty value. A check that fails in the timer is reported and shows nothing.
TEST_F(StartupTest, UpdateCheckIsScheduledUnlessNoWebIsSet) {
    testing::FakeTransport net;
    int requests = 0;
    // The first check finds an update; every later one fails.
    net.answer = [&](const QString&, const QByteArray&) -> QByteArray {
        if (++requests > 1)
            fail(ErrorKind::Connection, "refused");
        return "@versions_all_tools:A@v1.0,v2.0\n";
    };
    qputenv("MORVEK_ROUTE", "https://h/a.php");
    QDir().mkpath(helper.tools_dir + "/A_v1.0");
    helper.root_dir = base.filePath("maker");
    state().notification.close_and_forget();

    struct Case {
        const char* value;  // nullptr: unset
        bool armed;
    };
    const Case cases[] = {{nullptr, true}, {"", true}, {"1", false}, {"0", false}, {"false", false}, {"no", false}};
    int armed = 0;
    QElapsedTimer clock;
    clock.start();
    for (const Case& c : cases) {
        if (c.value)
            qputenv("MORVEK_NO_WEB", c.value);
        else
            qunsetenv("MORVEK_NO_WEB");
        init();
        armed += c.armed;
    }
    EXPECT_EQ(requests, 0);  // never during init
    QTest::qWait(1800);
    EXPECT_EQ(requests, 0);  // not before 2000 ms
    EXPECT_TRUE(QTest::qWaitFor([&] { return requests >= armed; }, 2000));
    EXPECT_GE(clock.elapsed(), UPDATE_CHECK_DELAY_MS);
    QTest::qWait(200);
    EXPECT_EQ(requests, armed);
    EXPECT_EQ(fake.reporter.reports, QStringList{"show_updates: refused"});
    auto* popup = qobject_cast<UpdateNotification*>(state().notification.window.data());
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->tools_list, QStringList{"A"});
    state().notification.close_and_forget();
}

}  // namespace
}  // namespace toklo
