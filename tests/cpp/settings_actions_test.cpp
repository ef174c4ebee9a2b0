// The Settings tab's checks and file steps: proxy fields, masked proxy texts, the cache flush.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>

#include "core/errors.h"
#include "core/proxy_text.h"
#include "fake_platform.h"
#include "settings/settings_actions.h"
#include "unprivileged.h"
#include "window/toklor.h"

namespace toklo::testing {
namespace {

struct FieldCase {
    const char* text;
    bool valid;
};

TEST(ProxyFields, AddressIsEmptyOrFourGroupsOfOneToThreeDigits) {
    const FieldCase cases[] = {
        {"", true},           {"10.0.0.1", true},     {"999.999.999.999", true}, {"1.2.3", false},
        {"1.2.3.4.5", false}, {"1234.1.1.1", false},  {"proxy.example", false},  {"http://1.2.3.4", false},
        {" 1.2.3.4", false},  {"1.2.3.4 ", false},    {"1.2.3.4\n", false},      {"1..2.3", false},
        {"user:pw@1.2.3.4", false},
    };
    for (const FieldCase& c : cases)
        EXPECT_EQ(valid_proxy_address(QString::fromUtf8(c.text)), c.valid) << c.text;
    // Digits of other scripts are not digits here.
    EXPECT_FALSE(valid_proxy_address(QStringLiteral("\u0661.\u0662.\u0663.\u0664")));
}

TEST(ProxyFields, PortIsEmptyOrDigitsAlone) {
    const FieldCase cases[] = {
        {"", true},     {"8080", true}, {"0080", true},   {"123456789012", true}, {"80a", false},
        {" 80", false}, {"+80", false}, {"-1", false},    {"80\n", false},
    };
    for (const FieldCase& c : cases)
        EXPECT_EQ(valid_proxy_port(QString::fromUtf8(c.text)), c.valid) << c.text;
    EXPECT_FALSE(valid_proxy_port(QStringLiteral("\u0668\u0660")));
}

TEST(ProxyText, PasswordsAreMaskedWhateverTheyHold) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://10.0.0.1:3128", "http://10.0.0.1:3128"},
        {"none (direct connection)", "none (direct connection)"},
        {"http://ann:secret@10.0.0.1:3128", "http://ann:****@10.0.0.1:3128"},
        {"ann:se:c@ret@10.0.0.1:3128", "ann:****@10.0.0.1:3128"},
        {"http://ann@10.0.0.1:3128", "http://ann@10.0.0.1:3128"},
        {"http://ann:pa/ss wo@rd@10.0.0.1:3128", "http://ann:****@10.0.0.1:3128"},
        {"http://ann:/lead@10.0.0.1", "http://ann:****@10.0.0.1"},
        {"http://ann:p%2Fw@10.0.0.1", "http://ann:****@10.0.0.1"},
        {"http://ann:a@b, https: c:d@10.0.0.1", "http://ann:****@10.0.0.1"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(mask_proxy_credentials(QString::fromUtf8(in)).toStdString(), out) << in;

    // Texts that name several addresses, or an address among other words.
    const std::pair<const char*, const char*> texts[] = {
        {"http: http://a:b/c@h:1, https: https://c:d e@k:2", "http: http://a:****@h:1, https: https://c:****@k:2"},
        {"failed: Unsupported proxy syntax in 'http://ann:x/y z@10.0.0.1:3128': bad",
         "failed: Unsupported proxy syntax in 'http://ann:****@10.0.0.1:3128': bad"},
        {"request to https://h:443/a.php failed: no proxy", "request to https://h:443/a.php failed: no proxy"},
    };
    for (const auto& [in, out] : texts)
        EXPECT_EQ(mask_proxy_text(QString::fromUtf8(in)).toStdString(), out) << in;

    // However long: a pattern engine that gives up on a long text would leave it as it is.
    EXPECT_EQ(mask_proxy_text("http://ann:" + QString(1 << 20, 'p') + "@10.0.0.1"), "http://ann:****@10.0.0.1");

    // Known passwords go wherever they stand, as written and percent-decoded.
    EXPECT_EQ(mask_proxy_text("proxy 10.0.0.1 refused ann with , https: x and p/w", {"p%2Fw", ", https: x"}),
              "proxy 10.0.0.1 refused ann with **** and ****");
}

TEST(ProxyText, AnAddressSplitsAtItsLastAt) {
    struct Case {
        const char* text;
        const char* address;
        const char* user;
        const char* password;
        bool has_password;
    };
    const Case cases[] = {
        {"http://10.0.0.1:3128", "http://10.0.0.1:3128", "", "", false},
        {"http://ann@10.0.0.1:3128", "http://10.0.0.1:3128", "ann", "", false},
        {"http://ann:@10.0.0.1", "http://10.0.0.1", "ann", "", true},
        {"http://ann:p/w d@x:y@10.0.0.1:3128", "http://10.0.0.1:3128", "ann", "p/w d@x:y", true},
        {"ann:pw@10.0.0.1", "10.0.0.1", "ann", "pw", true},
    };
    for (const Case& c : cases) {
        const ProxyAddress proxy = split_proxy_address(QString::fromUtf8(c.text));
        EXPECT_EQ(proxy.address.toStdString(), c.address) << c.text;
        EXPECT_EQ(proxy.user.toStdString(), c.user) << c.text;
        EXPECT_EQ(proxy.password.toStdString(), c.password) << c.text;
        EXPECT_EQ(proxy.has_password, c.has_password) << c.text;
    }
}

// A sandbox that stands for the user's folders: HOME points into it while a case runs.
//   home/             the home folder
//   home/.toklo/      the maker's home folder, holding the preview cache folder home/.toklo/cache
//   opt/maker/        the maker's root folder
//   data/tools/       the tools directory
class CacheFolder : public ::testing::Test {
protected:
    FakePlatform fake;
    QTemporaryDir dir;
    QByteArray saved_home;
    bool had_home = false;

