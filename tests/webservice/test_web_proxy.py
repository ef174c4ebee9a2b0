import http.client

import pytest

from standin.webservice import RecordingProxy

from .readers import get_keys


@pytest.fixture
def proxy():
    with RecordingProxy() as running:
        yield running


def test_proxy_forwards_and_records_http_and_connect(make_service, proxy, client_context):
    web = make_service("both")

    plain = http.client.HTTPConnection("127.0.0.1", proxy.port, timeout=3)
    target = web.url("/action.php", "http")
    plain.request("POST", target, b"a=send_log&comment=hi", {"Content-Type": "application/x-www-form-urlencoded"})
    response = plain.getresponse()
    assert (response.status, get_keys(response.read().decode())) == (200, {"write_log": "1"})
    plain.close()

    tunnel = http.client.HTTPSConnection("127.0.0.1", proxy.port, timeout=3, context=client_context)
    tunnel.set_tunnel("localhost", web.port)
    tunnel.request("GET", "/tools/Keyvane/preview.png")
    response = tunnel.getresponse()
    assert response.status == 200 and response.read()[:4] == b"\x89PNG"
    tunnel.close()

    assert [(r.method, r.target, r.allowed) for r in proxy.journal] == [
        ("POST", target, True), ("CONNECT", "localhost:%d" % web.port, True)]
    assert [(r.scheme, r.method, r.path, r.action) for r in web.journal] == [
        ("http", "POST", "/action.php", "send_log"), ("https", "GET", "/tools/Keyvane/preview.png", None)]
    assert web.journal[0].pairs == (("a", "send_log"), ("comment", "hi"))


def test_proxy_refuses_destinations_off_loopback(proxy):
    tunnel = http.client.HTTPSConnection("127.0.0.1", proxy.port, timeout=3)
    tunnel.set_tunnel("192.0.2.1", 443)
    with pytest.raises(OSError, match="403"):
        tunnel.connect()
    tunnel.close()
    (entry,) = proxy.journal.entries()
    assert (entry.method, entry.target, entry.allowed) == ("CONNECT", "192.0.2.1:443", False)
