/*
 * Checks how blog entries are fetched, split and formatted, and how an entry's time becomes a date
 * and a link. The fixture puts a fake platform and a fake transport in place, so a test sets the
 * answer first, calls load_blog_entries and then looks at the rows or the recorded request. The
 * formatting, date and address tests do without it.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "core/constants.h"
#include "core/errors.h"
#include "fake_platform.h"
#include "fake_transport.h"
#include "blog/blog.h"
#include "expect_error.h"

namespace toklo {
namespace {

// Each \r and each \n becomes one break, then each run of four breaks shrinks to two, left to
// right: five give 2 + 1 = 3, eight give 2 + 2 = 4. A link gains the style only when href directly
// follows a lower-case "<a".
TEST(BlogFormatting, Replacements) {
    const QString br = QStringLiteral("<br />");
    const std::pair<QString, QString> cases[] = {
        {"Release[COLON] 2.4", "Release: 2.4"},
        {"[COLON][COLON]", "::"},
        {"a\rb", "a" + br + "b"},
        {"a\nb", "a" + br + "b"},
        {"a\r\nb", "a" + br + br + "b"},  // each break on its own
        {"\r\r\r", br.repeated(3)},
        {"\r\r\r\r", br.repeated(2)},
        {"\r\r\r\r\r", br.repeated(3)},
        {"\r\r\r\r\r\r", br.repeated(4)},
        {"\r\r\r\r\r\r\r\r", br.repeated(4)},  // one pass: what a replacement makes is not read again
        {"<br /><br /><br /><br />", br.repeated(2)},
        {"see <a href='x'>this</a>", "see <a style='color: #666666; text-decoration: None;' href='x'>this</a>"},
        {"<A HREF='x'>", "<A HREF='x'>"},
        {"<a class='c' href='x'>", "<a class='c' href='x'>"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(restore_formatting(in), out) << in.toStdString();
}

class BlogEntriesTest : public ::testing::Test {
protected:
    testing::CleanWebEnvironment env;
    testing::FakePlatform fake;
    testing::FakeTransport net;
    void SetUp() override {
        qputenv("MORVEK_ROUTE", "https://h/a.php");
        // Without this, load_blog_entries returns an empty list before any request is made.
        fake.helper.web = true;
    }
    void answer_data(const QString& data) {
        const QByteArray body = ("@data:" + data + "\n").toUtf8();
        // The body is captured by value because the lambda runs after this function has returned.
        net.answer = [body](const QString&, const QByteArray&) { return body; };
    }
    static QList<QStringList> rows(const QVariantList& entries) {
        QList<QStringList> out;
        for (const QVariant& e : entries) {
            const QVariantMap m = e.toMap();
            out.append({m.value("time").toString(), m.value("title").toString(), m.value("text").toString()});
        }
        return out;
    }
};

// Entries are separated by "||" and fields by "|"; a piece with fewer than three fields is dropped
// and a fourth field is ignored. In "A|B|||D|E|F" the first two bars separate, leaving "|D|E|F",
// so the row is "", "D", "E".
TEST_F(BlogEntriesTest, PiecesAndFields) {
    const std::pair<QString, QList<QStringList>> cases[] = {
        {"", {}},
        {"A|B|C||D|E", {{"A", "B", "C"}}},
        {"A|B|C|D", {{"A", "B", "C"}}},
        {"A||C||D|E|F", {{"D", "E", "F"}}},
        {"A|B|||D|E|F", {{"", "D", "E"}}},
        {"1|x[COLON]y|p[COLON]q||2|t|u", {{"1", "x:y", "p:q"}, {"2", "t", "u"}}},
        {"1[COLON]2|t|u", {{"1[COLON]2", "t", "u"}}},  // the time is taken as received
    };
    for (const auto& [data, expected] : cases) {
        answer_data(data);
        EXPECT_EQ(rows(load_blog_entries(10)), expected) << data.toStdString();
    }
}

TEST_F(BlogEntriesTest, AsksForTheNumberGiven) {
    answer_data("1|t|u");
    load_blog_entries(3);
    ASSERT_EQ(net.calls.size(), 1);
    EXPECT_EQ(net.calls[0].body, "a=get_blog_content&number=3");
}

TEST_F(BlogEntriesTest, OutOfReachSendsNothing) {
    fake.helper.web = false;
    EXPECT_TRUE(load_blog_entries(10).isEmpty());
    EXPECT_TRUE(net.calls.isEmpty());
}

TEST_F(BlogEntriesTest, AnAnswerWithoutDataFails) {
    // This answer parses, so the failure comes from the absent key.
    net.answer = [](const QString&, const QByteArray&) { return QByteArray("@other:1\n"); };
    std::optional<Error> error;
    ASSERT_TRUE(testing::fails_with(ErrorKind::Key, [] { load_blog_entries(10); }, &error));
    EXPECT_EQ(error->message(), "data");
}

TEST(BlogDate, WholeNumbersOnly) {
    // 2024-05-01 10:00 UTC is that day in every time zone from UTC-10 to UTC+13.
    EXPECT_EQ(blog_date("1714557600"), QString("2024/05/01"));
    const QRegularExpression form("^\\d{4}/\\d{2}/\\d{2}$");
    // Only the form is checked, since the day depends on the time zone: "0" is 1969/12/31 west of
    // UTC and 1970/01/01 at UTC.
    for (const char* time : {"0", "-86400", "+1714557600", " 1714557600 "})
        EXPECT_TRUE(form.match(blog_date(time).value_or("none")).hasMatch()) << time;
    // Twenty nines exceed 64 bits; sixteen fit but lie far beyond a four-digit year.
    for (const char* time : {"", "abc", "1.5", "12a", "1 2", "99999999999999999999", "9999999999999999"})
        EXPECT_EQ(blog_date(time), std::nullopt) << time;
}

TEST(BlogAddress, FragmentOfTheEntry) {
    EXPECT_EQ(blog_entry_address("1714557600"), "https://" + web_host() + "/blog.php#n_1714557600");
}

}  // namespace
}  // namespace toklo
