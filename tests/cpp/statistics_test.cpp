#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/machine_id.h"
#include "core/statistics.h"
#include "fake_platform.h"
#include "fake_transport.h"
#include "expect_error.h"

namespace toklo {
namespace {

class MachineIdTest : public ::testing::Test {
protected:
    testing::FakePlatform fake;
};

TEST_F(MachineIdTest, ThreeForms) {
    fake.mac.address = QStringLiteral("02:00:5E:10:00:0a");  // the package's letter case is kept
    EXPECT_EQ(get_primary_mid(), QString("02005E10000a"));
    EXPECT_EQ(get_primary_mid("plain"), QString("02005E10000a"));
    EXPECT_EQ(get_primary_mid("-"), QString("02-00-5E-10-00-0a"));
    EXPECT_EQ(get_primary_mid(":"), QString("02:00:5E:10:00:0a"));
    EXPECT_EQ(get_primary_mid("PLAIN"), std::nullopt);
    EXPECT_EQ(get_mac_dotted(), "02-00-5E-10-00-0a");
    fake.mac.address = QStringLiteral("ab:cd:e");  // odd length: no "-" after the last digit
    EXPECT_EQ(get_mac_dotted(), "ab-cd-e");
}

TEST_F(MachineIdTest, NoAddressFailsThePlainAndDashedForms) {
    fake.mac.address = std::nullopt;
    EXPECT_EQ(get_primary_mid(":"), std::nullopt);
    EXPECT_EQ(get_primary_mid("other"), std::nullopt);
    for (auto call : {+[] { get_primary_mid(); }, +[] { get_primary_mid("-"); }, +[] { get_mac_dotted(); }}) {
        EXPECT_TRUE(testing::fails_with(ErrorKind::Value, call));
    }
}

class StatisticsTest : public ::testing::Test {
protected:
    testing::CleanWebEnvironment env;
    testing::FakePlatform fake;
    testing::FakeTransport net;
    void SetUp() override { qputenv("MORVEK_ROUTE", "https://h/a.php"); }
};

TEST_F(StatisticsTest, SendsTheFivePairsInOrder) {
    send_statistics("toklo");
    ASSERT_EQ(net.calls.size(), 1);
    EXPECT_EQ(net.calls[0].body, "a=send_statistics&macid=02005e100001&tool=toklo&os=Linux&version_nuke=15.1v3");
}

TEST_F(StatisticsTest, SwitchedOffOnlyByExactlyFalse) {
    const std::pair<const char*, bool> cases[] = {{"False", false}, {"false", true}, {"", true}, {"0", true}};
    for (const auto& [value, sends] : cases) {
        net.calls.clear();
        qputenv("MORVEK_SEND_STATISTICS", value);
        fake.mac.address = std::nullopt;  // a lookup would fail
        if (sends) {
            EXPECT_THROW(send_statistics("toklo"), Error) << value;
            fake.mac.address = QStringLiteral("02:00:5e:10:00:01");
            send_statistics("toklo");
            EXPECT_EQ(net.calls.size(), 1) << value;
        } else {
            send_statistics("toklo");  // the address is not even looked up
            EXPECT_TRUE(net.calls.isEmpty());
        }
    }
}

TEST_F(StatisticsTest, SettingAtStart) {
    const std::pair<const char*, const char*> cases[] = {
        {"False", "False"}, {"True", nullptr}, {"false", nullptr}, {"", nullptr}};
    for (const auto& [setting, variable] : cases) {
        qunsetenv("MORVEK_SEND_STATISTICS");
        fake.helper.settings["send_statistics"] = setting;
        set_send_statistic_state();
        EXPECT_EQ(qEnvironmentVariableIsSet("MORVEK_SEND_STATISTICS"), variable != nullptr) << setting;
        if (variable) {
            EXPECT_EQ(qEnvironmentVariable("MORVEK_SEND_STATISTICS"), variable);
        }
    }
    // "True" leaves a "False" already there as it is.
    qputenv("MORVEK_SEND_STATISTICS", "False");
    fake.helper.settings["send_statistics"] = "True";
    set_send_statistic_state();
    EXPECT_EQ(qEnvironmentVariable("MORVEK_SEND_STATISTICS"), "False");

    fake.helper.settings.remove("send_statistics");
    EXPECT_TRUE(testing::fails_with(ErrorKind::Key, [] { set_send_statistic_state(); }));
}

}  // namespace
}  // namespace toklo
