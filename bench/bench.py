"""The module's benchmarks, each beside a baseline run in the same rounds (not a test).

    /usr/bin/python3 bench/bench.py [--quick] [--rounds N]
                                    [--only show search scroll requests init memory install]
                                    [--build-dir build]

Needs the build of scripts/setup.sh (the module and build/bench/toklo_curl_baseline). It
starts the stand-in web service in a child process on the build's web host (so it waits while a
test run holds that port) and prints, per row, the module's time and its baseline's, each as the
minimum and the median over the rounds, and their ratios. The two sides of a row run in turn within
every round (A, B, A, B ...), so load from elsewhere on the machine falls on both alike.

* show(): opening the main window with 300 catalogue rows and a warm preview cache, against
  decoding the same 300 cached pictures from their files with Qt (QPixmap from the file name);
  Qt's picture cache is cleared before each side, so neither is served from it. show() decodes
  the cached pictures on up to three threads of its own while it builds the rows; the baseline
  decodes them on one. A third side in the same rounds builds, with Qt alone from Python and on one
  thread, the least that the catalogue's rows require (per row the picture label with its picture,
  the name label's rich text, the read-only text view with the bullet points, their layout and the
  two cells; then the product's style sheet on the window and the window shown), without the rest
  of the window: the floor under show() if it decoded its pictures on one thread.
* search: one key typed into the empty search field of a window showing the 300 rows, which leaves
  270 ("t"), 30 ("n") or 0 ("x") of them, from the key to the table painted and the old rows
  deleted, with the preview cache on (warm) and off (pictures held in memory), against the floor:
  Qt alone (build/bench/toklo_qt_floor, C++, in this process) replacing the 300 rows of a table of
  the same size under the same style sheet by the same rows, with the same widget types, texts and
  already decoded pictures, in the least work known (every row sized and every cell placed before
  it is set), until painted and the old rows deleted. Then the resident size over 100 keystrokes.
* scroll: a wheel notch (over the middle of the rows, as the mouse delivers it) and a page step of
  the scroll bar over the 300 rows, until painted, against the same step over a plain
  QTableWidget of the same size with two QLabel cells per row (the picture; the name and bullet
  points) under the same style sheet.
* request_to_db: one request against libcurl alone making the same POST (build/bench/
  toklo_curl_baseline, started once, timing its own transfers: the module's options, a new handle
  and connection per request and the answer read into one buffer of its announced length, as the
  module does), the two taking turns request by request, over plain HTTP and HTTPS, for a tiny
  answer, a catalogue of about 131 KB and one of about 2 MB (pre-rendered by the service, so its
  own work is small).
* init(): start-up with 1,000 tool folders, against the support module's and the host's calls
  that start-up must make, made directly from Python, and against a bare Python loop that adds
  each folder to the host's plug-in path.
* memory: resident size of a fresh process after one show() at 300 rows, after closing it, and
  its growth over 100 open/close cycles.
* install: bench/install_bench.py in a child process, after the rest (it serves its archives on the
  build's web port): installs of 1, 10 and 100 MB against curl -o and unzip -q of the same
  archives, in as many rounds as the rows above.
"""
import argparse
import ctypes
import gc
import os
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PYTHON = "/usr/bin/python3"
SECTIONS = ("show", "search", "scroll", "requests", "init", "memory", "install")

SHOWN_RECORDS = 300        # catalogue rows of the show(), search and scroll benchmarks
GENERATED_TOOLS = 333      # every tenth generated tool is not public: 333 give 300 rows
SEARCH_KEYS = (("t", 270), ("n", 30), ("x", 0))   # a key typed into the empty search field, rows left
SEARCH_GOAL_ROWS = 270     # the keystrokes held to the search's goal
KEYSTROKES = 100           # keystrokes over which the search's resident size is followed
SCROLL_STEPS = 5           # steps per side and round of the scroll benchmark
CATALOGUES = {"131 KB": 300, "2 MB": 5000}   # generated tools per catalogue answer
INIT_FOLDERS = 1000
MEMORY_CYCLES = 100
WARM_CYCLES = 10       # open/close cycles before the growth is measured

