import io
import struct
import zipfile

import pytest

from standin.webservice import LEGACY_PATH

from .readers import exchange, get_keys


def test_journal_keeps_raw_body_and_ordered_decoded_pairs(make_service):
    web = make_service()
    body = b"a=send_log&mid=02-00-5e-10-00-01&log_content=&comment=caf%C3%A9+%26+%3D+1%2B1+%7E"
    status, _, answer = exchange(web.url("/action.php"), body=body)
    assert (status, get_keys(answer.decode())) == (200, {"write_log": "1"})

    (entry,) = web.journal.wait_for(1)
    assert entry.body == body
    assert entry.pairs == (("a", "send_log"), ("mid", "02-00-5e-10-00-01"), ("log_content", ""),
                           ("comment", "café & = 1+1 ~"))
    assert (entry.method, entry.scheme, entry.path, entry.action, entry.error) == (
        "POST", "http", "/action.php", "send_log", None)
    assert entry.host == "127.0.0.1:%d" % web.port
    assert entry.header("content-type") == "application/x-www-form-urlencoded"


def test_body_that_is_not_utf8_is_journaled_and_refused(make_service):
    web = make_service()
    status, _, _ = exchange(web.url("/action.php"), body=b"a=send_log&comment=%FF%FE")
    assert status == 400
    (entry,) = web.journal.entries()
    assert entry.pairs is None and "utf-8" in entry.error
    assert entry.body == b"a=send_log&comment=%FF%FE"


def test_route_answer_default_and_configured(make_service):
    web = make_service()
    _, _, body = exchange(web.url("/route.php"), [("a", "route")])
    # on an ephemeral port the default names the port, which the manager's parsing drops
    assert body.decode() == "@protocol:http\n@uri://127.0.0.1:%d/action.php\n" % web.port
    assert get_keys(body.decode()) == {"protocol": "http", "uri": "//127.0.0.1"}

    web.route_protocol, web.route_uri = "https", "//localhost/api/action.php"
    _, _, body = exchange(web.url("/route.php"), [("a", "route")])
    assert get_keys(body.decode()) == {"protocol": "https", "uri": "//localhost/api/action.php"}
    assert exchange(web.url("/route.php"), [("a", "load_tools_data")])[0] == 400


@pytest.mark.parametrize("path", ["/action.php", LEGACY_PATH, "/api/v2.php"])
def test_action_endpoints(make_service, path):
    web = make_service(action_path="/api/v2.php" if path == "/api/v2.php" else "/action.php")
    status, _, body = exchange(web.url(path), [("a", "tool_info"), ("tool", "Keyvane")])
    assert status == 200
    assert get_keys(body.decode())["tool_version"] == "v1.2"
    assert exchange(web.url(path), [("a", "no_such_action")])[0] == 400
    assert exchange(web.url(path))[0] == 405  # GET


def test_scripts_by_action_scheme_and_path(make_service, client_context):
    web = make_service("both")
    web.script("load_all_tool_versions", body="@versions_all_tools:Keyvane@v9.0\n")
    web.script("route", scheme="https", status=500)
    web.script(path="/tools/Keyvane/preview.png", status=404)

    url = web.url("/action.php", "http")
    assert exchange(url, [("a", "load_all_tool_versions")])[2] == b"@versions_all_tools:Keyvane@v9.0\n"
    assert exchange(web.url("/route.php", "https"), [("a", "route")], context=client_context)[0] == 500
    assert exchange(web.url("/route.php", "http"), [("a", "route")])[0] == 200
    assert exchange(web.url("/tools/Keyvane/preview.png"), context=client_context)[0] == 404
    assert exchange(web.url("/tools/Grainsmith/preview.png"), context=client_context)[0] == 200

    newer = web.script("load_all_tool_versions", status=503)
    assert exchange(url, [("a", "load_all_tool_versions")])[0] == 503
    web.unscript(newer)
    assert exchange(url, [("a", "load_all_tool_versions")])[0] == 200
    web.reset()
    assert len(web.journal) == 0
    assert b"toklo@" in exchange(url, [("a", "load_all_tool_versions")])[2]


def test_archives_and_previews(make_service, client_context):
    web = make_service("https")
    status, headers, data = exchange(web.url("/tools/Camjolt/downloads/Camjolt_v1.10.zip"), context=client_context)
    assert (status, headers["Content-Type"], int(headers["Content-Length"])) == (200, "application/zip", len(data))
    names = zipfile.ZipFile(io.BytesIO(data)).namelist()
    assert {n.split("/")[0] for n in names} == {"Camjolt_v1.10"}
    assert {"Camjolt_v1.10/menu.py", "Camjolt_v1.10/init.py", "Camjolt_v1.10/gizmos/Camjolt.gizmo",
            "Camjolt_v1.10/icons/logo.png"} <= set(names)

    pictures = set()
    for tool in ("Keyvane", "Grainsmith"):
        status, headers, png = exchange(web.url("/tools/%s/preview.png" % tool), context=client_context)
        assert (status, headers["Content-Type"], int(headers["Content-Length"])) == (200, "image/png", len(png))
        assert png[:8] == b"\x89PNG\r\n\x1a\n"
        assert struct.unpack(">II", png[16:24]) == (266, 150)
        pictures.add(png)
    assert len(pictures) == 2

    for missing in ("/tools/Camjolt/downloads/Camjolt_v7.0.zip", "/tools/Nothing/preview.png", "/tools/x"):
        assert exchange(web.url(missing), context=client_context)[0] == 404


def test_wait_for_times_out(make_service):
    web = make_service()
    with pytest.raises(TimeoutError):
        web.journal.wait_for(1, timeout=0.1)
