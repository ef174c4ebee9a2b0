"""The module's objects as PySide2 objects: one wrapper per object, of its own class, whatever
route Python takes; valid while the object lives and raising once it is gone; Python subclasses
whose overrides run; values that cannot dangle; and clean exits with work still running."""
import functools
import gc
import json
import time

import pytest
from PySide2 import QtCore, QtGui, QtTest, QtWidgets


def offline_window(toklo_l, make_tree):
    make_tree(settings={"online": "False"})
    return toklo_l.show()


class Start:
    """What the routes start from: the module (m), its main window and a tool chooser, each built
    when a route first asks for it."""

    def __init__(self, toklo_l):
        self.m = toklo_l

    @functools.cached_property
    def window(self):
        return self.m.show()

    @functools.cached_property
    def chooser(self):
        return self.m.DownloadToolChooser()


def items(layout):
    return [layout.itemAt(index) for index in range(layout.count())]


# Each route reaches an object of the window or of the chooser: the module's own, or a plain Qt
# object that the module hands out as a member (or one held by such a member).
ROUTES = [
    ("member", lambda o: o.window.tool_information, "ToolInformationDetail"),
    ("layout item", lambda o: o.window.layout_alltools_main.itemAt(1).widget(), "ToolInformationDetail"),
    ("layout item of another tab", lambda o: o.window.layout_installedtools.itemAt(2).widget(), "ToolDownloadStatus"),
    ("findChild with a module class", lambda o: o.window.findChild(o.m.ToolInformationDetail), "ToolInformationDetail"),
    ("findChildren with a module class", lambda o: o.window.findChildren(o.m.ToolTable)[0], "ToolTable"),
    ("cell widget", lambda o: o.window.tool_table.cellWidget(0, 1), "ToolInfoShort"),
    ("preview cell", lambda o: o.window.tool_table.cellWidget(0, 0), "PreviewImage"),
    ("window()", lambda o: o.window.tool_table.window(), "Toklor"),
    ("parent()", lambda o: o.window.file_update_loader.parent(), "Toklor"),
    ("worker", lambda o: o.window.file_update_loader, "FileLoader"),
    ("worker's owner", lambda o: o.window.file_update_loader.tid, "Toklor"),
    ("detail page's owner", lambda o: o.window.tool_information.toklo_panel, "Toklor"),
    ("plain member", lambda o: o.window.textarea_log, "QTextEdit"),
    ("plain member read, then its layout item", lambda o: o.window.textarea_log and next(
        item.widget() for item in items(o.window.layout_settings) if isinstance(item.widget(), QtWidgets.QTextEdit)),
     "QTextEdit"),
    ("member layout", lambda o: o.window.layout_settings, "QVBoxLayout"),
    ("member layout through its widget", lambda o: o.window.group_settings.layout(), "QVBoxLayout"),
    ("plain member's parentWidget()", lambda o: o.window.textarea_log.parentWidget(), "QGroupBox"),
    ("children() of the window", lambda o: next(
        c for c in o.window.children() if isinstance(c, QtWidgets.QPushButton)), "QPushButton"),
    ("findChildren with a Qt class", lambda o: o.window.findChildren(QtWidgets.QTabWidget)[0], "QTabWidget"),
    ("install cell", lambda o: o.chooser.table.cellWidget(0, 0), "InstallCell"),
    ("install cell through findChildren", lambda o: o.chooser.findChildren(o.m.InstallCell)[0], "InstallCell"),
    ("install cell's check box", lambda o: o.chooser.table.cellWidget(0, 0).check, "QCheckBox"),
    ("check box through the cell's layout", lambda o: next(
        item.widget() for item in items(o.chooser.table.cellWidget(0, 0).layout()) if item.widget()), "QCheckBox"),
]


@pytest.mark.parametrize("route,cls", [r[1:] for r in ROUTES], ids=[r[0] for r in ROUTES])
def test_every_route_gives_the_one_wrapper_of_the_objects_own_class(toklo_l, web, route, cls):
    start = Start(toklo_l)
    first = route(start)
    gc.collect()
    assert route(start) is first
    assert type(first) is (getattr(toklo_l, cls, None) or getattr(QtWidgets, cls))


