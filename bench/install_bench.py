"""Benchmark of an install (not a test).

    /usr/bin/python3 bench/install_bench.py [--build-dir build] [--rounds 5] [--sizes 1,10,100]

Makes tool archives of 1, 10 and 100 MB (random data, deflated) and serves them from the stand-in
web service on loopback, in a child process, at the address the module was built for (the
build's TOKLO_WEB_HOST, over HTTPS with a certificate authority made for the run). Then, in rounds
whose order turns from round to round, for every size:

* the baseline: curl -o of the archive, then unzip -q of it into an empty folder;
* the install, in a child process that holds the main window: the detail page's download worker
  run on the user-interface thread, the page's display following every block, then the install's
  post-processing (archive checks, unpack into a private folder, move into place, set-aside of
  the tool's other entries, the download count). This is the install less the terms dialog and
  the rebuild of the main window (the worker's last-download flag is off): what the baseline does;
* the whole click on "install", with the terms dialog (answered at once) and the rebuilt window.

It prints min and median of each, the install's ratio to the baseline (goal: at most 1.5) and the
install's peak memory above idle (the process's peak resident size during the run, reset before
it, less its resident size before it; goal: at most 20 MB whatever the size).
"""
import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import zipfile

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PYTHON = "/usr/bin/python3"
MB = 1000 * 1000


def tool(size):
    return "Bench%d" % size


def archive_name(size):
    return "%s_v1.0.zip" % tool(size)


def archive_path(size):
    return "/tools/%s/downloads/%s" % (tool(size), archive_name(size))


def make_archive(folder, size):
    """A tool archive of about `size` MB: pieces of random data under <tool>_v1.0/."""
    path = os.path.join(folder, archive_name(size))
    top = "%s_v1.0" % tool(size)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=1) as archive:
        archive.writestr(top + "/init.py", "# %s\n" % tool(size))
        for index in range(size):
            archive.writestr("%s/%s/data%03d.bin" % (top, tool(size), index), os.urandom(MB))
    return path


def web_host(build_dir):
    with open(os.path.join(build_dir, "CMakeCache.txt"), encoding="utf-8") as handle:
        found = re.search(r"^TOKLO_WEB_HOST:\w+=(.*)$", handle.read(), re.MULTILINE)
    if not found or not re.fullmatch(r"(localhost|127\.0\.0\.1):\d+", found.group(1)):
        raise SystemExit("the module in %s is not built for the stand-in web service on loopback "
                         "(scripts/setup.sh builds it so)" % build_dir)
    return found.group(1)


def start_service(host, cert_dir, archives):
    name, port = host.split(":")
    command = [PYTHON, "-m", "standin.webservice", "--host", name, "--port", port, "--cert-dir", cert_dir]
    for size, path in archives.items():
        command += ["--file", "%s=%s" % (archive_path(size), path)]
    child = subprocess.Popen(command, cwd=REPO, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    for line in child.stdout:
        if line.strip() == "ready":
            return child
    child.kill()
    raise SystemExit("the web service did not start (is %s taken?): %s" % (host, child.stderr.read().strip()))


def baseline(host, ca_file, size, work):
    """curl -o, then unzip -q, timed together."""
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    target = os.path.join(work, archive_name(size))
    started = time.perf_counter()
    subprocess.run(["curl", "-s", "-S", "-f", "--cacert", ca_file, "-o", target,
                    "https://%s%s" % (host, archive_path(size))], check=True)
    subprocess.run(["unzip", "-q", target, "-d", os.path.join(work, "out")], check=True)
    return time.perf_counter() - started


class Installer:
    """The child process that installs on request, one JSON line in, one out."""

    def __init__(self, build_dir, host, ca_file, base):
        env = dict(os.environ, QT_QPA_PLATFORM=os.environ.get("QT_QPA_PLATFORM", "offscreen"),
                   SSL_CERT_FILE=ca_file, MORVEK_ROUTE="https://%s/action.php" % host)
        for name in ("MORVEK_NO_WEB", "MORVEK_USE_LEGACY_API", "http_proxy", "https_proxy", "HTTP_PROXY",
                     "HTTPS_PROXY"):
            env.pop(name, None)
        self.process = subprocess.Popen(
            [PYTHON, os.path.abspath(__file__), "--child", os.path.abspath(os.path.join(build_dir, "module")), host,
             base],
            cwd=REPO, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.ask({"ready": True})

    def ask(self, command):
        self.process.stdin.write(json.dumps(command) + "\n")
        self.process.stdin.flush()
        line = self.process.stdout.readline()
        if not line:
            raise SystemExit("the installing child process ended")
        answer = json.loads(line)
        if "error" in answer:
            raise SystemExit("install failed: " + answer["error"])
        return answer

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=30)


def child(module_dir, host, base):
    """The installing side, driven through standard input."""
    sys.path[:0] = [module_dir, REPO, os.path.join(REPO, "standin", "host")]
    from standin import product
    import run_host
    run_host.quiet_offscreen_notes()
    tree = product.make_product(base, web_host=host)
    product.use_product(tree)
    from PySide2 import QtCore, QtWidgets
    app = QtWidgets.QApplication([])
    import toklo.helper
    import toklo_l
    toklo.helper.record_message_boxes(True)

    def status(field):
        with open("/proc/self/status", encoding="ascii") as handle:
            return int(re.search(r"^%s:\s+(\d+) kB" % field, handle.read(), re.MULTILINE).group(1)) * 1024

    def clear_tools():
        for name in os.listdir(tree.tools_dir):
            path = os.path.join(tree.tools_dir, name)
            shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)

    def page_for(size):
        page = toklo_l.tklr.tool_information
        page.load_information("@tool_name:%s@tool_public:1@tool_versions:v0.9,v1.0" % tool(size))
        return page

    def settle():
        QtCore.QCoreApplication.sendPostedEvents(None, QtCore.QEvent.DeferredDelete)
        app.processEvents()

    def install(size):
        clear_tools()
        settle()
        os.makedirs(os.path.join(tree.tools_dir, "%s_v0.9" % tool(size)))  # set aside by the install
        loader = toklo_l.FileLoader(page_for(size))
        loader.set_download_data(mode="download", url="https://%s%s" % (host, archive_path(size)),
                                 file_tmp=os.path.join(tree.tools_dir, archive_name(size)), tool_name=tool(size),
                                 count_tools_to_install=2)
        with open("/proc/self/clear_refs", "w") as handle:
            handle.write("5")  # the peak resident size starts again from here
        idle = status("VmRSS")
        started = time.perf_counter()
        loader.run()
        seconds = time.perf_counter() - started
        peak = status("VmHWM") - idle
        expected = sorted(["%s_v1.0" % tool(size), "%s_v0.9--" % tool(size)])
        if sorted(os.listdir(tree.tools_dir)) != expected or toklo.helper.MESSAGE_BOXES:
            return {"error": "%s: %s %s" % (tool(size), os.listdir(tree.tools_dir), toklo.helper.MESSAGE_BOXES)}
        return {"seconds": seconds, "peak": peak}

    def whole_click(size):
        clear_tools()
        settle()
        page = page_for(size)

        def accept():
            notice = QtWidgets.QApplication.activeModalWidget()
            if not isinstance(notice, toklo_l.Notice):
                return QtCore.QTimer.singleShot(1, accept)
            notice.radio_accept.click()
            notice.push_install.click()

        QtCore.QTimer.singleShot(0, accept)
        started = time.perf_counter()
        page.push_install.click()
        seconds = time.perf_counter() - started
        messages = [text for _, text in toklo.helper.MESSAGE_BOXES]
        del toklo.helper.MESSAGE_BOXES[:]
        if not messages or not messages[-1].startswith("Installation finished successfully."):
            return {"error": "%s: %s" % (tool(size), messages)}
        return {"seconds": seconds}

    toklo_l.show()
    for line in sys.stdin:
        command = json.loads(line)
        try:
            if "install" in command:
                answer = install(command["install"])
            elif "click" in command:
                answer = whole_click(command["click"])
            else:
                answer = {}
        except Exception as error:  # reported to the driver, which stops
            answer = {"error": "%s: %s" % (type(error).__name__, error)}
        print(json.dumps(answer), flush=True)