    void SetUp() override {
        had_home = qEnvironmentVariableIsSet("HOME");
        saved_home = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(dir.filePath("home")));
        fake.helper.home_dir = dir.filePath("home/.toklo");
        fake.helper.root_dir = dir.filePath("opt/maker");
        fake.helper.tools_dir = dir.filePath("data/tools");
        fake.helper.cache_dir = cache();
        for (const QString& folder : {fake.helper.home_dir, fake.helper.root_dir, fake.helper.tools_dir})
            put(folder + "/keep.txt");
        put(dir.filePath("home/keep.txt"));
        put(cache() + "/Keyvane_preview.png");
    }
    void TearDown() override {
        if (had_home)
            qputenv("HOME", saved_home);
        else
            qunsetenv("HOME");
        QProcess::execute("chmod", {"-R", "u+rwx", dir.path()});
    }

    QString cache() const { return dir.filePath("home/.toklo/cache"); }
    static void put(const QString& path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("png");
    }
    // Every entry of the sandbox, links not followed.
    QStringList everything() const {
        QStringList out;
        QDirIterator it(dir.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next();
        out.sort();
        return out;
    }
};

TEST_F(CacheFolder, IsEmptiedAndKept) {
    put(cache() + "/deeper/x.png");
    empty_cache_folder(cache());
    EXPECT_TRUE(QFileInfo(cache()).isDir());
    EXPECT_TRUE(QDir(cache()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(QFileInfo(fake.helper.home_dir + "/keep.txt").isFile());
}

struct RefusedCase {
    const char* name;
    QString path;  // relative to the sandbox; "" is the empty path
    const char* reason;
};

TEST_F(CacheFolder, OnlyARealCacheFolderIsFlushed) {
    put(dir.filePath("a_file"));
#ifndef Q_OS_WIN
    ASSERT_TRUE(QFile::link(dir.filePath("data"), dir.filePath("alias")));
    ASSERT_TRUE(QFile::link(fake.helper.tools_dir, dir.filePath("linked_cache")));
#endif
    const RefusedCase cases[] = {
        {"empty path", "", "does not exist as a folder"},
        {"missing", "home/.toklo/nothing", "does not exist as a folder"},
        {"a file in its place", "a_file", "does not exist as a folder"},
        {"the home folder", "home", "is or holds the home folder"},
        {"the home folder, spelled otherwise", "home/.toklo/../", "is or holds the home folder"},
        {"the tools directory", "data/tools", "is or holds the tools directory"},
        {"a folder that holds the tools directory", "data", "is or holds the tools directory"},
        {"the maker's root folder", "opt/maker", "is or holds the maker's root folder"},
        {"a folder that holds the maker's root folder", "opt", "is or holds the maker's root folder"},
        {"the maker's home folder", "home/.toklo", "is or holds the maker's home folder"},
        {"a folder that holds them all", ".", "is or holds the home folder"},
#ifndef Q_OS_WIN
        {"the tools directory through a linked folder", "alias/tools", "is or holds the tools directory"},
        {"a link in its place", "linked_cache", "does not exist as a folder"},
#endif
    };
    Toklor window(QStringLiteral("settings"));
    QPushButton* button = window.settings_tab.push_flush_cache;
    const QStringList before = everything();
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        fake.reporter.reports.clear();
        fake.helper.cache_dir = c.path.isEmpty() ? QString() : dir.filePath(c.path);
        button->click();
        EXPECT_EQ(button->text(), "flush cache");
        ASSERT_EQ(fake.reporter.reports.size(), 1);  // the guard's log record
        EXPECT_TRUE(fake.reporter.reports[0].startsWith("Toklor.flush_cache: the preview cache folder "));
        EXPECT_TRUE(fake.reporter.reports[0].contains(c.reason)) << fake.reporter.reports[0].toStdString();
        EXPECT_EQ(everything(), before);
    }
    EXPECT_TRUE(fake.helper.messages.isEmpty());
}

// Run as a user whom permissions bind: a read-only cache folder resists removal.
TEST_F(CacheFolder, WhatResistsRemovalFailsTheFlushAndNothingOutsideChanges) {
    RUN_AS_UNPRIVILEGED_USER();
    const QString outside = dir.filePath("outside.txt");
    put(outside);
    const QFile::Permissions read_only = QFile::ReadOwner | QFile::ReadUser;
    ASSERT_TRUE(QFile::setPermissions(outside, read_only));
    ASSERT_TRUE(QFile::link(outside, cache() + "/outside_link"));
    ASSERT_TRUE(QFile::setPermissions(cache(), read_only | QFile::ExeOwner | QFile::ExeUser));

    Toklor window(QStringLiteral("settings"));
    window.settings_tab.push_flush_cache->click();
    EXPECT_EQ(window.settings_tab.push_flush_cache->text(), "flush cache");
    ASSERT_EQ(fake.reporter.reports.size(), 1);
    EXPECT_TRUE(fake.reporter.reports[0].contains("could not be removed whole"))
        << fake.reporter.reports[0].toStdString();
    EXPECT_EQ(QFileInfo(outside).permissions() & (QFile::WriteOwner | QFile::WriteUser), QFile::Permissions());
    EXPECT_TRUE(QFileInfo(cache() + "/outside_link").isSymLink());
}

// The 2000 ms restoration of the button's text never reaches a window that is gone.
TEST(FlushCache, TheRestorationOfADeletedWindowDoesNothing) {
    FakePlatform fake;
    QTemporaryDir dir;
    fake.helper.cache_dir = dir.filePath("cache");
    fake.helper.tools_dir = dir.filePath("tools");
    QDir().mkpath(fake.helper.cache_dir);
    QDir().mkpath(fake.helper.tools_dir);

    auto window = std::make_unique<Toklor>(QStringLiteral("settings"));
    window->settings_tab.flush_cache();
    EXPECT_EQ(window->settings_tab.push_flush_cache->text(), QStringLiteral("flushed cache!"));
    auto other = std::make_unique<Toklor>(QStringLiteral("settings"));
    other->settings_tab.flush_cache();
    window.reset();

    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 2300)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(other->settings_tab.push_flush_cache->text(), QStringLiteral("flush cache"));
    EXPECT_TRUE(fake.reporter.reports.isEmpty()) << fake.reporter.reports.join('\n').toStdString();
}

}  // namespace
}  // namespace toklo::testing
