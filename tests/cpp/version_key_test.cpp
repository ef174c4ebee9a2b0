/*
 * Pins down how loose_version() splits a version text and how the resulting keys compare. One test
 * covers strict order, one covers equality of texts that are written differently, and one looks at
 * the parts that both rest on.
 */
#include <gtest/gtest.h>

#include "core/version_key.h"

namespace toklo {
namespace {

struct OrderCase {
    const char* smaller;
    const char* larger;
};

TEST(LooseVersion, OrdersNaturally) {
    // Digits compare by value, so 9 comes before 10, and a key that is a beginning of another is
    // the smaller one. In the last pair a comparison by UTF-16 unit would turn the order round,
    // since the emoji starts with the unit D83D, which is below FFFF.
    const OrderCase cases[] = {
        {"1.9", "1.10"},
        {"1.2", "1.9"},
        {"v1.9", "v1.10"},
        {"2.0", "v1.0"},  // a leading "v" makes the first text part non-empty
        {"1.2", "1.2.1"},
        {"1.0", "1.0.0"},
        {"1.2", "1.2b"},
        {"1.2b", "1.2c"},
        {"", "a"},
        {"", "0"},
        {"tool_v1.2", "tool_v1.10"},
        {"v99999999999999999999999", "v100000000000000000000000"},  // beyond any machine integer
        {"v18446744073709551615", "v18446744073709551616"},
        {"v1.0", "v1.00001"},
        {"a\uffff", "a\U0001F600"},  // by code point, not by UTF-16 unit
    };
    for (const auto& c : cases) {
        const VersionKey a = loose_version(QString::fromUtf8(c.smaller));
        const VersionKey b = loose_version(QString::fromUtf8(c.larger));
        // Both directions and equality are asked, so that the operators cannot contradict one
        // another for the same pair.
        EXPECT_TRUE(a < b) << c.smaller << " < " << c.larger;
        EXPECT_TRUE(b > a) << c.larger << " > " << c.smaller;
        EXPECT_FALSE(a == b) << c.smaller << " == " << c.larger;
        EXPECT_FALSE(b < a) << c.larger << " < " << c.smaller;
    }
}

TEST(LooseVersion, EqualKeys) {
    // Here the two fields hold texts of equal rank. Letter case and leading zeros must not matter.
    const OrderCase cases[] = {{"V1.2", "v1.2"}, {"1.01", "1.1"}, {"v007", "v7"}, {"0", "000"}, {"", ""}};
    for (const auto& c : cases) {
        EXPECT_TRUE(loose_version(c.smaller) == loose_version(c.larger)) << c.smaller << " == " << c.larger;
        EXPECT_FALSE(loose_version(c.smaller) < loose_version(c.larger)) << c.smaller;
    }
}

TEST(LooseVersion, PartsAlternateTextAndNumber) {
    // Text stands at even places and numbers at odd ones, with an empty text where a number begins
    // or ends the input. Text therefore always meets text when two keys are compared.
    EXPECT_EQ(loose_version("V1.10b").parts(), (QStringList{"v", "1", ".", "10", "b"}));
    EXPECT_EQ(loose_version("12").parts(), (QStringList{"", "12", ""}));
    EXPECT_EQ(loose_version("").parts(), QStringList{""});
    EXPECT_EQ(loose_version("x00y").parts(), (QStringList{"x", "", "y"}));  // zero keeps no digits
    // Only 0 to 9 make numbers: other decimal digits are text.
    EXPECT_EQ(loose_version(QString::fromUtf8("v\u0661.2")).parts(), (QStringList{QString::fromUtf8("v\u0661."), "2", ""}));
}

}  // namespace
}  // namespace toklo