def summary(values):
    return min(values), statistics.median(values)


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--child":
        child(*sys.argv[2:5])
        return
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build-dir", default=os.path.join(REPO, "build"))
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--sizes", default="1,10,100", help="archive sizes in MB (default 1,10,100)")
    args = parser.parse_args()
    sizes = [int(size) for size in args.sizes.split(",")]
    for program in ("curl", "unzip"):
        if not shutil.which(program):
            raise SystemExit("%s is needed for the baseline" % program)
    host = web_host(args.build_dir)

    with tempfile.TemporaryDirectory(prefix="toklo-install-bench-") as scratch:
        print("making archives of %s MB ..." % ", ".join(map(str, sizes)), flush=True)
        archives = {size: make_archive(scratch, size) for size in sizes}
        service = start_service(host, os.path.join(scratch, "certs"), archives)
        ca_file = os.path.join(scratch, "certs", "ca.pem")
        installer = Installer(args.build_dir, host, ca_file, os.path.join(scratch, "product"))
        times = {size: {"baseline": [], "install": [], "click": []} for size in sizes}
        peaks = {size: [] for size in sizes}
        try:
            for round_index in range(args.rounds):
                for size in sizes:
                    steps = ["baseline", "install", "click"]
                    steps = steps[round_index % 3:] + steps[:round_index % 3]
                    for step in steps:
                        if step == "baseline":
                            times[size][step].append(baseline(host, ca_file, size, os.path.join(scratch, "curl")))
                        elif step == "install":
                            answer = installer.ask({"install": size})
                            times[size][step].append(answer["seconds"])
                            peaks[size].append(answer["peak"])
                        else:
                            times[size][step].append(installer.ask({"click": size})["seconds"])
                print("round %d of %d done" % (round_index + 1, args.rounds), flush=True)
        finally:
            installer.close()
            service.terminate()
            service.wait(timeout=10)

    print()
    print("archive  %-21s %-21s %-15s %-17s %s" % ("curl + unzip (s)", "install (s)", "ratio",
                                                  "peak above idle", "whole click (s)"))
    print("         %-21s %-21s %-15s %-17s %s" % ("min / median", "min / median", "min / median", "max",
                                                  "min / median"))
    for size in sizes:
        base, inst, click = (summary(times[size][k]) for k in ("baseline", "install", "click"))
        print("%3d MB   %-21s %-21s %-15s %-17s %s" % (
            size, "%.3f / %.3f" % base, "%.3f / %.3f" % inst, "%.2f / %.2f" % (inst[0] / base[0], inst[1] / base[1]),
            "%.1f MB" % (max(peaks[size]) / MB), "%.3f / %.3f" % click))
    print()
    print("goals: install / (curl + unzip) <= 1.5; peak memory above idle <= 20 MB at every size")


if __name__ == "__main__":
    main()