def test_wrappers_outlive_the_temporary_wrappers_of_their_parents(toklo_l, web):
    window = toklo_l.show()
    page = window.tool_information
    cell = window.tool_table.cellWidget(0, 1)
    for reach in (lambda: page.parentWidget(), lambda: page.parent(), lambda: cell.parentWidget().parentWidget(),
                  lambda: window.layout_alltools_main.itemAt(0), lambda: window.alltools_layout_main.itemAt(0)):
        reach()
        gc.collect()
    assert page.get_tool_name() is not None and cell.get_name()
    # Plain Qt objects that the module hands out as members stay valid alike, and stay themselves.
    log, layout, close = window.textarea_log, window.layout_settings, window.push_close
    for reach in (lambda: layout.itemAt(4), lambda: [item.widget() for item in items(layout)],
                  lambda: log.parentWidget(), lambda: window.children(),
                  lambda: window.findChildren(QtWidgets.QPushButton), lambda: close.parent()):
        reach()
        gc.collect()
    assert log.toPlainText() is not None and layout.count() and close.text()
    assert (window.textarea_log, window.layout_settings, window.push_close) == (log, layout, close)
    assert window.textarea_log is log and window.layout_settings is layout and window.push_close is close
    # An object built in Python and placed in a layout stays valid while it is on screen.
    extra = toklo_l.ToolInfoShort("Extra", "<ul><li>one</li></ul>")
    window.layout_installedtools.addWidget(extra)
    del extra
    gc.collect()
    found = window.findChildren(toklo_l.ToolInfoShort)
    assert "Extra" in [c.get_name() for c in found]
    assert set(found) >= {window.tool_table.cellWidget(row, 1) for row in range(window.tool_table.rowCount())}


def test_a_dead_objects_wrapper_raises_whatever_python_did_to_its_signals(toklo_l, make_tree):
    window = offline_window(toklo_l, make_tree)
    page, loader = window.tool_information, window.file_update_loader
    page.destroyed.connect(lambda: None)
    page.destroyed.disconnect()
    window.destroyed.connect(lambda: None)
    window.destroyed.disconnect()
    window.deleteLater()
    QtCore.QCoreApplication.sendPostedEvents(None, QtCore.QEvent.DeferredDelete)
    for dead in (window, page, loader):
        with pytest.raises(RuntimeError, match="already deleted"):
            dead.objectName()
    with pytest.raises(RuntimeError, match="already deleted"):
        page.get_tool_name()


# Members whose objects Python can delete, on the window (w) and on an install cell (c).
MEMBERS = [("w", name) for name in ("file_update_loader", "tool_information", "tool_table", "push_close",
                                    "textarea_log", "layout_settings", "label_logo", "master_table")] + [("c", "check")]


def test_a_member_whose_object_was_deleted_reads_as_none(web, run_child):
    result = run_child("""
        import json
        import shiboken2
        from PySide2 import QtCore, QtWidgets
        app = QtWidgets.QApplication([])
        import toklo_l

        chooser = toklo_l.DownloadToolChooser()
        owners = {{"w": toklo_l.Toklor(), "c": chooser.table.cellWidget(0, 0)}}
        read = []
        for owner, name in {members!r}:
            member = getattr(owners[owner], name)
            member.deleteLater()
            QtCore.QCoreApplication.sendPostedEvents(None, QtCore.QEvent.DeferredDelete)
            read.append([name, shiboken2.isValid(member), getattr(owners[owner], name) is None])
        print(json.dumps(read))
    """.format(members=MEMBERS), timeout=60)
    assert result.returncode == 0, result.stderr[-3000:]
    assert json.loads(result.stdout.strip().splitlines()[-1]) == [[name, False, True] for _, name in MEMBERS]


def test_objects_built_in_python_are_handed_back_as_themselves(toklo_l, make_tree):
    make_tree(settings={"online": "False"})
    closed, keys = [], []

    class MyToklor(toklo_l.Toklor):
        def closeEvent(self, event):
            closed.append(type(self).__name__)
            super().closeEvent(event)

        def keyPressEvent(self, event):
            keys.append(event.key())
            super().keyPressEvent(event)

    plain, mine = toklo_l.Toklor(), MyToklor(show_tab="settings")
    for window in (plain, mine):
        assert window.tool_information.toklo_panel is window
        assert window.file_update_loader.tid is window
        assert window.tool_table.window() is window
    assert type(mine.tool_information.toklo_panel) is MyToklor
    mine.show()
    QtTest.QTest.keyClick(mine, QtCore.Qt.Key_A)
    QtTest.QTest.keyClick(mine, QtCore.Qt.Key_Escape)  # the window's own handler closes it
    assert keys == [QtCore.Qt.Key_A, QtCore.Qt.Key_Escape]
    assert closed == ["MyToklor"] and not mine.isVisible()
    plain.show()
    plain.close()  # no override: nothing recorded
    assert closed == ["MyToklor"]


