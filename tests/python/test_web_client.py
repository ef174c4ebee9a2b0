"""The web service client as Python sees it, against the stand-in web service: route discovery,
the endpoint switches, the form body, answers, proxies, failures and the usage statistics."""
import base64
import http.server
import os
import random
import socket
import sys
import threading

import pytest

from standin.webservice import Fault, RecordingProxy, WebService

from conftest import ACTION_URL, WEB_HOST, WEB_PORT

HTTPS_ROUTE = "https://{}:{}/route.php".format(WEB_HOST, WEB_PORT)
HTTP_ROUTE = "http://{}:{}/route.php".format(WEB_HOST, WEB_PORT)
LEGACY_URL = "http://{}:{}/action_.php".format(WEB_HOST, WEB_PORT)

# A route answer cannot carry a port, so a discovered endpoint that is to answer listens on 443,
# of a loopback address of its own, so that test runs side by side do not meet there.
ENDPOINT_HOST = "127.{}.{}.{}".format(random.randint(1, 254), random.randint(0, 255), random.randint(1, 254))
ENDPOINT_URL = "https://{}/action.php".format(ENDPOINT_HOST)


@pytest.fixture(scope="module")
def endpoint_service(ca, ca_file):
    if os.geteuid() != 0:
        pytest.skip("needs root: a discovered endpoint listens on port 443 of {}".format(ENDPOINT_HOST))
    with WebService(ENDPOINT_HOST, 443, mode="https", ca=ca) as service:
        yield service


@pytest.fixture
def endpoint(endpoint_service):
    endpoint_service.reset()
    yield endpoint_service
    endpoint_service.reset()


@pytest.fixture
def discovery(web, monkeypatch):
    """The stand-in service without a preset endpoint; its https route names ENDPOINT_URL."""
    monkeypatch.delenv("MORVEK_ROUTE")
    web.script("route", scheme="https", body="@protocol:https\n@uri://{}/action.php\n".format(ENDPOINT_HOST))
    return web


def routes_asked(web):
    return [(r.scheme, r.path, r.body) for r in web.journal.entries(action="route")]


# --- route discovery and the endpoint ------------------------------------------------------------

def test_discovery_stores_the_https_route_and_runs_once(toklo_l, discovery, endpoint):
    assert toklo_l.request_to_db([("a", "raise_downloads"), ("tool", "Keyvane")]) == {"downloads": "1"}
    assert os.environ["MORVEK_ROUTE"] == ENDPOINT_URL
    assert toklo_l.request_to_db([("a", "raise_downloads"), ("tool", "Keyvane")]) == {"downloads": "2"}
    assert routes_asked(discovery) == [("https", "/route.php", b"a=route")]
    assert [r.action for r in endpoint.journal] == ["raise_downloads", "raise_downloads"]


def test_an_empty_endpoint_is_discovered_and_overwritten(toklo_l, discovery, endpoint, monkeypatch):
    monkeypatch.setenv("MORVEK_ROUTE", "")
    toklo_l.request_to_db([("a", "send_log"), ("mid", "x"), ("log_content", ""), ("comment", "")])
    assert os.environ["MORVEK_ROUTE"] == ENDPOINT_URL
    assert len(routes_asked(discovery)) == 1 and endpoint.journal.entries(action="send_log")


# How the https route address fails; the http one then answers.
HTTPS_ROUTE_FAILURES = {
    "closed without an answer": dict(fault=Fault.REFUSE),
    "error status": dict(status=500),
    "answer without uri": dict(body="@protocol:https\n"),
    "answer not UTF-8": dict(fault=Fault.BAD_UTF8),
    "route of another scheme": dict(body="@protocol:ftp\n@uri://{}/action.php\n".format(ENDPOINT_HOST)),
    "route without a host": dict(body="@protocol:https\n@uri:/action.php\n"),
    "untrusted certificate": None,
}


@pytest.mark.parametrize("failure", list(HTTPS_ROUTE_FAILURES))
def test_a_failing_https_route_address_leads_to_http(toklo_l, discovery, failure):
    if HTTPS_ROUTE_FAILURES[failure] is None:
        discovery.untrusted = True
    else:
        discovery.script("route", scheme="https", **HTTPS_ROUTE_FAILURES[failure])
    discovery.script("route", scheme="http", body="@protocol:http\n@uri://plain.example/action.php\n")
    assert toklo_l.get_route() == "http://plain.example/action.php"
    assert "MORVEK_ROUTE" not in os.environ  # get_route stores nothing
    asked = [(r.scheme, r.path) for r in discovery.journal.entries(action="route")]
    if failure == "untrusted certificate":
        assert asked == [("http", "/route.php")] and discovery.handshake_errors.wait_for(1)
    else:
        assert asked == [("https", "/route.php"), ("http", "/route.php")]


