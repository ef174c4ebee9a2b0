import os
import signal
import ssl
import subprocess
import sys

from .readers import exchange, get_keys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def test_standalone_run_writes_the_ca_and_stops_on_sigterm(tmp_path):
    process = subprocess.Popen([sys.executable, "-m", "standin.webservice", "--host", "localhost", "--port", "0",
                                "--cert-dir", str(tmp_path / "certs")],
                               cwd=ROOT, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        lines = []
        for line in process.stdout:
            lines.append(line.strip())
            if line.strip() == "ready":
                break
        urls = [line.split()[-1] for line in lines if line.startswith("web service: ")]
        assert [u.split(":")[0] for u in urls] == ["https", "http"], lines
        context = ssl.create_default_context(cafile=str(tmp_path / "certs" / "ca.pem"))
        status, _, body = exchange(urls[0] + "route.php", [("a", "route")], context=context)
        assert status == 200 and get_keys(body.decode())["protocol"] == "https"
        assert exchange(urls[1] + "route.php", [("a", "route")])[0] == 200
    finally:
        process.send_signal(signal.SIGTERM)
        out, err = process.communicate(timeout=10)
    assert process.returncode == 0, err
    assert out.strip().endswith("stopped")
