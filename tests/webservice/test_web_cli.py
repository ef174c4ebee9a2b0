import os
import signal
import ssl
import subprocess
import sys

from .readers import exchange, get_keys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def start(*options):
    """The service run on its own with `options`; returns the process and the addresses it printed."""
    process = subprocess.Popen([sys.executable, "-m", "standin.webservice", "--host", "localhost", "--port", "0"]
                               + list(options), cwd=ROOT, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    lines = []
    for line in process.stdout:
        lines.append(line.strip())
        if line.strip() == "ready":
            break
    return process, [line.split()[-1] for line in lines if line.startswith("web service: ")]


def test_standalone_run_writes_the_ca_and_stops_on_sigterm(tmp_path):
    process, urls = start("--cert-dir", str(tmp_path / "certs"))
    try:
        assert [u.split(":")[0] for u in urls] == ["https", "http"], urls
        context = ssl.create_default_context(cafile=str(tmp_path / "certs" / "ca.pem"))
        status, _, body = exchange(urls[0] + "route.php", [("a", "route")], context=context)
        assert status == 200 and get_keys(body.decode())["protocol"] == "https"
        assert exchange(urls[1] + "route.php", [("a", "route")])[0] == 200
    finally:
        process.send_signal(signal.SIGTERM)
        out, err = process.communicate(timeout=10)
    assert process.returncode == 0, err
    assert out.strip().endswith("stopped")


def test_a_file_is_served_from_the_disk_with_its_length(tmp_path):
    archive = tmp_path / "Big_v1.0.zip"
    archive.write_bytes(os.urandom(600 * 1024))
    process, (url,) = start("--mode", "http", "--file", "/tools/Big/downloads/Big_v1.0.zip=" + str(archive))
    try:
        status, headers, body = exchange(url + "tools/Big/downloads/Big_v1.0.zip")
        assert status == 200 and body == archive.read_bytes()
        assert int(headers["Content-Length"]) == len(body)
        assert exchange(url + "tools/Big/downloads/Big_v2.0.zip")[0] == 404
    finally:
        process.send_signal(signal.SIGTERM)
        out, err = process.communicate(timeout=10)
    assert process.returncode == 0, err