def test_both_route_addresses_failing_reach_the_caller_and_store_nothing(toklo_l, discovery):
    discovery.script("route", scheme="https", fault=Fault.REFUSE)
    discovery.script("route", scheme="http", status=503)
    with pytest.raises(toklo_l.HTTPStatusError) as failure:
        toklo_l.request_to_db([("a", "load_all_tool_versions")])
    assert HTTP_ROUTE in str(failure.value) and "503" in str(failure.value)  # the second failure
    assert "MORVEK_ROUTE" not in os.environ
    with pytest.raises(OSError):
        toklo_l.request_to_db([("a", "load_all_tool_versions")])
    assert [r.scheme for r in discovery.journal.entries(action="route")] == ["https", "http"] * 2
    assert not discovery.journal.entries(action="load_all_tool_versions")


def test_a_preset_endpoint_is_used_without_discovery(toklo_l, web):
    assert "versions_all_tools" in toklo_l.request_to_db([("a", "load_all_tool_versions")])
    (request,) = web.journal
    assert (request.scheme, request.path, request.action) == ("https", "/action.php", "load_all_tool_versions")


def test_the_legacy_switch_applies_only_when_present(toklo_l, web, monkeypatch):
    toklo_l.set_api_lookup()
    assert os.environ["MORVEK_ROUTE"] == ACTION_URL
    monkeypatch.setenv("MORVEK_USE_LEGACY_API", "")  # present, even empty
    toklo_l.set_api_lookup()
    assert os.environ["MORVEK_ROUTE"] == LEGACY_URL
    toklo_l.request_to_db([("a", "send_statistics")])
    (request,) = web.journal
    assert (request.scheme, request.path) == ("http", "/action_.php")


# --- the request and its answer -------------------------------------------------------------------

def test_the_form_body_is_exact(toklo_l, web):
    comment = "a b&c=d/e:f%g+h \u00e9\u00df\u30c4\U0001F600"
    data = [("a", "send_log"), ("mid", "02-00-5e-10-00-01"), ("log_content", ""), ("comment", comment),
            ("number", 10)]
    assert toklo_l.request_to_db(data) == {"write_log": "1"}
    (request,) = web.journal
    assert request.body == (b"a=send_log&mid=02-00-5e-10-00-01&log_content=&comment=a+b%26c%3Dd%2Fe%3Af%25g%2Bh+"
                            b"%C3%A9%C3%9F%E3%83%84%F0%9F%98%80&number=10")
    assert request.pairs == tuple((name, str(value)) for name, value in data)
    assert request.header("Content-type") == "application/x-www-form-urlencoded"
    assert request.method == "POST"


def test_answers_as_text_unchanged_or_as_map(toklo_l, web):
    answer = "\ufeffline one\r\n@name:va\tlue<br />\n\n@other:x:y\u00e9\n"
    web.script("tool_info", body=answer)
    assert toklo_l.request_to_db([("a", "tool_info"), ("tool", "X")], keywords_=False) == answer
    assert toklo_l.request_to_db([("a", "tool_info"), ("tool", "X")], False, True) == {
        "name": "value", "other": "x"}
    web.script("tool_info", body="no line with an at sign\n")
    assert toklo_l.request_to_db([("a", "tool_info"), ("tool", "X")]) == {}


# Answer bodies as bytes, and the first bad byte of those that are not UTF-8. The text answer is
# decoded apart from the answer map; both must accept exactly the same bodies and fail alike.
BODIES = [
    ("long ascii, then 2, 3 and 4 byte characters", b"x" * 40 + "\u00e4\u30c4\U0001F600".encode(), None),
    ("byte-order mark and NUL kept", b"\xef\xbb\xbf@a:b\x00c\n", None),
    ("never valid byte after ascii", b"ok" * 10 + b"\xff@a:1", "byte 0xff at offset 20"),
    ("cut off by the end", b"x" * 9 + b"\xe3\x83", "byte 0xe3 at offset 9"),
    ("encoded surrogate", b"a\xed\xa0\x80", "byte 0xed at offset 1"),
    ("over-long form", b"\xc0\xaf", "byte 0xc0 at offset 0"),
    ("above U+10FFFF", b"ab\xf4\x90\x80\x80", "byte 0xf4 at offset 2"),
]


