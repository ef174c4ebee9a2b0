import http.client
import socket
import time

import pytest

from standin.webservice import Fault

from .readers import exchange

TERMS = [("a", "load_license_agreement"), ("version", "standard")]


def fetch(web, timeout=0.5):
    status, _, body = exchange(web.url("/action.php"), TERMS, timeout=timeout)
    return status, body


@pytest.mark.parametrize("fault, error", [
    (Fault.HANG, socket.timeout),
    (Fault.TRICKLE, socket.timeout),
    (Fault.TRUNCATE, http.client.IncompleteRead),
    (Fault.REFUSE, http.client.RemoteDisconnected),
])
def test_faults_that_break_the_exchange(make_service, fault, error):
    web = make_service(trickle_interval=5)
    web.script("load_license_agreement", fault=fault)
    started = time.monotonic()
    with pytest.raises(error):
        fetch(web)
    assert time.monotonic() - started < 2
    assert web.journal.wait_for(1)[0].action == "load_license_agreement"
    # other actions are unaffected
    assert exchange(web.url("/action.php"), [("a", "send_log")], timeout=2)[0] == 200


def test_trickle_sends_headers_then_the_body_byte_by_byte(make_service):
    web = make_service(trickle_interval=0.05)
    web.script("send_log", fault=Fault.TRICKLE)
    started = time.monotonic()
    status, _, body = exchange(web.url("/action.php"), [("a", "send_log")], timeout=2)
    assert (status, body) == (200, b"@write_log:1\n")
    assert time.monotonic() - started >= 12 * 0.05


def test_bad_utf8_and_error_status(make_service):
    web = make_service()
    web.script("load_license_agreement", fault=Fault.BAD_UTF8)
    status, body = fetch(web)
    assert status == 200
    with pytest.raises(UnicodeDecodeError):
        body.decode("utf-8")

    web.script("load_license_agreement", status=500)
    assert fetch(web)[0] == 500


def test_stop_ends_hanging_and_trickling_connections(make_service):
    web = make_service(trickle_interval=30)
    web.script("send_log", fault=Fault.TRICKLE)
    web.script("load_license_agreement", fault=Fault.HANG)
    hanging = [socket.create_connection(("127.0.0.1", web.port)) for _ in range(2)]
    for sock, action in zip(hanging, ("send_log", "load_license_agreement")):
        body = ("a=%s" % action).encode()
        sock.sendall(b"POST /action.php HTTP/1.1\r\nHost: x\r\nContent-Length: %d\r\n\r\n%s" % (len(body), body))
    web.journal.wait_for(2)
    started = time.monotonic()
    web.stop()
    assert time.monotonic() - started < 2
    for sock in hanging:
        sock.settimeout(2)
        while sock.recv(4096):
            pass
        sock.close()


def test_trickle_interval_and_oversize_are_per_script(make_service):
    web = make_service(trickle_interval=30)
    web.script("send_log", fault=Fault.TRICKLE, interval=0.05)
    started = time.monotonic()
    assert exchange(web.url("/action.php"), [("a", "send_log")], timeout=2)[2] == b"@write_log:1\n"
    assert time.monotonic() - started < 5  # the script's interval, not the service's

    web.script("load_license_agreement", fault=Fault.OVERSIZE, size=3 * 65536 + 5)
    status, headers, body = exchange(web.url("/action.php"), TERMS, timeout=5)
    assert status == 200 and "Content-Length" not in headers
    assert len(body) == 3 * 65536 + 5 and body.startswith(web.catalogue.terms.encode("utf-8")[:20])


def test_redirects_and_added_endpoints(make_service):
    web = make_service()
    url = web.add_endpoint("/case/7/action.php")
    assert url == web.url("/case/7/action.php")
    assert exchange(url, [("a", "send_log")])[2] == b"@write_log:1\n"

    web.script("send_log", path="/case/7/action.php", location="https://elsewhere.example/x.php")
    web.script("send_statistics", status=308, location="/action.php")
    status, headers, body = exchange(url, [("a", "send_log")])
    assert (status, headers["Location"], body) == (307, "https://elsewhere.example/x.php", b"")
    assert exchange(web.url("/action.php"), [("a", "send_log")])[0] == 200  # only the scripted path
    status, headers, _ = exchange(url, [("a", "send_statistics")])
    assert (status, headers["Location"]) == (308, "/action.php")
