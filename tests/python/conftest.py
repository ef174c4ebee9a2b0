"""Shared fixtures of the module's Python tests.

The module is imported once per test process, on the offscreen platform, with the stand-in
platform (standin/) in place of Nuke and the product. Each test gets a fresh product tree that
the already imported stand-in package is pointed at, a clean environment, and the stand-in of
the maker's web service listening where the build's web host setting says: localhost at
TOKLO_WEB_PORT (default 47443), as scripts/setup.sh builds it; ctest sets it from the build.
"""
import functools
import io
import os
import re
import stat
import struct
import subprocess
import sys
import textwrap
import time
import zipfile
import zlib

import pytest
import shiboken2
from PySide2 import QtCore, QtGui, QtWidgets

os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
HOST_DIR = os.path.join(REPO, "standin", "host")
# The folder holding the built module; the test command passes it, a plain run takes build/.
MODULE_DIR = os.path.abspath(os.environ.get("TOKLO_TEST_MODULE_DIR", os.path.join(REPO, "build", "module")))
for folder in (MODULE_DIR, HOST_DIR, REPO):
    if folder not in sys.path:
        sys.path.insert(0, folder)

from standin import product as standin_product  # noqa: E402
import run_host  # noqa: E402

# Qt's notes about what the offscreen platform cannot do stay out of the captured output.
run_host.quiet_offscreen_notes()

WEB_HOST = "localhost"
WEB_PORT = int(os.environ.get("TOKLO_WEB_PORT", "47443"))  # as scripts/setup.sh built it
ACTION_URL = "https://{}:{}/action.php".format(WEB_HOST, WEB_PORT)

# Under the sanitizers (scripts/asan.sh) their runtimes are preloaded: a child keeps them whatever
# it preloads itself, and runs without Python's faulthandler, which would hide their report.
SANITIZER_PRELOAD = os.environ.get("LD_PRELOAD", "") if "libasan" in os.environ.get("LD_PRELOAD", "") else ""
CHILD_PYTHON = [sys.executable] + ([] if SANITIZER_PRELOAD else ["-X", "faulthandler"])


def keep_sanitizers(env):
    """env, with the sanitizer runtimes first in its LD_PRELOAD when the tests run under them."""
    if SANITIZER_PRELOAD and not env.get("LD_PRELOAD", "").startswith(SANITIZER_PRELOAD):
        env["LD_PRELOAD"] = ":".join(filter(None, [SANITIZER_PRELOAD, env.get("LD_PRELOAD")]))
    return env


# Variables the module or the stand-in platform reads; every test starts without them.
ENVIRONMENT = ("MORVEK_ROUTE", "MORVEK_USE_LEGACY_API", "MORVEK_NO_WEB", "MORVEK_SEND_STATISTICS",
               "MORVEK_SHOW_WINDOWBAR", "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
               "no_proxy", "NO_PROXY", "all_proxy", "ALL_PROXY")


@pytest.fixture(scope="session")
def ca():
    import trustme
    return trustme.CA()


@pytest.fixture(scope="session")
def ca_file(ca, tmp_path_factory):
    """The test CA, trusted by the whole test process (OpenSSL, Python and the module)."""
    path = str(tmp_path_factory.mktemp("ca") / "ca.pem")
    ca.cert_pem.write_to_path(path)
    os.environ["SSL_CERT_FILE"] = path
    return path


@pytest.fixture(scope="session")
def session_tree(tmp_path_factory):
    tree = standin_product.make_product(str(tmp_path_factory.mktemp("session-product")))
    standin_product.use_product(tree)
    return tree


@pytest.fixture(scope="session")
def toklo_l(session_tree, qapp, ca_file):
    import toklo_l as module
    return module


@pytest.fixture(scope="session")
def web_service(ca, ca_file):
    from standin.webservice import WebService
    service = WebService(WEB_HOST, WEB_PORT, mode="both", ca=ca)
    try:
        service.start()
    except OSError as error:
        # Every test with the web service would fail alike: say it once and stop.
        pytest.exit("cannot serve the stand-in web service on {}:{}, the port the module was built for "
                    "(TOKLO_WEB_PORT): {}".format(WEB_HOST, WEB_PORT, error), returncode=1)
    with service:
        yield service


