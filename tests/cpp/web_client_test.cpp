/*
 * Checks the path of a web request: the form body, the choice of the route, the proxy, the parsing
 * of the answer and the rules for redirects. RequestTest swaps in a fake transport that records
 * each call and gives scripted answers. The route found is kept in the environment variable
 * MORVEK_ROUTE, so a test either presets it to skip discovery or leaves it unset to go through it.
 * Tests count the recorded calls to tell discovery from the request proper.
 */
#include <gtest/gtest.h>

#include "core/constants.h"
#include "core/errors.h"
#include "core/tool_records.h"
#include "core/web_client.h"
#include "core/web_limits.h"
#include "fake_platform.h"
#include "fake_transport.h"
#include "expect_error.h"

namespace toklo {
namespace {

using testing::FakeTransport;

TEST(FormBody, EncodesNamesAndValues) {
    struct Case {
        Request data;
        const char* body;
    };
    // A blank becomes "+", and letters, digits and "-._~" stay as they are. Everything else is
    // written as percent escapes of its UTF-8 bytes, so é (C3 A9) gives "%C3%A9". An empty value
    // keeps its "=", and the fields stay in the order given.
    const Case cases[] = {
        {{{"a", "route"}}, "a=route"},
        {{{"a", "send_log"}, {"mid", "02-00"}, {"log_content", ""}, {"comment", "a b"}},
         "a=send_log&mid=02-00&log_content=&comment=a+b"},
        {{{"c", "&=+/:%?#"}}, "c=%26%3D%2B%2F%3A%25%3F%23"},
        {{{"c", "-._~AZaz09"}}, "c=-._~AZaz09"},
        {{{"c", QString::fromUtf8("\u00e9\u30c4\U0001F600")}}, "c=%C3%A9%E3%83%84%F0%9F%98%80"},
        {{{"n a", "x"}, {"number", "10"}}, "n+a=x&number=10"},
        {{{"c", "line\r\nnext\ttab"}}, "c=line%0D%0Anext%09tab"},
        {{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(form_body(c.data), QByteArray(c.body)) << c.body;
}

class RequestTest : public ::testing::Test {
protected:
    testing::CleanWebEnvironment env;
    testing::FakePlatform fake;
    FakeTransport net;
    // The first route address is asked over https and the second is the fallback over http; the
    // tests depend on this order.
    const QString https_route = ROUTES()[0];
    const QString http_route = ROUTES()[1];

    // Reads what a request has stored. Absent and empty look the same here, so a test that must
    // tell them apart asks the environment itself.
    static QString route() { return qEnvironmentVariable("MORVEK_ROUTE"); }
    // The route addresses answer with `first` and `second` (a body, or throwing), every other
    // address with "@ok:1".
    void routes(std::function<QByteArray()> first, std::function<QByteArray()> second) {
        // Copies both answers into the lambda, as the transport calls it long after this
        // function's parameters are gone.
        net.answer = [=](const QString& url, const QByteArray&) {
            if (url == https_route)
                return first();
            if (url == http_route)
                return second();
            return QByteArray("@ok:1\n");
        };
    }
    static std::function<QByteArray()> body(const char* text) {
        return [text] { return QByteArray(text); };
    }
    static std::function<QByteArray()> failing(ErrorKind kind) {
        // The return type is written out because a body that only fails would be deduced as
        // returning void.
        return [kind]() -> QByteArray { fail(kind, "down"); };
    }
};

TEST_F(RequestTest, DiscoversTheRouteOnceAndStoresIt) {
    routes(body("@protocol:https\n@uri://api.host/action.php\n"), failing(ErrorKind::Connection));
    EXPECT_EQ(request_to_db({{"a", "tool_info"}, {"tool", "Keyvane"}}), (AnswerMap{{"ok", "1"}}));
    EXPECT_EQ(route(), "https://api.host/action.php");
    request_to_db({{"a", "raise_downloads"}});
    // One discovery and two requests. A fourth call would mean that the second request had asked
    // for the route again.
    ASSERT_EQ(net.calls.size(), 3);
    EXPECT_EQ(net.calls[0].url, https_route);
    EXPECT_EQ(net.calls[0].body, "a=route");
    EXPECT_TRUE(net.calls[0].proxy.from_environment);
    EXPECT_EQ(net.calls[1].url, "https://api.host/action.php");
    EXPECT_EQ(net.calls[1].body, "a=tool_info&tool=Keyvane");
    EXPECT_EQ(net.calls[2].url, "https://api.host/action.php");
}

TEST_F(RequestTest, AFailureAtTheHttpsRouteLeadsToHttp) {
    // Transport failures, unreadable answers and answers that give no usable http or https address
    // are all treated alike: the caller sees none of them as long as the http route answers.
    const std::pair<const char*, std::function<QByteArray()>> first_answers[] = {
        {"refused", failing(ErrorKind::Connection)},
        {"untrusted", failing(ErrorKind::Connection)},
        {"error status", failing(ErrorKind::HttpStatus)},
        {"time-out", failing(ErrorKind::Timeout)},
        {"no uri", body("@protocol:https\n")},
        {"no protocol", body("@uri://h/a.php\n")},
        {"not UTF-8", body("@protocol:https\n@uri://h/\xff\n")},
        {"unparsable", body("@protocol\n")},
        {"scheme other than http(s)", body("@protocol:ftp\n@uri://h/a.php\n")},
        {"no host", body("@protocol:https\n@uri:/a.php\n")},
        {"uri without //", body("@protocol:https\n@uri:h/a.php\n")},
    };
    for (const auto& [name, first] : first_answers) {
        // The case before has stored a route, and with one present no discovery would take place.
        qunsetenv("MORVEK_ROUTE");
        net.calls.clear();
        routes(first, body("@protocol:http\n@uri://plain.host/action.php\n"));
        EXPECT_EQ(request_text({{"a", "x"}}), "@ok:1\n") << name;
        EXPECT_EQ(route(), "http://plain.host/action.php") << name;
        // The calls are the https route, the http route and then the request itself at the address
        // that the second one gave.
        ASSERT_EQ(net.calls.size(), 3) << name;
        EXPECT_EQ(net.calls[1].url, http_route) << name;
    }
}

TEST_F(RequestTest, BothRoutesFailingReachesTheCallerAndStoresNothing) {
    routes(failing(ErrorKind::Connection), failing(ErrorKind::HttpStatus));
    // An empty variable counts as no route, so discovery starts all the same.
    qputenv("MORVEK_ROUTE", "");
    EXPECT_TRUE(testing::fails_with(ErrorKind::HttpStatus, [] { request_to_db({{"a", "x"}}); }));  // the second failure
    EXPECT_TRUE(route().isEmpty());
    // Both calls are route lookups: without an address the request itself is never sent.
    EXPECT_EQ(net.calls.size(), 2);
    // The next request starts again at the https address.
    routes(body("@protocol:https\n@uri://h/a.php\n"), failing(ErrorKind::Connection));
    request_to_db({{"a", "x"}});
    // Index 2 is the first call after the two failed lookups. The failure at https is not
    // remembered.
    EXPECT_EQ(net.calls[2].url, https_route);
    EXPECT_EQ(route(), "https://h/a.php");
}

TEST_F(RequestTest, GetRouteStoresNothingAndAPortIsLost) {
    routes(body("@protocol:https\n@uri://h:8443/a.php\n"), failing(ErrorKind::Connection));
    EXPECT_EQ(get_route(), "https://h");
    // get_route() only returns what it finds; storing it is left to the request that needs the
    // route.
    EXPECT_FALSE(qEnvironmentVariableIsSet("MORVEK_ROUTE"));
}

TEST_F(RequestTest, PresetAndLegacyEndpoints) {
    qputenv("MORVEK_ROUTE", "http://preset.host/x.php");
    request_text({{"a", "x"}});
    set_api_lookup();  // MORVEK_USE_LEGACY_API absent: nothing changes
    request_text({{"a", "y"}});
    qputenv("MORVEK_USE_LEGACY_API", "");  // present, even empty
    // Presence alone decides here, not the value. The legacy address replaces the preset route in
    // the environment, so later requests follow it too.
    set_api_lookup();
    request_text({{"a", "z"}});
    ASSERT_EQ(net.calls.size(), 3);
    EXPECT_EQ(net.calls[0].url, "http://preset.host/x.php");
    EXPECT_EQ(net.calls[1].url, "http://preset.host/x.php");
    EXPECT_EQ(net.calls[2].url, legacy_endpoint());
    EXPECT_EQ(route(), legacy_endpoint());
}

TEST_F(RequestTest, ProxyIsDecidedForEveryRequest) {
    qputenv("MORVEK_ROUTE", "https://h/a.php");
    fake.helper.proxy = true;
    // The entry is chosen by the scheme of the request's own address. The route is https, so the
    // first request goes through p2 and not p1.
    fake.helper.proxies = {{"http", "http://p1:3128"}, {"https", "http://p2:3129"}};
    request_text({{"a", "x"}});
    fake.helper.proxies = {{"http", "http://p1:3128"}};  // no proxy for https
    request_text({{"a", "x"}});
    fake.helper.proxy = false;
    request_text({{"a", "x"}});
    ASSERT_EQ(net.calls.size(), 3);
    EXPECT_FALSE(net.calls[0].proxy.from_environment);
    EXPECT_EQ(net.calls[0].proxy.address, "http://p2:3129");
    EXPECT_FALSE(net.calls[1].proxy.from_environment);
    // With the proxy setting on but no entry for https, the address is empty and the environment
    // is not consulted instead.
    EXPECT_EQ(net.calls[1].proxy.address, "");
    EXPECT_TRUE(net.calls[2].proxy.from_environment);  // nothing of the earlier proxy stays
}

TEST_F(RequestTest, AnswersAsTextOrMapAndShowsThemOnRequest) {
    qputenv("MORVEK_ROUTE", "https://h/a.php");
    net.answer = [](const QString&, const QByteArray&) { return QByteArray("line one\r\n@k:v\n"); };
    QList<std::pair<Request, QString>> shown;
    // The hook refers to the local list `shown`, so the previous hook has to be put back before
    // this function ends.
    const DisplayHook previous = set_display_hook([&](const Request& d, const QString& a) { shown.append({d, a}); });
    EXPECT_EQ(request_text({{"a", "x"}}), "line one\r\n@k:v\n");
    EXPECT_TRUE(shown.isEmpty());
    // The hook gets the answer as it came, including the line without an "@", while the map leaves
    // that line out and drops the line end from the value.
    EXPECT_EQ(request_to_db({{"a", "x"}, {"n", "10"}}, true), (AnswerMap{{"k", "v"}}));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].first, (Request{{"a", "x"}, {"n", "10"}}));
    EXPECT_EQ(shown[0].second, "line one\r\n@k:v\n");

    net.answer = [](const QString& url, const QByteArray&) -> QByteArray { fail(ErrorKind::Connection, url); };
    EXPECT_THROW(request_to_db({{"a", "x"}}, true), Error);
    EXPECT_EQ(shown.size(), 1);  // a failed request shows nothing
    set_display_hook(previous);
}

TEST_F(RequestTest, FailuresOfTheAnswerReachTheCaller) {
    qputenv("MORVEK_ROUTE", "https://h/a.php");
    // The two failures come from different stages: \xff breaks the decoding to text, and "@broken"
    // decodes but has no ":" to split at.
    const std::pair<QByteArray, ErrorKind> cases[] = {{"@ok\xff:1", ErrorKind::Unicode}, {"@broken\n", ErrorKind::Index}};
    for (const auto& [answer, kind] : cases) {
        // The copy under its own name is needed because a structured binding cannot be captured
        // directly before C++20.
        net.answer = [answer = answer](const QString&, const QByteArray&) { return answer; };
        EXPECT_TRUE(testing::fails_with(kind, [] { request_to_db({{"a", "x"}}); })) << answer.constData();
    }
}

TEST_F(RequestTest, ToolCatalogueIsFetchedAsText) {
    qputenv("MORVEK_ROUTE", "https://h/a.php");
    net.answer = [](const QString&, const QByteArray&) {
        return QByteArray("@tool_name:A\n@tool_public:1</tool>\n@tool_name:B</tool>\n");
    };
    // Records are cut at "</tool>" and the line ends inside them vanish, so the two lines of tool
    // A are joined into one string.
    EXPECT_EQ(get_tools_data(), (QStringList{"@tool_name:A@tool_public:1", "@tool_name:B"}));
    EXPECT_EQ(net.calls.last().body, "a=load_tools_data");
}

TEST(Redirects, HttpsStaysHttpsAndTheFormNeverGoesToAnotherHost) {
    struct Case {
        const char* from;
        const char* to;
        bool repost;
        const char* refusal;  // a part of the reason, or "" when it is followed
    };
    // Two rules work independently. The scheme rule holds with or without a form: https may not
    // drop to http, and nothing but http and https is followed. The host rule applies only when
    // `repost` is true, and there a change of port or of letter case still counts as the same
    // host.
    const Case cases[] = {
        {"https://h/a.php", "https://h/b.php", true, ""},
        {"https://h/a.php", "https://h:8443/b.php", true, ""},
        {"http://h/a.php", "https://H/a.php", true, ""},  // up to https, host names in any case
        {"http://h/a.php", "http://h/b.php", true, ""},
        {"https://h/a.php", "http://h/a.php", true, "never continued over plain http"},
        {"https://h/a.php", "http://h/a.php", false, "never continued over plain http"},
        {"https://h/a.php", "https://other/a.php", true, "never sent again to another host"},
        {"https://h/a.php", "https://other/a.php", false, ""},  // 301, 302, 303: no form goes along
        {"https://h/a.php", "ftp://h/a.php", false, "only http and https"},
        {"https://h/a.php", "file:///etc/passwd", false, "only http and https"},
    };
    for (const Case& c : cases) {
        // The last argument stays "h" throughout, which is the host of every `from` address in the
        // table.
        const QString refusal = redirect_refusal(c.from, c.to, c.repost, QStringLiteral("h"));
        if (*c.refusal == '\0')
            EXPECT_TRUE(refusal.isEmpty()) << c.from << " -> " << c.to << ": " << refusal.toStdString();
        else
            EXPECT_TRUE(refusal.contains(QLatin1String(c.refusal))) << c.from << " -> " << c.to;
    }
}

TEST(WebLimits, ShippedBoundsAndTheTestBuildsShorterOnes) {
    // Connect 10 s, the answer begun 10 s after the request, stall 30 s, a request 60 s in all,
    // answers up to 32 MB, previews 30 s and 16 MB.
    EXPECT_EQ(SHIPPED_WEB_LIMITS.connect_ms, 10'000);
    EXPECT_EQ(SHIPPED_WEB_LIMITS.first_byte_ms, 10'000);
    EXPECT_EQ(SHIPPED_WEB_LIMITS.stall_ms, 30'000);
    EXPECT_EQ(SHIPPED_WEB_LIMITS.request_ms, 60'000);
    EXPECT_EQ(SHIPPED_WEB_LIMITS.answer_bytes, 32 * 1024 * 1024);
    EXPECT_EQ(SHIPPED_WEB_LIMITS.preview_ms, 30'000);
    EXPECT_EQ(SHIPPED_WEB_LIMITS.preview_bytes, 16 * 1024 * 1024);
    EXPECT_EQ(size_text(SHIPPED_WEB_LIMITS.answer_bytes), "32 MB");
    // A test build only shortens the times; the order of the limits stays.
    for (const WebLimits* limits : {&SHIPPED_WEB_LIMITS, &SHORT_WEB_LIMITS}) {
        // No single phase may be allowed more time than the whole request, or its own limit could
        // never be the one that ends it.
        EXPECT_LE(limits->stall_ms, limits->request_ms);
        EXPECT_LE(limits->connect_ms, limits->request_ms);
        EXPECT_LT(limits->first_byte_ms, limits->stall_ms);  // a silent server meets it first
    }
    // The sizes are not shortened, so a size limit behaves the same in a test build as in the
    // shipped one.
    EXPECT_EQ(SHORT_WEB_LIMITS.answer_bytes, SHIPPED_WEB_LIMITS.answer_bytes);
    EXPECT_EQ(SHORT_WEB_LIMITS.preview_bytes, SHIPPED_WEB_LIMITS.preview_bytes);
}

}  // namespace
}  // namespace toklo
