import os
import ssl
import threading
import time
import urllib.error
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

import pytest
import trustme

BIG = bytes(range(256)) * 800  # 204800 bytes


class Handler(BaseHTTPRequestHandler):
    hits = []

    def log_message(self, *args):
        pass

    def _send(self, body, status=200, length=None):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        Handler.hits.append(("GET", self.path))
        if self.path.startswith("http://"):
            self._send(b"via proxy " + self.path.encode())
        elif self.path == "/body":
            self._send(b"hello toklo")
        elif self.path == "/big":
            self._send(BIG)
        elif self.path == "/missing":
            self._send(b"no such tool", status=404)
        elif self.path == "/slow":
            time.sleep(1.5)
            try:
                self._send(b"late")
            except OSError:
                pass
        elif self.path == "/short":
            self._send(b"0123456789", length=100)
            self.close_connection = True
        elif self.path == "/to-file":
            self.send_response(302)
            self.send_header("Location", "file:///etc/hostname")
            self.send_header("Content-Length", "0")
            self.end_headers()
        else:
            self._send(b"?", status=404)

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length)
        Handler.hits.append(("POST", self.path, body))
        if self.path == "/route.php":
            self._send(b"@protocol:http\n@uri://127.0.0.1/action.php\n")
        else:
            self._send(b"?", status=404)


def serve(context=None):
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if context is not None:
        server.socket = context.wrap_socket(server.socket, server_side=True)
    thread = threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.05}, daemon=True)
    thread.start()
    return server


@pytest.fixture(scope="module")
def web():
    server = serve()
    yield "127.0.0.1:{}".format(server.server_address[1])
    server.shutdown()
    server.server_close()


@pytest.fixture(autouse=True)
def clear_hits():
    del Handler.hits[:]


def test_urlopen_returns_the_body(helper, web):
    assert helper.urlopen("http://{}/body".format(web)) == b"hello toklo"


def test_urlopen_streams_with_content_length(helper, web):
    response = helper.urlopen("http://{}/big".format(web), return_content=False)
    with response:
        assert int(response.getheader("Content-Length")) == len(BIG)
        blocks = []
        while True:
            block = response.read(1024)
            if not block:
                break
            assert len(block) <= 1024
            blocks.append(block)
    assert b"".join(blocks) == BIG


def test_urlopen_raises_on_error_status_and_refuses_other_schemes(helper, web):
    with pytest.raises(urllib.error.HTTPError) as error:
        helper.urlopen("http://{}/missing".format(web))
    assert error.value.code == 404
    with pytest.raises(ValueError):
        helper.urlopen("file:///etc/hostname")
    with pytest.raises(urllib.error.HTTPError):
        helper.urlopen("http://{}/to-file".format(web))


def test_urlopen_times_out(helper, web, monkeypatch):
    monkeypatch.setattr(helper, "URL_TIMEOUT", 0.3)
    started = time.monotonic()
    with pytest.raises(OSError):
        helper.urlopen("http://{}/slow".format(web))
    assert time.monotonic() - started < 1.2


def test_retrieve_stores_the_whole_body_or_nothing(helper, web, tmp_path):
    cache = tmp_path / "cache"
    cache.mkdir()
    target = cache / "ToolA_preview.png"
    assert helper.retrieve(str(target), "http://{}/big".format(web)) == str(target)
    assert target.read_bytes() == BIG

    with pytest.raises(OSError):
        helper.retrieve(str(target), "http://{}/short".format(web))
    with pytest.raises(urllib.error.HTTPError):
        helper.retrieve(str(target), "http://{}/missing".format(web))
    assert target.read_bytes() == BIG  # the earlier download is untouched
    assert os.listdir(cache) == ["ToolA_preview.png"]


def test_proxy_settings_and_environment(helper, web, monkeypatch):
    monkeypatch.setenv("HTTPS_PROXY", "http://stale:1")
    assert not helper.use_proxy()
    assert helper.get_proxy() == {}
    helper.proxy_set_environment_variables()
    assert not any(name in os.environ for name in ("http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY"))

    host, port = web.split(":")
    helper.update_settings("http_proxy", host)
    helper.update_settings("http_proxy_port", port)
    expected = "http://{}".format(web)
    assert helper.use_proxy()
    assert helper.get_proxy() == {"http": expected, "https": expected}
    assert helper.get_proxy(human_readable=True) == expected
    helper.proxy_set_environment_variables()
    for name in ("http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY"):
        assert os.environ[name] == expected

    # Requests go through the stored proxy.
    assert helper.urlopen("http://tools.example.invalid/ToolA") == b"via proxy http://tools.example.invalid/ToolA"

    helper.update_settings("https_proxy", "10.9.9.9")
    helper.update_settings("https_proxy_port", "8443")
    assert helper.get_proxy()["https"] == "http://10.9.9.9:8443"


def test_printable_proxy_hides_the_password(helper):
    helper.update_settings("http_proxy", "artist:s3cret@10.0.0.1")
    helper.update_settings("http_proxy_port", "3128")
    assert helper.get_proxy()["http"] == "http://artist:s3cret@10.0.0.1:3128"
    text = helper.get_proxy(human_readable=True)
    assert "s3cret" not in text and "10.0.0.1:3128" in text and "artist" in text


@pytest.mark.parametrize("no_web,expected", [
    (None, True), ("", True), ("0", True), ("TRUE", True), ("1", False), ("True", False), ("true", False)])
def test_web_check_honours_morvek_no_web(make_tree, web, monkeypatch, no_web, expected):
    make_tree(web_host=web)
    import toklo.helper as helper
    if no_web is not None:
        monkeypatch.setenv("MORVEK_NO_WEB", no_web)
    assert helper.check_web_connection() is expected
    assert (("POST", "/route.php", b"a=route") in Handler.hits) is expected


def test_web_check_is_false_offline_or_unreachable(make_tree, web):
    make_tree(web_host=web, settings={"online": "False"})
    import toklo.helper as helper
    assert helper.check_web_connection() is False
    assert Handler.hits == []
    make_tree(web_host="127.0.0.1:1")
    assert helper.check_web_connection() is False


@pytest.fixture(scope="module")
def tls_server(tmp_path_factory):
    ca = trustme.CA()
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    ca.issue_cert("127.0.0.1").configure_cert(context)
    folder = tmp_path_factory.mktemp("tls")
    trusted = folder / "trusted.pem"
    ca.cert_pem.write_to_path(str(trusted))
    untrusted = folder / "untrusted.pem"
    trustme.CA().cert_pem.write_to_path(str(untrusted))
    server = serve(context)
    yield "https://127.0.0.1:{}".format(server.server_address[1]), str(trusted), str(untrusted)
    server.shutdown()
    server.server_close()


def test_https_verifies_the_certificate(helper, tls_server, monkeypatch):
    address, trusted, untrusted = tls_server
    monkeypatch.setenv("SSL_CERT_FILE", trusted)
    assert helper.urlopen(address + "/body") == b"hello toklo"

    monkeypatch.setenv("SSL_CERT_FILE", untrusted)
    with pytest.raises(urllib.error.URLError) as error:
        helper.urlopen(address + "/body")
    assert isinstance(error.value.reason, ssl.SSLCertVerificationError)