def test_signals_reach_python_with_the_sender_as_itself(toklo_l, make_tree):
    window = offline_window(toklo_l, make_tree)

    class Receiver(QtCore.QObject):
        def __init__(self):
            super().__init__()
            self.got = []

        @QtCore.Slot(list)
        def take(self, message):
            self.got.append((self.sender(), message))

    receiver = Receiver()
    window.tool_information.sig_action_listener.connect(receiver.take)
    window.tool_information.sig_action_listener.emit(["toggle_download_info", "show_title"])
    assert receiver.got == [(window.tool_information, ["toggle_download_info", "show_title"])]
    assert isinstance(toklo_l.Toklor.sig_action_listener, QtCore.Signal)


@pytest.mark.parametrize("give", [
    lambda w, label: setattr(w, "blog_entries", [{"w": label}]),
    lambda w, label: w.file_update_loader.set_download_data(mode="update", additional_data=[label]),
], ids=["blog entries", "update data"])
def test_a_qt_object_inside_a_value_is_refused(toklo_l, make_tree, give):
    window = offline_window(toklo_l, make_tree)
    label = QtWidgets.QLabel("kept?")
    with pytest.raises(TypeError, match="QLabel"):
        give(window, label)


def test_a_window_deleted_while_its_worker_runs_stops_it_first(run_child, tmp_path):
    # Workers started with start(), and one whose run() a Python thread calls.
    result = run_child("""
        import threading, time
        from PySide2 import QtCore, QtWidgets
        app = QtWidgets.QApplication([])
        import toklo.helper, toklo_l

        class Slow:
            def getheaders(self):
                return [("Content-Length", str(10 ** 6))]
            def read(self, n):
                time.sleep(0.01)
                return b"x" * n
        toklo.helper.urlopen = lambda url, return_content=True: Slow()
        stored = toklo.helper.load_settings
        toklo.helper.load_settings = lambda: dict(stored(), online="False")

        window = toklo_l.Toklor()
        extra, called = toklo_l.FileLoader(window), toklo_l.FileLoader(window)
        for loader in (window.file_update_loader, extra, called):
            loader.set_download_data(mode="update", url="https://h/t.zip", file_tmp={zip!r} + str(id(loader)),
                                     tool_name="t")
        window.file_update_loader.start()
        extra.start()
        caller = threading.Thread(target=called.run)
        caller.start()
        time.sleep(0.2)
        window.deleteLater()
        QtCore.QCoreApplication.sendPostedEvents(None, QtCore.QEvent.DeferredDelete)
        print("deleted", extra.isFinished(), not caller.is_alive())
        caller.join()
    """.format(zip=str(tmp_path / "t.zip")), timeout=30)
    assert result.returncode == 0, result.stderr
    assert "deleted True True" in result.stdout
    assert "No such method" not in result.stderr


# --- exits with work still running -----------------------------------------------------------------

SLOW_ARCHIVE = """
import threading, time
from PySide2 import QtCore, QtWidgets
app = QtWidgets.QApplication([])
import toklo.helper, toklo_l

class Slow:
    def getheaders(self):
        return [("Content-Length", str(10 ** 8))]
    def read(self, n):
        time.sleep(0.005)
        return b"x" * n
real_urlopen = toklo.helper.urlopen
toklo.helper.urlopen = lambda url, return_content=True: Slow()
stored = toklo.helper.load_settings
toklo.helper.load_settings = lambda: dict(stored(), online="False")
"""

STALLED_SERVER = """
import socket, time
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(4)
print(server.getsockname()[1], flush=True)
connection, _ = server.accept()
connection.recv(65536)
connection.sendall(b"HTTP/1.1 200 OK\\r\\nContent-Length: 100000000\\r\\n\\r\\n" + b"x" * 5000)
time.sleep(60)
"""


def serving(answer):
    """A server for a process of its own: it prints its port, then, for 30 s, answers each connection
    with answer(connection) on a thread of its own."""
    return """
import socket, threading, time
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(64)
print(server.getsockname()[1], flush=True)
""" + answer + """
deadline = time.time() + 30
server.settimeout(1)
while time.time() < deadline:
    try:
        connection, _ = server.accept()
    except socket.timeout:
        continue
    threading.Thread(target=answer, args=(connection,), daemon=True).start()
"""