PROXY_VARIABLES = ("http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                   "no_proxy", "NO_PROXY")


# ---- the web service (child process) -----------------------------------------------------------

def bench_catalogue():
    """The catalogue the service answers: GENERATED_TOOLS generated tools ("Tool00000" ...), every
    tenth not public, of which 30 public ones are named "Node..." instead: of the 300 rows of the
    empty search, a "t" leaves 270, an "n" 30 and an "x" none."""
    from standin.webservice.catalogue import Catalogue, make_catalogue
    tools = make_catalogue(GENERATED_TOOLS).tools
    for tool in tools[4:SHOWN_RECORDS:10]:
        tool.name = "Node" + tool.name[len("Tool"):]
    return Catalogue(tools)


def serve(host, port, ca_file):
    """Child: the stand-in web service on host:port (TLS and plain HTTP), until stdin closes."""
    sys.path.insert(0, REPO)
    from standin.webservice import WebService
    from standin.webservice.catalogue import make_catalogue
    service = WebService(host, port, mode="both", catalogue=bench_catalogue())
    service.start()
    for label, tools in CATALOGUES.items():
        body = make_catalogue(tools).tools_data(service.web_host).encode("utf-8")
        service.script(path=catalogue_path(label), body=body)
    service.write_ca(ca_file)
    print("ready", flush=True)
    sys.stdin.read()  # the parent ends, or closes the pipe
    service.stop()


def catalogue_path(label):
    return "/catalogue-%s.php" % label.replace(" ", "").lower()


def port_free(port):
    with socket.socket() as sock:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            sock.bind(("127.0.0.1", port))
        except OSError:
            return False
    return True


def start_service(host, port, ca_file, wait):
    deadline = time.monotonic() + wait
    while not port_free(port):
        if time.monotonic() > deadline:
            raise SystemExit("port %d stays in use (a test run?); try again later" % port)
        time.sleep(2)
    child = subprocess.Popen([PYTHON, os.path.abspath(__file__), "--serve", host, str(port), ca_file],
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    if child.stdout.readline().strip() != "ready":
        child.kill()
        raise SystemExit("the web service did not start")
    return child


# ---- measuring ---------------------------------------------------------------------------------

class Row:
    """One line of the table: the module's side (a) and its baseline (b), seconds per call."""

    def __init__(self, title, goal=None):
        self.title, self.goal = title, goal
        self.a, self.b = [], []

    def ratio(self, pick):
        return pick(self.a) / pick(self.b)


def timed(run, count=1):
    """Seconds per call of `run`, over `count` calls in a row."""
    gc.collect()
    start = time.perf_counter()
    for _ in range(count):
        run()
    return (time.perf_counter() - start) / count


def pair(values, scale=1e3):
    return "%9.3f /%9.3f" % (min(values) * scale, statistics.median(values) * scale)


def print_rows(heading, rows, a_name, b_name):
    print()
    print("== " + heading)
    print("%-46s %20s %20s %13s   %s" % ("ms per call, min / median", a_name, b_name, "ratio", "goal (median)"))
    for row in rows:
        goal = ""
        if row.goal is not None:
            goal = "<= %.1f %s" % (row.goal, "met" if row.ratio(statistics.median) <= row.goal else "MISSED")
        print("%-46s %s %s %5.2f / %-5.2f   %s" % (row.title, pair(row.a), pair(row.b), row.ratio(min),
                                                 row.ratio(statistics.median), goal))
    sys.stdout.flush()


def settle(app):
    from PySide2 import QtCore
    QtCore.QCoreApplication.sendPostedEvents(None, QtCore.QEvent.DeferredDelete)
    app.processEvents()


# ---- show() ------------------------------------------------------------------------------------

def bench_show(env, rounds):
    from PySide2 import QtGui
    import toklo.helper
    import toklo_l
    app = env.app

    rows = env.first_rows
    cache_dir = toklo.helper.get_cache_dir()
    files = [os.path.join(cache_dir, name + "_preview.png") for name in env.shown_tools]
    missing = [f for f in files if not os.path.isfile(f)]
    if rows != SHOWN_RECORDS or len(files) != SHOWN_RECORDS or missing:
        raise SystemExit("show(): %d rows, %d pictures expected, %d missing in the cache" % (rows, len(files),
                                                                                         len(missing)))
    sizes = {}
    for path in files:
        image = QtGui.QImage(path)
        sizes[(image.width(), image.height())] = sizes.get((image.width(), image.height()), 0) + 1
    size_text = ", ".join("%d of %dx%d" % (n, w, h) for (w, h), n in sorted(sizes.items()))
    total = sum(os.path.getsize(f) for f in files)

    call = Row("show() call", goal=2.0)
    idle = Row("show() until idle (paint, old window deleted)")
    floor = Row("the rows alone, with Qt on one thread")
    rows_data = floor_rows(toklo_l, files)

    def decode():
        """Seconds to decode the pictures; the pictures are let go after the timing."""
        QtGui.QPixmapCache.clear()
        gc.collect()
        start = time.perf_counter()
        pictures = [QtGui.QPixmap(path) for path in files]
        seconds = time.perf_counter() - start
        if any(p.isNull() for p in pictures):
            raise SystemExit("a cached picture does not decode")
        return seconds

    for _ in range(rounds):
        QtGui.QPixmapCache.clear()
        gc.collect()
        start = time.perf_counter()
        window = toklo_l.show()
        shown = time.perf_counter()
        settle(app)
        done = time.perf_counter()
        if window.tool_table.rowCount() != SHOWN_RECORDS:
            raise SystemExit("show() built %d rows" % window.tool_table.rowCount())
        window.close()  # the artist closes it; the next show() retires it
        del window
        call.a.append(shown - start)
        idle.a.append(done - start)
        seconds = decode()
        call.b.append(seconds)
        idle.b.append(seconds)
        floor.b.append(seconds)
        floor.a.append(qt_floor(app, rows_data))
    print_rows("show(): %d catalogue rows (%d records in the answer), warm preview cache; baseline: "
               "QPixmap(file) of the same %d cached PNGs (%s, %.0f KB), QPixmapCache cleared before each side"
               % (rows, GENERATED_TOOLS, len(files), size_text, total / 1024.0),
               [call, idle, floor], "show()", "decode")
    print("%-46s %5.2f / %-5.2f   (show() call / the rows alone, min / median)" % (
        "show() call against the rows alone", min(call.a) / min(floor.a),
        statistics.median(call.a) / statistics.median(floor.a)))


def floor_rows(toklo_l, files):
    """(picture file, name, bullet points) of the shown rows, as the catalogue answer holds them."""
    by_name = {}
    for record in toklo_l.get_tools_data():
        by_name.setdefault(toklo_l.extract_tool_data(record, "tool_name"),
                           toklo_l.extract_tool_data(record, "tool_bulletpoints"))
    names = [os.path.basename(f)[:-len("_preview.png")] for f in files]
    return [(f, n, by_name[n]) for f, n in zip(files, names)]


def qt_floor(app, rows):
    """Seconds for Qt alone to build and show the catalogue rows that show() must build, in their
    order, on one thread, with the least work known: each name cell laid out once, when shown, at
    the size the table gives it (as show() does it)."""
    from PySide2 import QtGui, QtWidgets
    import toklo.helper
    QtGui.QPixmapCache.clear()
    gc.collect()
    start = time.perf_counter()
    window = QtWidgets.QWidget()
    table = QtWidgets.QTableWidget()
    table.setColumnCount(2)
    table.setRowCount(len(rows))
    cells = []
    for row, (path, name, bullets) in enumerate(rows):
        picture = QtWidgets.QLabel()
        picture.setFixedSize(266, 150)
        picture.setPixmap(QtGui.QPixmap(path))
        label = QtWidgets.QLabel("<font color=#2e88a6><b>%s</b></font>" % name)
        text = QtWidgets.QTextEdit()
        text.setReadOnly(True)
        text.setText(bullets)
        cell = QtWidgets.QWidget()
        box = QtWidgets.QVBoxLayout()
        box.addWidget(label)
        box.addWidget(text)
        cell.setLayout(box)
        box.setEnabled(False)
        cell.resize(340 - 1, 151 - 1)  # its item's size less the grid line, as the table places it
        cells.append(cell)
        table.setCellWidget(row, 0, picture)
        table.setCellWidget(row, 1, cell)
        table.setRowHeight(row, 151)
    table.setColumnWidth(0, 266)
    table.setColumnWidth(1, 340)
    for cell in cells:
        cell.layout().setEnabled(True)
    layout = QtWidgets.QVBoxLayout()
    layout.addWidget(table)
    window.setLayout(layout)
    window.setFixedSize(1400, 860)
    toklo.helper.set_style_sheet(window)
    window.show()
    seconds = time.perf_counter() - start
    window.close()
    window.deleteLater()
    del cells, table, window
    settle(app)
    return seconds


# ---- search and scroll -------------------------------------------------------------------------

def shown_contents(env, toklo_l):
    """Names, bullet points and picture bytes (from the warm preview cache) of the 300 rows of the
    empty search, in the catalogue's order."""
    import toklo.helper
    cache_dir = toklo.helper.get_cache_dir()
    bullets = {}
    for record in toklo_l.get_tools_data():
        bullets.setdefault(toklo_l.extract_tool_data(record, "tool_name"),
                           toklo_l.extract_tool_data(record, "tool_bulletpoints"))
    pictures = []
    for name in env.shown_tools:
        with open(os.path.join(cache_dir, name + "_preview.png"), "rb") as picture:
            pictures.append(picture.read())
    return list(env.shown_tools), [bullets[n] for n in env.shown_tools], pictures


def floor_window(table):
    """A window of the main window's size holding a QTableWidget shaped like the catalogue table
    `table` (its size, two columns, headers hidden), under the product's style sheet, shown; the
    window and the table."""
    from PySide2 import QtWidgets
    import toklo.helper
    window = QtWidgets.QWidget()
    floor = QtWidgets.QTableWidget()
    floor.setColumnCount(2)
    floor.verticalHeader().setVisible(False)
    floor.horizontalHeader().setVisible(False)
    floor.setHorizontalScrollMode(QtWidgets.QAbstractItemView.ScrollPerPixel)
    floor.setFixedSize(table.size())
    layout = QtWidgets.QVBoxLayout(window)
    layout.addWidget(floor)
    window.setFixedSize(1400, 860)
    toklo.helper.set_style_sheet(window)
    window.show()
    return window, floor


def open_catalogue(env, toklo_l, cache):
    """The main window with the preview cache on or off, showing the 300 rows of the empty search."""
    import toklo.helper
    toklo.helper.update_settings("cache", "True" if cache else "False")
    window = toklo_l.show()
    settle(env.app)
    if window.tool_table.rowCount() != SHOWN_RECORDS:
        raise SystemExit("the catalogue shows %d rows, not %d" % (window.tool_table.rowCount(), SHOWN_RECORDS))
    return window


def check_rows(toklo_l, table, key, count):
    """The table shows `count` rows, each a preview and a name cell of a tool whose name holds `key`."""
    if table.rowCount() != count:
        raise SystemExit("the key %r left %d rows, not %d" % (key, table.rowCount(), count))
    for row in range(count):
        picture, cell = table.cellWidget(row, 0), table.cellWidget(row, 1)
        if not isinstance(picture, toklo_l.PreviewImage) or not isinstance(cell, toklo_l.ToolInfoShort) \
                or key not in cell.get_name().lower() or picture.pixmap().isNull():
            raise SystemExit("row %d after the key %r is not a whole row of a matching tool" % (row, key))


def bench_search(env, rounds):
    from PySide2 import QtTest
    import shiboken2
    import toklo.helper
    import toklo_l
    import toklo_qt_floor
    app = env.app
    names, bullets, pictures = shown_contents(env, toklo_l)
    floor_rows = toklo_qt_floor.Rows(pictures, names, bullets)
    every_row = list(range(len(names)))
    left = {key: [i for i, name in enumerate(names) if key in name.lower()] for key, _ in SEARCH_KEYS}
    for key, count in SEARCH_KEYS:
        if len(left[key]) != count:
            raise SystemExit("the catalogue has %d rows with %r, not %d" % (len(left[key]), key, count))

    rows, growth = [], []
    for cache in (True, False):
        window = open_catalogue(env, toklo_l, cache)
        table, field = window.tool_table, window.input_tool_search
        shown, floor = floor_window(table)
        address = shiboken2.getCppPointer(floor)[0]
        mode = "on (warm)" if cache else "off (memory)"
        keyed = [(key, count, Row("%r leaves %d rows, cache %s" % (key, count, "on" if cache else "off"),
                                  goal=1.3 if count == SEARCH_GOAL_ROWS else None))
                 for key, count in SEARCH_KEYS]
        for _ in range(rounds):
            for key, count, row in keyed:
                field.setText("")
                settle(app)
                gc.collect()
                start = time.perf_counter()
                QtTest.QTest.keyClick(field, key)
                settle(app)
                row.a.append(time.perf_counter() - start)
                check_rows(toklo_l, table, key, count)
                floor_rows.fill(address, every_row)
                settle(app)
                gc.collect()
                start = time.perf_counter()
                floor_rows.fill(address, left[key])
                settle(app)
                row.b.append(time.perf_counter() - start)
        rows += [row for _, _, row in keyed]
        growth.append((mode, keystroke_memory(app, field)))
        window.close()
        shown.close()
        shown.deleteLater()
        del window, table, field, floor, shown
        settle(app)
    toklo.helper.update_settings("cache", "True")
    print_rows("search: one key typed into the empty search field (300 rows), until painted and the old rows "
               "deleted, preview cache on (warm) and off (pictures in memory); floor: Qt alone in C++ replacing the "
               "300 rows of a table of the same size under the same style sheet by the same rows (same widget types "
               "and texts, pictures decoded beforehand, each row sized and each cell placed before it is set), until "
               "painted and the old rows deleted; the goal holds for %d rows left" % SEARCH_GOAL_ROWS,
               rows, "key", "floor")
    for mode, (start, half, end) in growth:
        print("%-46s %9.1f MB  (%+.1f MB over %d keystrokes, %+.1f MB over their second half)"
              % ("resident size, cache %s" % mode, end / 1024.0, (end - start) / 1024.0, KEYSTROKES,
                 (end - half) / 1024.0))


def keystroke_memory(app, field):
    """Resident size (KB) after some keystrokes, then half way through and after KEYSTROKES more:
    each key of SEARCH_KEYS typed into the emptied field, in turn."""
    from PySide2 import QtTest
    keys = [key for key, _ in SEARCH_KEYS]

    def strokes(count):
        for stroke in range(count):
            if stroke % 2:
                field.setText("")
            else:
                QtTest.QTest.keyClick(field, keys[(stroke // 2) % len(keys)])
            settle(app)

    strokes(2 * len(keys))
    gc.collect()
    start = rss_kb()
    strokes(KEYSTROKES // 2)
    gc.collect()
    half = rss_kb()
    strokes(KEYSTROKES - KEYSTROKES // 2)
    gc.collect()
    return start, half, rss_kb()


def bench_scroll(env, rounds):
    from PySide2 import QtWidgets
    import shiboken2
    import toklo_l
    import toklo_qt_floor
    app = env.app
    names, bullets, pictures = shown_contents(env, toklo_l)
    window = open_catalogue(env, toklo_l, True)
    table = window.tool_table
    shown, plain = floor_window(table)
    toklo_qt_floor.Rows(pictures, names, bullets).fill_plain(shiboken2.getCppPointer(plain)[0], list(range(len(names))))
    settle(app)

    def wheel(view):
        viewport = view.viewport()
        toklo_qt_floor.wheel(shiboken2.getCppPointer(viewport)[0], viewport.width() // 2, viewport.height() // 2, -120)

    def page(view):
        view.verticalScrollBar().triggerAction(QtWidgets.QAbstractSlider.SliderPageStepAdd)

    def step(view, move):
        """Seconds of one step down (from the top again once at the end), until painted."""
        bar = view.verticalScrollBar()
        if bar.value() >= bar.maximum():
            bar.setValue(0)
            settle(app)
        before = bar.value()
        gc.collect()
        start = time.perf_counter()
        move(view)
        settle(app)
        seconds = time.perf_counter() - start
        if bar.value() <= before:
            raise SystemExit("a scroll step did not move the view")
        return seconds

    steps = [(wheel, Row("wheel notch over the rows", goal=1.5)), (page, Row("page step of the scroll bar", goal=1.5))]
    for _ in range(rounds):
        for move, row in steps:
            module = baseline = 0.0
            for _ in range(SCROLL_STEPS):
                module += step(table, move)
                baseline += step(plain, move)
            row.a.append(module / SCROLL_STEPS)
            row.b.append(baseline / SCROLL_STEPS)
    window.close()
    shown.close()
    shown.deleteLater()
    del window, table, plain, shown
    settle(app)
    print_rows("scroll: one step down over the %d catalogue rows (mean of %d per round), until painted; baseline: "
               "the same step over a plain QTableWidget of the same size with two QLabel cells per row (the "
               "picture; the name and bullet points) under the same style sheet" % (SHOWN_RECORDS, SCROLL_STEPS),
               [row for _, row in steps], "catalogue", "plain")


# ---- request_to_db -----------------------------------------------------------------------------

class Baseline:
    """libcurl alone (build/bench/toklo_curl_baseline), one long-lived process."""

    def __init__(self, build):
        self.child = subprocess.Popen([os.path.join(build, "bench", "toklo_curl_baseline")], stdin=subprocess.PIPE,
                                      stdout=subprocess.PIPE, text=True)

    def run(self, url, body, ca_file):
        """libcurl's own seconds for one request, and the size of the answer."""
        self.child.stdin.write("%s\t%s\t%s\n" % (url, ca_file or "-", body))
        self.child.stdin.flush()
        answer = self.child.stdout.readline().split(None, 2)
        if not answer or answer[0] != "ok":
            raise SystemExit("baseline request to %s failed: %s" % (url, " ".join(answer[1:]) or "no answer"))
        return float(answer[1]), int(answer[2])

    def close(self):
        self.child.stdin.close()
        self.child.wait(10)


def bench_requests(env, rounds):
    import toklo.helper
    import toklo_l
    baseline = Baseline(env.build)
    tiny = [("a", "send_statistics"), ("macid", "02005e100001"), ("tool", "toklo"), ("os", "Linux"),
            ("version_nuke", "15.1v3")]
    catalogue = [("a", "load_tools_data")]
    # (title, path, pairs, keywords_, requests per round and side)
    cases = [("tiny", "/action.php", tiny, True, 20)]
    cases += [(label, catalogue_path(label), catalogue, False, 8 if tools < 1000 else 2)
              for label, tools in CATALOGUES.items()]
    rows = []
    for scheme in ("http", "https"):
        for title, path, pairs, keywords, count in cases:
            url = "%s://%s%s" % (scheme, env.web_host, path)
            body = urllib.parse.urlencode(pairs)
            os.environ["MORVEK_ROUTE"] = url
            answer = toklo_l.request_to_db(pairs, keywords_=keywords)
            expected = len(answer.encode("utf-8")) if not keywords else baseline.run(url, body, env.ca_file)[1]
            row = Row("%s %s (%d B answer)" % (scheme, title, expected), goal=1.2)
            row.proxy = []
            row.text = []
            # The answer's bytes, which request_to_db must hand back as a str (decoded strictly).
            raw = toklo_l.request_to_db(pairs, keywords_=False).encode("utf-8")
            # Within a round the two sides take turns request by request; a round gives each side's
            # mean over its `count` requests. After each libcurl turn the support module's
            # use_proxy(), which the module must ask at every request, is timed alone, where the
            # module would ask it, and so is Python's strict decoding of the answer's bytes into the
            # str that the module must return (libcurl's side ends with bytes); another libcurl
            # request (not timed) then comes before the module's next turn, so that the module
            # never finds it warmed up.
            for _ in range(rounds):
                gc.collect()
                module = libcurl = proxy = text = 0.0
                for _ in range(count):
                    start = time.perf_counter()
                    toklo_l.request_to_db(pairs, keywords_=keywords)
                    module += time.perf_counter() - start
                    seconds, size = baseline.run(url, body, env.ca_file)
                    if size != expected:
                        raise SystemExit("the baseline got %d bytes from %s, not %d" % (size, url, expected))
                    libcurl += seconds
                    start = time.perf_counter()
                    toklo.helper.use_proxy()
                    proxy += time.perf_counter() - start
                    start = time.perf_counter()
                    raw.decode("utf-8")
                    text += time.perf_counter() - start
                    baseline.run(url, body, env.ca_file)
                row.a.append(module / count)
                row.b.append(libcurl / count)
                row.proxy.append(proxy / count)
                row.text.append(text / count)
            if not keywords and len(toklo_l.request_to_db(pairs, keywords_=False).encode("utf-8")) != expected:
                raise SystemExit("the module's answer from %s changed size" % url)
            rows.append(row)
    baseline.close()
    os.environ["MORVEK_ROUTE"] = "https://%s/action.php" % env.web_host
    print_rows("one request_to_db (tiny: send_statistics, 5 pairs, answer map; catalogues: load_tools_data as text); "
               "baseline: libcurl alone in a long-lived process of its own, same POST and options, its own time; "
               "both sides a new handle and connection per request (the service closes every connection); the "
               "sides take turns request by request", rows, "module", "libcurl")
    print("%-46s %20s %20s %13s" % ("what every request must do beyond libcurl", "use_proxy()", "str of the answer",
                                      "module - both"))
    for row in rows:
        print("%-46s %s %s %5.2f / %-5.2f" % (row.title, pair(row.proxy), pair(row.text),
                                              (min(row.a) - min(row.proxy) - min(row.text)) / min(row.b),
                                              (statistics.median(row.a) - statistics.median(row.proxy)
                                               - statistics.median(row.text)) / statistics.median(row.b)))


# ---- init() ------------------------------------------------------------------------------------

def bench_init(env, rounds):
    from standin import product
    tools = ["Tool{:04d}_v1.{}".format(i, i % 7) for i in range(INIT_FOLDERS)]
    tree = product.make_product(os.path.join(env.tmp, "init-product"), tools=tools)
    product.use_product(tree)
    import nuke
    import toklo
    import toklo.helper
    import toklo_l
    tools_dir = tree.tools_dir
    if len(os.listdir(tools_dir)) != INIT_FOLDERS:
        raise SystemExit("init(): the product tree has %d tool folders" % len(os.listdir(tools_dir)))

    def bare():
        for name in os.listdir(tools_dir):
            nuke.pluginAddPath(os.path.join(tools_dir, name))

    def outside():
        # What start-up asks of the product package, the support module, the MAC-address package
        # and the host, in its order, with the least glue.
        os.path.isfile(os.path.join(toklo.root(), ".dev"))
        toklo.helper.load_settings()
        names = toklo.helper.get_tools_to_load()
        folder = toklo.helper.get_tools_dir()
        for name in names:
            nuke.pluginAddPath(os.path.normpath(os.path.join(folder, name)))
        toklo.helper.get_tools_to_load()
        toklo.root()
        import getmac  # on the path once init() has looked up the MAC address
        mac = getmac.get_mac_address()
        toklo.helper.get_log_file(macid=mac)
        toklo.helper.proxy_set_environment_variables()

    def reset():
        del nuke.PLUGIN_PATHS[:]

    for run in (toklo_l.init, outside, bare):
        run()
        if len(nuke.PLUGIN_PATHS) != INIT_FOLDERS:
            raise SystemExit("init(): %d folders added, not %d" % (len(nuke.PLUGIN_PATHS), INIT_FOLDERS))
        reset()

    against_outside = Row("init() vs the outside calls it must make")
    against_bare = Row("init() vs a bare loop over the folders")
    for _ in range(rounds):
        reset()
        seconds = timed(toklo_l.init)
        against_outside.a.append(seconds)
        against_bare.a.append(seconds)
        reset()
        against_outside.b.append(timed(outside))
        reset()
        against_bare.b.append(timed(bare))
    reset()
    print_rows("init() with %d tool folders; baselines: the outside calls start-up requires (settings, tool list "
               "twice, tools folder, pluginAddPath per folder, MAC address, log, proxy variables) made from Python; "
               "a bare os.listdir + pluginAddPath loop" % INIT_FOLDERS, [against_outside, against_bare], "init()",
               "baseline")
    print("%-44s %9.3f / %.3f ms (min - min / median - median)" % (
        "init()'s own work: init() - outside calls", (min(against_outside.a) - min(against_outside.b)) * 1e3,
        (statistics.median(against_outside.a) - statistics.median(against_outside.b)) * 1e3))


# ---- memory (child process) --------------------------------------------------------------------

def rss_kb():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def memory_child(cycles):
    """Child: resident sizes around show() in a fresh process, printed as "name value" lines."""
    import toklo_l
    from PySide2 import QtWidgets
    app = QtWidgets.QApplication.instance() or QtWidgets.QApplication([sys.argv[0]])

    def cycle():
        window = toklo_l.show()
        settle(app)
        window.close()
        del window
        settle(app)

    settle(app)
    print("start", rss_kb())
    window = toklo_l.show()
    rows = window.tool_table.rowCount()
    settle(app)
    print("shown", rss_kb())
    print("rows", rows)
    window.close()
    del window
    settle(app)
    print("closed", rss_kb())
    for _ in range(WARM_CYCLES):
        cycle()
    gc.collect()
    print("warm", rss_kb())
    for done in range(cycles):
        cycle()
        if done + 1 == cycles // 2:
            gc.collect()
            print("half", rss_kb())
    gc.collect()
    print("cycled", rss_kb())
    print("windows", len(app.topLevelWidgets()))
    ctypes.CDLL("libc.so.6").malloc_trim(0)
    print("trimmed", rss_kb())
    sys.stdout.flush()


def bench_memory(env, cycles):
    command = [PYTHON, os.path.abspath(__file__), "--memory-child", str(cycles), "--build-dir", env.build,
               "--product", env.product_base]
    out = subprocess.run(command, check=True, stdout=subprocess.PIPE, text=True).stdout
    values = dict(line.split() for line in out.splitlines() if line.strip())
    mb = {k: int(v) / 1024.0 for k, v in values.items() if k not in ("rows", "windows")}
    pictures = SHOWN_RECORDS * 266 * 150 * 4 / 1024.0 / 1024.0
    print()
    print("== memory: resident size (VmRSS) of a fresh process; baseline: its size with the module imported and the "
          "Qt application made; %s rows shown, warm cache (the 300 decoded pictures alone hold %.1f MB)"
          % (values["rows"], pictures))
    print("%-44s %9.1f MB" % ("start", mb["start"]))
    print("%-44s %9.1f MB  (+%.1f MB)" % ("after one show()", mb["shown"], mb["shown"] - mb["start"]))
    print("%-44s %9.1f MB  (+%.1f MB; the window stays held until the next show())"
          % ("after closing it", mb["closed"], mb["closed"] - mb["start"]))
    print("%-44s %9.1f MB  (+%.1f MB; the old window lives while the new one is built)"
          % ("after %d open/close cycles" % WARM_CYCLES, mb["warm"], mb["warm"] - mb["start"]))
    print("%-44s %9.1f MB  (%+.1f MB over %d cycles, %+.1f MB over their second half; %s top-level window left)"
          % ("after %d more cycles" % cycles, mb["cycled"], mb["cycled"] - mb["warm"], cycles,
             mb["cycled"] - mb["half"], values["windows"]))
    print("%-44s %9.1f MB  (+%.1f MB)" % ("then, free heap returned (malloc_trim)", mb["trimmed"],
                                          mb["trimmed"] - mb["start"]))


# ---- set-up ------------------------------------------------------------------------------------

class Env:
    pass


def web_host_of(build):
    with open(os.path.join(build, "CMakeCache.txt")) as cache:
        for line in cache:
            if line.startswith("TOKLO_WEB_HOST:"):
                return line.split("=", 1)[1].strip()
    raise SystemExit("no TOKLO_WEB_HOST in %s/CMakeCache.txt: build with scripts/setup.sh" % build)


def prepare_process(build, product_base=None):
    for name in PROXY_VARIABLES + ("MORVEK_NO_WEB", "MORVEK_USE_LEGACY_API"):
        os.environ.pop(name, None)
    os.environ["QT_QPA_PLATFORM"] = "offscreen"
    sys.path[:0] = [os.path.join(build, "module"), os.path.join(build, "bench"), os.path.join(REPO, "standin", "host"),
                    REPO]
    from PySide2 import QtCore
    QtCore.qInstallMessageHandler(lambda kind, context, text: None)  # the offscreen platform's notes
    if product_base:
        from standin import product
        product.use_product(product.open_product(product_base))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-dir", default=os.path.join(REPO, "build"))
    parser.add_argument("--rounds", type=int, default=25, help="rounds per row (default 25, at least 21)")
    parser.add_argument("--quick", action="store_true", help="5 rounds and 20 memory cycles")
    parser.add_argument("--only", nargs="+", choices=SECTIONS, default=list(SECTIONS))
    parser.add_argument("--wait", type=float, default=300, help="seconds to wait for the web port")
    parser.add_argument("--serve", nargs=3, metavar=("HOST", "PORT", "CA"), help=argparse.SUPPRESS)
    parser.add_argument("--memory-child", type=int, metavar="CYCLES", help=argparse.SUPPRESS)
    parser.add_argument("--product", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.serve:
        serve(args.serve[0], int(args.serve[1]), args.serve[2])
        return
    build = os.path.abspath(args.build_dir)
    if args.memory_child is not None:
        prepare_process(build, args.product)
        memory_child(args.memory_child)
        return

    rounds = 5 if args.quick else args.rounds
    cycles = 20 if args.quick else MEMORY_CYCLES
    prepare_process(build)
    web_host = web_host_of(build)
    host, port = web_host.rsplit(":", 1)

    env = Env()
    env.build, env.web_host = build, web_host
    env.tmp = tempfile.mkdtemp(prefix="toklo-bench-")
    env.ca_file = os.path.join(env.tmp, "ca.pem")
    service = start_service(host, int(port), env.ca_file, args.wait)
    try:
        os.environ["SSL_CERT_FILE"] = env.ca_file
        os.environ["MORVEK_ROUTE"] = "https://%s/action.php" % web_host
        from PySide2 import QtWidgets
        env.app = QtWidgets.QApplication.instance() or QtWidgets.QApplication([sys.argv[0]])
        from standin import product
        env.product_base = os.path.join(env.tmp, "product")
        product.use_product(product.make_product(env.product_base, web_host=web_host,
                                                 settings={"cache": "True", "online": "True"}))
        env.shown_tools = [t.name for t in bench_catalogue().tools if t.public]

        print("== toklo benchmarks: %s, %d rounds per row%s, the module's side and its baseline in turn in each round"
              % (build, rounds, " (fewer than 21: indicative only)" if rounds < 21 else ""))
        print("   stand-in web service on %s in a child process; times per call; ratio = module / baseline of "
              "the minima and of the medians" % web_host)
        if set(args.only) & {"show", "search", "scroll", "memory"}:
            # The first opening fills the preview cache from the service (and sends the statistics).
            import toklo_l
            window = toklo_l.show()
            env.first_rows = window.tool_table.rowCount()
            window.close()
            del window
            settle(env.app)
        if "show" in args.only:
            bench_show(env, rounds)
        if "search" in args.only:
            bench_search(env, rounds)
        if "scroll" in args.only:
            bench_scroll(env, rounds)
        if "requests" in args.only:
            bench_requests(env, rounds)
        if "memory" in args.only:
            bench_memory(env, cycles)
        if "init" in args.only:
            bench_init(env, rounds)  # last: it arms the update check's timer
    finally:
        service.stdin.close()
        try:
            service.wait(10)
        except subprocess.TimeoutExpired:
            service.send_signal(signal.SIGTERM)
            service.wait(10)
        shutil.rmtree(env.tmp, ignore_errors=True)
    if "install" in args.only:
        bench_install(build, rounds, args.quick)


def bench_install(build, rounds, quick):
    """The install benchmark (bench/install_bench.py), once this run's web service has let go of the
    build's web port, which it serves its archives on."""
    print("\n== install from the detail page; baseline: curl -o of the same archive, then unzip -q of it",
          flush=True)
    command = [PYTHON, os.path.join(REPO, "bench", "install_bench.py"), "--build-dir", build,
               "--rounds", str(rounds)] + (["--sizes", "1,10"] if quick else [])
    out = subprocess.run(command, check=True, stdout=subprocess.PIPE, text=True).stdout
    print("\n".join(line for line in out.splitlines() if not line.startswith(("round ", "making archives"))).strip())


if __name__ == "__main__":
    main()
