"""Benchmark of the web client (not a test).

    /usr/bin/python3 bench/run_bench.py [--build-dir build] [--tools 5000] [--round-trips 200]

Starts the stand-in web service on loopback (plain HTTP, in a child process) with a generated
catalogue, then prints:

* the parse time per record of its catalogue answer and of its version list answer
  (build/bench/toklo_parse_bench);
* the round trip of request_to_db against the service beside the curl program posting the same
  body to the same address: median per request, and their ratio. curl's own time_total is used,
  so the start of the curl process does not count against it; its whole run is shown as well.
"""
import argparse
import os
import socket
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PYTHON = "/usr/bin/python3"


def free_port():
    with socket.socket() as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


def start_service(tools):
    port = free_port()
    child = subprocess.Popen(
        [PYTHON, "-m", "standin.webservice", "--host", "127.0.0.1", "--port", str(port), "--mode", "http",
         "--generated-tools", str(tools)],
        cwd=REPO, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    for line in child.stdout:
        if line.strip() == "ready":
            return child, "http://127.0.0.1:%d/action.php" % port
    child.kill()
    raise SystemExit("the web service did not start: " + child.stderr.read())


def post(url, pairs):
    request = urllib.request.Request(url, data=urllib.parse.urlencode(pairs).encode("ascii"),
                                     headers={"Content-type": "application/x-www-form-urlencoded"})
    with urllib.request.urlopen(request, timeout=30) as response:
        return response.read()


def time_module(module, pairs, keywords, count):
    times = []
    for _ in range(count):
        start = time.perf_counter()
        module.request_to_db(pairs, keywords_=keywords)
        times.append(time.perf_counter() - start)
    return times


def time_curl(url, body, count):
    totals, runs = [], []
    command = ["curl", "-sS", "--noproxy", "*", "-o", "/dev/null", "-w", "%{time_total}",
               "-H", "Content-type: application/x-www-form-urlencoded", "--data-binary", body, url]
    for _ in range(count):
        start = time.perf_counter()
        out = subprocess.run(command, check=True, capture_output=True, text=True).stdout
        runs.append(time.perf_counter() - start)
        totals.append(float(out))
    return totals, runs


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-dir", default=os.path.join(REPO, "build"))
    parser.add_argument("--tools", type=int, default=5000)
    parser.add_argument("--round-trips", type=int, default=200)
    args = parser.parse_args()
    build = os.path.abspath(args.build_dir)

    for name in ("http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"):
        os.environ.pop(name, None)
    os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
    sys.path[:0] = [REPO, os.path.join(REPO, "standin", "host"), os.path.join(build, "module")]

    service, url = start_service(args.tools)
    try:
        with tempfile.TemporaryDirectory() as tmp:
            catalogue = post(url, [("a", "load_tools_data")])
            versions = post(url, [("a", "load_all_tool_versions")])
            paths = [os.path.join(tmp, "catalogue.txt"), os.path.join(tmp, "versions.txt")]
            for path, data in zip(paths, (catalogue, versions)):
                with open(path, "wb") as handle:
                    handle.write(data)
            print("== parsing (%d generated tools)" % args.tools)
            sys.stdout.flush()
            subprocess.run([os.path.join(build, "bench", "toklo_parse_bench")] + paths, check=True)

            from standin.product import make_product, use_product
            use_product(make_product(os.path.join(tmp, "product"), mac="02:00:5e:10:00:01"))
            from PySide2 import QtWidgets
            app = QtWidgets.QApplication.instance() or QtWidgets.QApplication([])  # noqa: F841
            import toklo_l
            os.environ["MORVEK_ROUTE"] = url

            cases = (
                ("send_statistics (5 pairs, small answer)",
                 [("a", "send_statistics"), ("macid", "02005e100001"), ("tool", "toklo"), ("os", "Linux"),
                  ("version_nuke", "15.1v3")], True),
                ("load_tools_data (%d KB answer, as text)" % (len(catalogue) // 1024), [("a", "load_tools_data")], False),
            )
            print("== round trips against %s (%d each, medians)" % (url, args.round_trips))
            for title, pairs, keywords in cases:
                count = args.round_trips if keywords else max(10, args.round_trips // 10)
                body = urllib.parse.urlencode(pairs)
                time_module(toklo_l, pairs, keywords, 3)  # warm up
                module_times = time_module(toklo_l, pairs, keywords, count)
                curl_totals, curl_runs = time_curl(url, body, count)
                module_ms = statistics.median(module_times) * 1e3
                curl_ms = statistics.median(curl_totals) * 1e3
                print("%s:\n  request_to_db %.3f ms, curl %.3f ms (whole curl run %.3f ms): ratio %.2f"
                      % (title, module_ms, curl_ms, statistics.median(curl_runs) * 1e3, module_ms / curl_ms))
    finally:
        service.terminate()
        service.wait(10)


if __name__ == "__main__":
    main()