SERVER = serving("""
def answer(connection):
    connection.recv(65536)
    time.sleep(0.01)
    connection.sendall(b"HTTP/1.1 200 OK\\r\\nContent-Length: 9\\r\\nConnection: close\\r\\n\\r\\n@ok:yes:\\n")
    connection.close()
""")

# A body that never ends and arrives slowly: each read of a download waits for it.
TRICKLING_SERVER = serving("""
def answer(connection):
    connection.recv(65536)
    connection.sendall(b"HTTP/1.1 200 OK\\r\\nContent-Length: 100000000\\r\\n\\r\\n")
    while True:
        connection.sendall(b"x" * 16)
        time.sleep(0.2)
""")

EXITS = {
    "the window's update worker downloads": """
        w = toklo_l.show()
        l = w.file_update_loader
        l.set_download_data(mode="update", url="https://h/t.zip", file_tmp=ZIP, tool_name="t",
                            additional_data=["t", "1.1", "t", "t_v1.0"])
        l.start()
        time.sleep(0.3)
    """,
    "a worker built in Python downloads": """
        w = toklo_l.Toklor()
        l = toklo_l.FileLoader(w)
        l.set_download_data(mode="update", url="https://h/t.zip", file_tmp=ZIP, tool_name="t")
        l.start()
        time.sleep(0.3)
    """,
    "a Python thread is inside a module request": """
        # The server runs in its own process, so answers go on arriving while Python finalizes.
        import os, subprocess, sys
        server = subprocess.Popen([sys.executable, "-c", SERVER], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                  text=True)
        os.environ["MORVEK_ROUTE"] = "http://127.0.0.1:{}/action.php".format(server.stdout.readline().strip())
        answers = []
        def ask():
            while True:
                answers.append(toklo_l.request_to_db([("a", "load_all_tool_versions")]))
        for _ in range(8):
            threading.Thread(target=ask, daemon=True).start()
        time.sleep(0.5)
        assert answers and answers[0] == {"ok": "yes"}, answers[:1]
    """,
    "a download is stuck in a read": """
        import subprocess, sys
        server = subprocess.Popen([sys.executable, "-c", STALLED_SERVER], stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True)
        port = server.stdout.readline().strip()
        toklo.helper.urlopen = real_urlopen
        w = toklo_l.show()
        l = w.file_update_loader
        l.set_download_data(mode="update", url="http://127.0.0.1:{}/t.zip".format(port), file_tmp=ZIP, tool_name="t")
        l.start()
        time.sleep(1)
    """,
    "Python subclasses of the worker and Python threads download": """
        import subprocess, sys
        server = subprocess.Popen([sys.executable, "-c", TRICKLING_SERVER], stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True)
        url = "http://127.0.0.1:{}/t.zip".format(server.stdout.readline().strip())
        toklo.helper.urlopen = real_urlopen

        class Worker(toklo_l.FileLoader):
            def run(self):
                super().run()

        w = toklo_l.Toklor()
        workers = [Worker(w) for _ in range(6)] + [toklo_l.FileLoader(w) for _ in range(3)]
        for index, loader in enumerate(workers):
            loader.set_download_data(mode="update", url=url, file_tmp=ZIP + str(index), tool_name="t")
        for loader in workers[:7]:
            loader.start()
        for loader in workers[7:]:
            threading.Thread(target=loader.run, daemon=True).start()
        time.sleep(1)
    """,
    "a window, the splash and a timer are alive": """
        w = toklo_l.show()
        toklo_l.load()
        QtCore.QTimer.singleShot(60000, lambda: None)
        app.processEvents()
    """,
}


@pytest.mark.parametrize("work", list(EXITS.values()), ids=list(EXITS))
def test_the_interpreter_exits_cleanly_with_work_still_running(run_child, tmp_path, work):
    import textwrap
    code = SLOW_ARCHIVE + "ZIP = {!r}\nSERVER = {!r}\nSTALLED_SERVER = {!r}\nTRICKLING_SERVER = {!r}\n".format(
        str(tmp_path / "t.zip"), SERVER, STALLED_SERVER, TRICKLING_SERVER) + textwrap.dedent(work) + "print('leaving')\n"
    started = time.monotonic()
    result = run_child(code, timeout=30)
    assert result.returncode == 0, result.stderr[-3000:]
    assert time.monotonic() - started < 15  # a short, bounded wait at most
    assert "leaving" in result.stdout
    assert "Fatal Python error" not in result.stderr and "terminate called" not in result.stderr