def _close_windows(qapp):
    from PySide2 import QtCore
    for widget in qapp.topLevelWidgets():
        widget.close()
    QtCore.QCoreApplication.sendPostedEvents(None, QtCore.QEvent.DeferredDelete)
    qapp.processEvents()


@pytest.fixture
def make_tree(toklo_l, tmp_path, monkeypatch, qapp):
    """Build product trees under tmp_path; the last one built is the one in use."""
    for name in ENVIRONMENT:
        monkeypatch.delenv(name, raising=False)
    import nuke
    import toklo.helper
    import toklo.video
    nuke.reset()
    toklo.helper.record_message_boxes(True)
    del toklo.helper.MESSAGE_BOXES[:]
    del toklo.video.CALLS[:]
    toklo_l.STATISTICS_SENT = False
    count = [0]

    def make(**options):
        count[0] += 1
        tree = standin_product.make_product(str(tmp_path / "product{}".format(count[0])), **options)
        standin_product.use_product(tree)
        return tree

    yield make
    _close_windows(qapp)
    del toklo.helper.MESSAGE_BOXES[:]


@pytest.fixture
def tree(make_tree):
    """A fresh product tree, online, with the endpoint of the stand-in web service preset."""
    return make_tree()


@pytest.fixture
def web(web_service, tree, monkeypatch):
    """The stand-in web service, reset, with MORVEK_ROUTE preset to its action endpoint (a route
    answer cannot carry the port the service listens on)."""
    web_service.reset()
    monkeypatch.setenv("MORVEK_ROUTE", ACTION_URL)
    yield web_service
    web_service.reset()


@pytest.fixture
def helper(tree):
    import toklo.helper
    return toklo.helper


@pytest.fixture
def run_child(tree, ca_file):
    """Runs Python code in a child process that uses the test's product tree, with a time-out,
    so that a crash or a deadlock fails the test instead of ending or stopping the run."""

    def run(code, timeout=60, env=None):
        child_env = tree.child_env()
        child_env["PYTHONPATH"] = os.pathsep.join([MODULE_DIR, REPO, child_env["PYTHONPATH"]])
        child_env["QT_QPA_PLATFORM"] = "offscreen"
        child_env.update(env or {})
        keep_sanitizers(child_env)
        return subprocess.run(CHILD_PYTHON + ["-c", textwrap.dedent(code)],
                              env=child_env, capture_output=True, text=True, timeout=timeout)

    return run


class Browser(QtCore.QObject):
    """Stands in for the user's web browser: records every address Qt is asked to open."""

    def __init__(self):
        super(Browser, self).__init__()
        self.opened = []

    @QtCore.Slot(QtCore.QUrl)
    def open(self, url):
        self.opened.append(url.toString())


SCHEMES = ("http", "https", "file", "ftp", "javascript")


@pytest.fixture
def browser(qapp):
    b = Browser()
    for scheme in SCHEMES:
        QtGui.QDesktopServices.setUrlHandler(scheme, b, "open")
    yield b
    for scheme in SCHEMES:
        QtGui.QDesktopServices.unsetUrlHandler(scheme)


def answer_modal(kind, act, tries=2000):
    """Runs act(dialog) on the next modal dialog of class `kind` once it shows (polled every 5 ms
    from the event loop that the dialog's own modal run keeps going)."""
    left = [tries]

    def poll():
        dialog = QtWidgets.QApplication.activeModalWidget()
        if isinstance(dialog, kind) and dialog.isVisible():
            act(dialog)
            return
        left[0] -= 1
        if left[0] > 0:
            QtCore.QTimer.singleShot(5, poll)

    QtCore.QTimer.singleShot(0, poll)


def log_records(log_file):
    """The log's records, without their time stamps."""
    with open(log_file, encoding="utf-8") as handle:
        return [line.split("  ", 1)[1].rstrip("\n") for line in handle if "  " in line]


def same(a, b):
    """Whether two wrappers stand for one living object."""
    return (a is not None and b is not None and shiboken2.isValid(a) and shiboken2.isValid(b)
            and shiboken2.getCppPointer(a) == shiboken2.getCppPointer(b))


