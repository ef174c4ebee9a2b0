"""Benchmark of opening the main window's catalogue (not a test).

    /usr/bin/python3 bench/catalogue_bench.py [--build-dir build] [--sizes 20 100 300] [--repeat 3]

For each catalogue size it starts the stand-in web service (HTTPS, in a child process) with that
many generated tools on the maker's web host of the build (localhost at TOKLO_WEB_PORT, default
47443, as scripts/setup.sh builds it; it waits while another run holds that port), then times
opening the main window with the preview cache on:

* cold: an empty cache directory, every preview picture fetched from the service on loopback;
* warm: every picture read back from the cache directory;
* decode: the bare cost of decoding the same pictures with Qt (QPixmap.loadFromData) in a loop;

and prints the medians and the ratios cold/decode and warm/decode. When the main window of the
build does not build its catalogue tab itself, the catalogue table and the detail page are built
on it as the window would (catalogue request, table fill, page), and the timing covers that.
"""
import argparse
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PYTHON = "/usr/bin/python3"
HOST, PORT = "localhost", int(os.environ.get("TOKLO_WEB_PORT", "47443"))  # as scripts/setup.sh built it


def port_free():
    with socket.socket() as sock:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            sock.bind(("127.0.0.1", PORT))
        except OSError:
            return False
    return True


def start_service(tools, cert_dir, wait):
    deadline = time.monotonic() + wait
    while not port_free():
        if time.monotonic() > deadline:
            raise SystemExit("port %d stays in use (another test run?); try again later" % PORT)
        time.sleep(2)
    child = subprocess.Popen(
        [PYTHON, "-m", "standin.webservice", "--host", HOST, "--port", str(PORT), "--mode", "https",
         "--cert-dir", cert_dir, "--generated-tools", str(tools)],
        cwd=REPO, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    for line in child.stdout:
        if line.strip() == "ready":
            return child
    child.kill()
    raise SystemExit("the web service did not start: " + child.stderr.read())


def settle(app):
    from PySide2 import QtCore
    QtCore.QCoreApplication.sendPostedEvents(None, QtCore.QEvent.DeferredDelete)
    app.processEvents()


def open_window(toklo_l):
    """Opens the main window and returns it with its catalogue table, built as the window does."""
    window = toklo_l.show()
    table = getattr(window, "tool_table", None)
    if table is None:
        import toklo.helper
        window.web_con = True
        window.settings = toklo.helper.load_settings()
        window.set_db_tool_data(toklo_l.get_tools_data())
        table = toklo_l.ToolTable(window)
        page = toklo_l.ToolInformationDetail(window)
        return window, table, page
    return window, table, None


def timed_open(toklo_l, app):
    start = time.perf_counter()
    window, table, page = open_window(toklo_l)
    elapsed = time.perf_counter() - start
    rows = table.rowCount()
    window.close()
    del window, table, page  # what the benchmark built itself goes with its wrappers
    settle(app)
    return elapsed, rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-dir", default=os.path.join(REPO, "build"))
    parser.add_argument("--sizes", type=int, nargs="+", default=[20, 100, 300])
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--wait", type=float, default=300, help="seconds to wait for the port")
    args = parser.parse_args()
    build = os.path.abspath(args.build_dir)

    for name in ("http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                 "MORVEK_NO_WEB", "MORVEK_USE_LEGACY_API"):
        os.environ.pop(name, None)
    os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
    os.environ["MORVEK_SEND_STATISTICS"] = "False"
    sys.path[:0] = [REPO, os.path.join(REPO, "standin", "host"), os.path.join(build, "module")]

    from PySide2 import QtCore, QtGui, QtWidgets
    QtCore.qInstallMessageHandler(lambda kind, context, text: None)  # the offscreen platform's notes
    app = QtWidgets.QApplication.instance() or QtWidgets.QApplication([])
    from standin.product import make_product, use_product

    with tempfile.TemporaryDirectory() as tmp:
        cert_dir = os.path.join(tmp, "certs")
        os.environ["SSL_CERT_FILE"] = os.path.join(cert_dir, "ca.pem")
        os.environ["MORVEK_ROUTE"] = "https://%s:%d/action.php" % (HOST, PORT)
        tree = make_product(os.path.join(tmp, "product"), settings={"cache": "True", "online": "True"})
        use_product(tree)
        import toklo.helper
        import toklo_l
        cache_dir = toklo.helper.get_cache_dir()

        print("== opening the main window, preview cache on (%d runs each, medians)" % args.repeat)
        print("%8s %12s %12s %12s %12s %12s" % ("records", "cold ms", "warm ms", "decode ms", "cold/decode",
                                                  "warm/decode"))
        for size in args.sizes:
            service = start_service(size, cert_dir, args.wait)
            try:
                cold, warm = [], []
                for _ in range(args.repeat):
                    shutil.rmtree(cache_dir, ignore_errors=True)
                    os.makedirs(cache_dir)
                    elapsed, rows = timed_open(toklo_l, app)
                    cold.append(elapsed)
                files = [os.path.join(cache_dir, f) for f in sorted(os.listdir(cache_dir))]
                if len(files) != rows:
                    print("  (%d rows, %d cached pictures)" % (rows, len(files)))
                for _ in range(args.repeat):
                    warm.append(timed_open(toklo_l, app)[0])
            finally:
                service.terminate()
                service.wait(10)
            pictures = []
            for path in files:
                with open(path, "rb") as handle:
                    pictures.append(handle.read())
            decode = []
            for _ in range(args.repeat):
                start = time.perf_counter()
                for data in pictures:
                    QtGui.QPixmap().loadFromData(data)
                decode.append(time.perf_counter() - start)
            c, w, d = (statistics.median(v) * 1e3 for v in (cold, warm, decode))
            print("%8d %12.1f %12.1f %12.2f %12.1f %12.1f" % (rows, c, w, d, c / d, w / d))
            sys.stdout.flush()


if __name__ == "__main__":
    main()
