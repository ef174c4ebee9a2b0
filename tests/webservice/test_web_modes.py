import http.client
import os
import random
import ssl

import pytest

from standin.webservice import WebService

from .readers import exchange, get_keys

VERSIONS = [("a", "load_all_tool_versions")]


@pytest.mark.parametrize("mode, schemes, other", [
    ("http", ["http"], "https"),
    ("https", ["https"], "http"),
    ("both", ["https", "http"], None),
])
def test_each_mode_answers_its_schemes_only(make_service, client_context, mode, schemes, other):
    web = make_service(mode)
    for scheme in schemes:
        status, headers, body = exchange(web.url("/action.php", scheme), VERSIONS, context=client_context)
        assert status == 200
        assert int(headers["Content-Length"]) == len(body)
        assert "toklo@" in get_keys(body.decode("utf-8"))["versions_all_tools"]
    assert [(r.scheme, r.action) for r in web.journal] == [(s, "load_all_tool_versions") for s in schemes]
    if other:
        with pytest.raises((OSError, http.client.HTTPException)):
            exchange(web.url("/action.php", other), VERSIONS, context=client_context, timeout=2)


def test_untrusted_certificate_fails_https_while_http_still_answers(make_service, client_context):
    web = make_service("both", untrusted=True)
    with pytest.raises(ssl.SSLCertVerificationError):
        exchange(web.url("/route.php", "https"), [("a", "route")], context=client_context)
    status, _, body = exchange(web.url("/route.php", "http"), [("a", "route")])
    assert status == 200 and b"@uri:" in body
    web.handshake_errors.wait_for(1)  # the server's side of the handshake may end after the client's
    assert len(web.handshake_errors) == 1
    assert [r.scheme for r in web.journal] == ["http"]

    web.untrusted = False
    assert exchange(web.url("/route.php", "https"), [("a", "route")], context=client_context)[0] == 200


def test_certificate_from_pem_files(ca, client_context, tmp_path):
    pem = tmp_path / "server.pem"
    ca.issue_cert("localhost", "127.0.0.1").private_key_and_cert_chain_pem.write_to_path(str(pem))
    with WebService("localhost", 0, "https", certfile=str(pem), keyfile=str(pem)) as web:
        assert web.ca is None
        assert exchange(web.url("/"), context=client_context)[0] == 200


def test_refuses_addresses_that_are_not_loopback():
    with pytest.raises(ValueError, match="loopback"):
        WebService("192.0.2.1", 0)


@pytest.mark.skipif(not hasattr(os, "geteuid") or os.geteuid() != 0, reason="ports below 1024 need root")
def test_default_ports_give_a_route_without_port(ca, client_context):
    host = "127.0.0.%d" % random.randint(2, 250)
    with _started(WebService(host, 443, "https", ca=ca)) as web:
        _, _, body = exchange("https://%s/route.php" % host, [("a", "route")], context=client_context)
        assert get_keys(body.decode()) == {"protocol": "https", "uri": "//%s/action.php" % host}
        assert web.web_host == host
    with _started(WebService(host, 80, "http")):
        _, _, body = exchange("http://%s/route.php" % host, [("a", "route")])
        assert get_keys(body.decode()) == {"protocol": "http", "uri": "//%s/action.php" % host}


def _started(service):
    try:
        return service.start()
    except OSError as error:
        pytest.skip("cannot listen on %s:%d: %s" % (service.host, service._address[1], error))