def zip_bytes(entries):
    """A zip archive made now from (name, content) pairs; a content ("link", target) is a symbolic
    link entry."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, content in entries:
            info = zipfile.ZipInfo(name)
            if isinstance(content, tuple):
                info.create_system = 3
                info.external_attr = (stat.S_IFLNK | 0o777) << 16
                content = content[1]
            archive.writestr(info, content)
    return buffer.getvalue()


def copies_zip(folder, count, content):
    """A zip archive of `count` entries "<folder>/<n>.bin" that each hold `content`, compressed once:
    a small archive that unpacks to count times the content."""
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
    data = compressor.compress(content) + compressor.flush()
    crc = zlib.crc32(content)
    out, central = io.BytesIO(), []
    for n in range(count):
        name = "{}/{}.bin".format(folder, n).encode()
        offset = out.tell()
        out.write(struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, 0, 0, crc, len(data), len(content), len(name), 0))
        out.write(name + data)
        central.append(struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 8, 0, 0, crc, len(data), len(content),
                                   len(name), 0, 0, 0, 0, 0, offset) + name)
    start = out.tell()
    out.write(b"".join(central))
    out.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, count, count, out.tell() - start, start, 0))
    return out.getvalue()


@functools.lru_cache(maxsize=None)
def zip_bomb(folder, kind):
    """A zip bomb for the tool folder `folder`, made once per test run: "too big" unpacks to 2.15 GB
    (1,100 entries of 2 MB), "too many" holds 20,001 entries."""
    if kind == "too big":
        return copies_zip(folder, 1100, bytes(2 * 1024 * 1024))
    return copies_zip(folder, 20001, b"x")


DAY = 24 * 3600


def leave_interrupted_update(folder, old, new):
    """`folder` as an update from `old` to `new` leaves it when the host is killed between its two
    renames, after earlier runs were killed while they downloaded and unpacked: both versions'
    folders, and leftovers of the manager's own naming, two days old and just made. Returns the
    names of the young leftovers, which may belong to another Nuke at work."""
    for version, text in ((old, "# old\n"), (new, "# cut off\n")):
        os.makedirs(os.path.join(folder, version))
        with open(os.path.join(folder, version, "init.py"), "w") as handle:
            handle.write(text)
    young = []
    for age, suffix in ((2 * DAY, "Old123"), (0, "New456")):
        unpack = os.path.join(folder, ".toklo-unpack-" + suffix)
        os.makedirs(os.path.join(unpack, "unpacked", new))
        download = os.path.join(folder, ".toklo-download-" + suffix)
        with open(download, "wb") as handle:
            handle.write(b"PK partial")
        for path in (download, unpack):
            os.utime(path, (time.time() - age, time.time() - age))
        if not age:
            young += [os.path.basename(download), os.path.basename(unpack)]
    return sorted(young)


FIRST_RECORD = b"2024-01-01 00:00:00  the first record\n"
LAST_RECORD = b"2024-01-02 00:00:00  the last record\n"
# What a crash or a power loss leaves in a log: a record cut off, then a run of NULs.
LOG_WITH_NULS = FIRST_RECORD + b"2024-01-01 00:00:01  cut off" + bytes(4096) + LAST_RECORD


def write_sparse_log(path, size):
    """A log file of `size` bytes with a record at its start and one at its end and NULs between: a
    sparse file, which costs no disk space."""
    with open(path, "wb") as handle:
        handle.write(FIRST_RECORD)
        handle.seek(size - len(LAST_RECORD))
        handle.write(LAST_RECORD)


def unreadable_log(path, how):
    """Puts something that cannot be read as a log at `path`: nothing, or a folder."""
    if os.path.exists(path):
        os.remove(path)
    if how == "a folder":
        os.mkdir(path)


TIME_STAMP = re.compile(rb"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d  ")


def assert_one_line_records(log_file):
    """Every line of the log is one whole record: it starts with its time stamp, and no carriage
    return splits one."""
    with open(log_file, "rb") as handle:
        content = handle.read()
    assert b"\r" not in content
    for line in content.splitlines():
        assert TIME_STAMP.match(line), line
