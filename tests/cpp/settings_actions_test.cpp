// The Settings tab's checks and file steps: proxy fields, masked proxy texts, the cache flush.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>

#include "core/errors.h"
#include "core/proxy_text.h"
#include "fake_platform.h"
#include "settings/settings_actions.h"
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

class CacheFolder : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString cache() const { return dir.filePath("cache"); }
    void put(const QString& path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("png");
    }
    static ErrorKind failure(const QString& path) {
        try {
            empty_cache_folder(path);
        } catch (const Error& e) {
            return e.kind();
        }
        return ErrorKind::Runtime;
    }
};

TEST_F(CacheFolder, IsEmptiedAndKept) {
    put(cache() + "/Keyvane_preview.png");
    put(cache() + "/deeper/x.png");
    empty_cache_folder(cache());
    EXPECT_TRUE(QFileInfo(cache()).isDir());
    EXPECT_TRUE(QDir(cache()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(CacheFolder, AnythingButAFolderFailsAndIsLeftAlone) {
    EXPECT_EQ(failure(cache()), ErrorKind::OS);  // missing: none is made
    EXPECT_FALSE(QFileInfo::exists(cache()));
    EXPECT_EQ(failure(QString()), ErrorKind::OS);

    put(cache());  // a file in the way
    EXPECT_EQ(failure(cache()), ErrorKind::OS);
    EXPECT_TRUE(QFileInfo(cache()).isFile());

#ifndef Q_OS_WIN
    // A link to a folder elsewhere: nothing of the folder it points to is removed.
    const QString elsewhere = dir.filePath("elsewhere");
    put(elsewhere + "/keep.txt");
    const QString link = dir.filePath("linked_cache");
    ASSERT_TRUE(QFile::link(elsewhere, link));
    EXPECT_EQ(failure(link), ErrorKind::OS);
    EXPECT_TRUE(QFileInfo::exists(elsewhere + "/keep.txt"));
#endif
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