@pytest.mark.parametrize("body, bad", [b[1:] for b in BODIES], ids=[b[0] for b in BODIES])
def test_text_and_map_answers_decode_the_same_bodies(toklo_l, web, body, bad):
    web.script("tool_info", body=body)
    request = [("a", "tool_info")]
    if bad is None:
        text = toklo_l.request_to_db(request, keywords_=False)
        assert text == body.decode("utf-8") and type(text) is str
        assert toklo_l.request_to_db(request) == toklo_l.get_keys(text)
        return
    failures = []
    for keywords in (False, True):
        with pytest.raises(UnicodeError) as failure:
            toklo_l.request_to_db(request, keywords_=keywords)
        assert type(failure.value) is UnicodeError and failure.value.__context__ is None
        failures.append(str(failure.value))
    assert failures[0] == failures[1]
    assert "the answer of {} is not valid UTF-8 ({})".format(ACTION_URL, bad) == failures[0]


def test_answers_in_a_row_come_whole_whatever_their_size(toklo_l, web):
    # Announced lengths from large to small and back (one above what a thread keeps between
    # requests), then an answer that announces none.
    request = [("a", "tool_info")]
    for size in (300_000, 12, 5_000_000, 70_000):
        body = "@size:{}\n".format(size).encode()
        body += b"\xc3\xa4" * ((size - len(body)) // 2)
        entry = web.script("tool_info", body=body)
        assert toklo_l.request_to_db(request, keywords_=False) == body.decode("utf-8")
        assert toklo_l.request_to_db(request) == {"size": str(size)}
        web.unscript(entry)
    web.script("tool_info", body="@a:1\n", fault=Fault.OVERSIZE, size=150_000)
    text = toklo_l.request_to_db(request, keywords_=False)
    assert len(text) == 150_000 and text.startswith("@a:1\n#")


def test_display_data_prints_the_request_and_the_answer(toklo_l, web, capsys):
    web.script("send_statistics", body="@statistics:1\n")
    toklo_l.request_to_db([("a", "send_statistics"), ("n", 3)], display_data=True)
    assert capsys.readouterr().out == "data send:  [('a', 'send_statistics'), ('n', '3')]\npage content:  @statistics:1\n\n"
    web.script("send_statistics", status=500)
    with pytest.raises(OSError):
        toklo_l.request_to_db([("a", "send_statistics")], True)
    assert capsys.readouterr().out == ""  # a failed request prints nothing


# Failures of the exchange: the script of the action, the exception type, what its message names.
FAILURES = [
    ("error status", dict(status=500), "HTTPStatusError", "HTTP status 500"),
    ("invalid UTF-8", dict(fault=Fault.BAD_UTF8), UnicodeError, "not valid UTF-8"),
    ("truncated answer", dict(fault=Fault.TRUNCATE), ConnectionError, "transfer closed"),
    ("closed without an answer", dict(fault=Fault.REFUSE), ConnectionError, "Empty reply"),
    ("line with @ and no colon", dict(body="@a:1\n@broken\n"), IndexError, "@broken"),
]


@pytest.mark.parametrize("script, error, cause", [f[1:] for f in FAILURES], ids=[f[0] for f in FAILURES])
def test_failures_reach_the_caller_with_a_fitting_type(toklo_l, web, script, error, cause):
    if error == "HTTPStatusError":
        error = toklo_l.HTTPStatusError
    web.script("load_all_tool_versions", **script)
    with pytest.raises(error) as failure:
        toklo_l.request_to_db([("a", "load_all_tool_versions")])
    assert cause in str(failure.value)
    if error is not IndexError:
        assert ACTION_URL in str(failure.value)
    assert isinstance(failure.value, OSError) == (error not in (UnicodeError, IndexError))


def test_unreachable_and_unusable_endpoints(toklo_l, tree, monkeypatch):
    for endpoint, error in (("http://127.0.0.1:9/action.php", ConnectionError),
                            ("ftp://127.0.0.1/action.php", OSError),
                            ("https://no-such-host.invalid/action.php", ConnectionError)):
        monkeypatch.setenv("MORVEK_ROUTE", endpoint)
        with pytest.raises(error) as failure:
            toklo_l.request_to_db([("a", "route")])
        assert endpoint in str(failure.value)


@pytest.fixture
def redirector():
    """A loopback server that answers every POST with a 307 to the address in ``target[0]``."""
    target = [None]

    class Redirect(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            self.rfile.read(int(self.headers.get("Content-Length", 0)))
            self.send_response(307)
            self.send_header("Location", target[0])
            self.send_header("Content-Length", "0")
            self.end_headers()

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Redirect)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    yield "http://127.0.0.1:%d/action.php" % server.server_address[1], target
    server.shutdown()
    server.server_close()


def test_redirects_are_followed_within_http_and_https_only(toklo_l, web, redirector, monkeypatch):
    address, target = redirector
    monkeypatch.setenv("MORVEK_ROUTE", address)
    target[0] = "https://127.0.0.1:{}/action.php".format(WEB_PORT)  # same host, up to https
    assert toklo_l.request_to_db([("a", "raise_downloads"), ("tool", "A")]) == {"downloads": "1"}
    target[0] = "ftp://127.0.0.1/action.php"
    with pytest.raises(ConnectionError) as failure:
        toklo_l.request_to_db([("a", "raise_downloads"), ("tool", "A")])
    assert address in str(failure.value) and "only http and https addresses are followed" in str(failure.value)


def test_an_untrusted_endpoint_fails_verification(toklo_l, web):
    web.untrusted = True
    with pytest.raises(ConnectionError) as failure:
        toklo_l.request_to_db([("a", "load_all_tool_versions")])
    assert "certificate" in str(failure.value).lower()
    assert not web.journal.entries(action="load_all_tool_versions")


def test_request_data_must_be_pairs_of_text_or_numbers(toklo_l, web):
    for data in ([("a", 1.5)], [("a",)], ["ab"], [(1, "x")], [("a", None)]):
        with pytest.raises(TypeError):
            toklo_l.request_to_db(data)
    assert len(web.journal) == 0


# --- proxies ----------------------------------------------------------------------------------

@pytest.fixture
def proxy():
    with RecordingProxy("127.0.0.1", 0) as recording:
        yield recording


def test_the_proxy_setting_counts_for_each_request(toklo_l, web, helper, proxy, monkeypatch):
    helper.update_settings("http_proxy", "127.0.0.1")
    helper.update_settings("http_proxy_port", str(proxy.port))
    assert helper.use_proxy()
    toklo_l.request_to_db([("a", "raise_downloads"), ("tool", "A")])
    assert [(p.method, p.target) for p in proxy.journal] == [("CONNECT", "{}:{}".format(WEB_HOST, WEB_PORT))]

    helper.update_settings("http_proxy", "")  # switched off: nothing of the earlier proxy stays
    toklo_l.request_to_db([("a", "raise_downloads"), ("tool", "A")])
    assert len(proxy.journal) == 1
    assert len(web.journal.entries(action="raise_downloads")) == 2

    monkeypatch.setenv("https_proxy", proxy.url)  # off: requests go as the environment says
    toklo_l.request_to_db([("a", "raise_downloads"), ("tool", "A")])
    assert len(proxy.journal) == 2


def test_a_proxy_password_may_hold_any_character_and_never_shows(toklo_l, web, helper, proxy, monkeypatch):
    password = "pa ss/w@rd:%41"  # percent-encoded forms are decoded, as in any address
    helper.update_settings("http_proxy", "ann:{}@127.0.0.1".format(password))
    helper.update_settings("http_proxy_port", str(proxy.port))
    toklo_l.request_to_db([("a", "raise_downloads"), ("tool", "A")])
    (tunnel,) = proxy.journal
    credentials = dict((name.lower(), value) for name, value in tunnel.headers)["proxy-authorization"]
    assert credentials == "Basic " + base64.b64encode(b"ann:pa ss/w@rd:A").decode("ascii")

    # Failures name the proxy, never its password: one of the settings, one of the environment.
    with closed_port() as sock:
        helper.update_settings("http_proxy_port", str(sock.getsockname()[1]))
        with pytest.raises(ConnectionError) as failure:
            toklo_l.request_to_db([("a", "raise_downloads"), ("tool", "A")])
    assert "pa ss" not in str(failure.value) and "w@rd" not in str(failure.value)
    helper.update_settings("http_proxy", "")
    monkeypatch.setenv("https_proxy", "http://ann:s3/cr et@127.0.0.1:1")
    with pytest.raises(OSError) as failure:
        toklo_l.request_to_db([("a", "raise_downloads"), ("tool", "A")])
    assert "s3/cr" not in str(failure.value) and "cr et" not in str(failure.value), str(failure.value)


def closed_port():
    """A loopback port on which nothing listens (bound, never listening: connections are refused)."""
    sock = socket.socket()
    sock.bind(("127.0.0.1", 0))
    return sock


# --- tool records, answer map, version key ----------------------------------------------------

def test_tool_catalogue_and_records(toklo_l, web):
    records = toklo_l.get_tools_data("ignored")
    assert len(records) == len(web.catalogue.tools)
    assert web.journal[0].body == b"a=load_tools_data"
    names = [toklo_l.extract_tool_data(record, "tool_name", "ignored") for record in records]
    assert names == [tool.name for tool in web.catalogue.tools]
    for record in records:
        assert "\n" not in record and "\r" not in record
        versions = toklo_l.extract_tool_data(record, "tool_versions").split(",")
        assert versions == sorted(versions, key=toklo_l.loose_version)
    assert toklo_l.extract_tool_data("@tool_name:A@tool_description:see tool_name: here", "tool_name") == ""


def test_get_keys_from_python(toklo_l):
    assert toklo_l.get_keys("x\n@a:1:2\r\n@b\t<br />:\u00e9", "ignored") == {"a": "1", "b": "\u00e9"}
    with pytest.raises(IndexError):
        toklo_l.get_keys("@a:1\n@broken")


def test_loose_version_compares_as_python_values(toklo_l):
    key = toklo_l.loose_version
    assert key("V1.10b") == ("v", 1, ".", 10, "b")
    ordered = ["", "1.0", "1.0.0", "1.2", "1.2b", "1.2c", "1.9", "1.10", "2.0", "v1.0", "v1.9", "v1.10",
               "v" + "9" * 30, "v1" + "0" * 5000]
    assert sorted(reversed(ordered), key=key) == ordered
    assert key("1.01") == key("1.1") and key("V1.2") == key("v1.2")
    assert key("tool_v1.2") < key("tool_v1.10") and key("v1.0") > key("2.0")
    assert key("v1" + "0" * 5000)[1] == 10 ** 5000


# --- machine identifier and statistics --------------------------------------------------------

def test_machine_identifier_forms(toklo_l, make_tree):
    tree = make_tree(mac="02:00:5e:1a:00:0b")
    assert toklo_l.get_primary_mid() == toklo_l.get_primary_mid("plain") == "02005e1a000b"
    assert toklo_l.get_primary_mid("-") == toklo_l.get_mac_dotted("ignored") == "02-00-5e-1a-00-0b"
    assert toklo_l.get_primary_mid(":") == "02:00:5e:1a:00:0b"
    assert toklo_l.get_primary_mid("other") is None
    folder = os.path.join(tree.product_root, "ext", "getmac")
    assert sys.path.count(folder) == 1  # added once, however often it is asked

    make_tree(mac="none")
    assert toklo_l.get_primary_mid(":") is None
    for call in (toklo_l.get_primary_mid, lambda: toklo_l.get_primary_mid("-"), toklo_l.get_mac_dotted):
        with pytest.raises(ValueError):
            call()


def test_statistics_send_the_five_pairs_in_order(toklo_l, web):
    import nuke
    toklo_l.send_statistics("toklo")
    (request,) = web.journal
    assert request.pairs == (("a", "send_statistics"), ("macid", "02005e100001"), ("tool", "toklo"),
                             ("os", "Linux"), ("version_nuke", nuke.env["NukeVersionString"]))


@pytest.mark.parametrize("value, sent", [("False", False), ("false", True), ("", True), (None, True)])
def test_statistics_switch(toklo_l, web, make_tree, monkeypatch, value, sent):
    make_tree(mac="none")  # a look-up of the address would fail
    if value is not None:
        monkeypatch.setenv("MORVEK_SEND_STATISTICS", value)
    if sent:
        with pytest.raises(ValueError):
            toklo_l.send_statistics("toklo")
    else:
        toklo_l.send_statistics("toklo")  # nothing is looked up, nothing sent
    assert len(web.journal) == 0


@pytest.mark.parametrize("setting, variable", [("False", "False"), ("True", None), ("false", None)])
def test_statistics_setting_at_start(toklo_l, helper, setting, variable):
    helper.update_settings("send_statistics", setting)
    toklo_l.set_send_statistic_state()
    assert os.environ.get("MORVEK_SEND_STATISTICS") == variable
