"""Updating an installed tool, or the manager itself, against the stand-in web service and real
folders: the changes dialog, the terms, the download on the main window's worker thread, the
unpack beside the old folder, the set-aside, the rebuilt (or closed) window, the restart message
and the download counted last; and every way it stops or fails, which leaves the old folder as it
was."""
import json
import os

import pytest
from PySide2 import QtCore, QtTest, QtWidgets

from conftest import WEB_HOST, WEB_PORT, answer_modal, leave_interrupted_update, log_records, same, zip_bomb, zip_bytes
from standin.webservice import Fault

KEYVANE = "old:Keyvane_v1.0/new:Keyvane_v1.2"
ARCHIVE_PATH = "/tools/Keyvane/downloads/Keyvane_v1.2.zip"
RESTART = "Successfully updated {} to version {}. You need to restart Nuke before these changes apply. "


def held(toklo_l, name):
    """What the module variable `name` holds: None also while it was never bound."""
    try:
        return getattr(toklo_l, name)
    except AttributeError:
        return None


def accept_changes(dialog):
    dialog.push_update.click()


def accept_terms(notice):
    notice.radio_accept.click()
    notice.push_install.click()


def answer_both(toklo_l, changes=accept_changes, terms=accept_terms):
    """Answers the changes dialog, and the terms dialog once it follows."""
    def on_changes(dialog):
        if terms is not None:
            answer_modal(toklo_l.Notice, terms)
        changes(dialog)

    answer_modal(toklo_l.ToolVersionChanges, on_changes)


@pytest.fixture
def installed(toklo_l, web, tree):
    """The product with Keyvane v1.0 installed (the service offers v1.2) and its main window on
    "Installed tools"."""
    folder = os.path.join(tree.tools_dir, "Keyvane_v1.0")
    os.makedirs(os.path.join(folder, "Keyvane"))
    with open(os.path.join(folder, "init.py"), "w") as handle:
        handle.write("# Keyvane v1.0\n")
    return tree, toklo_l.show("installed tools")


def test_the_update_of_a_tool(toklo_l, web, installed, helper, qtbot):
    tree, window = installed
    threads, statuses = [], []
    window.sig_update_download_status.connect(lambda pair: (statuses.append(pair),
                                                            threads.append(QtCore.QThread.currentThread())))
    seen = {}

    def on_changes(dialog):
        seen.update(title=dialog.windowTitle(), lines=dialog.info.toPlainText().split("\n"))
        answer_modal(toklo_l.Notice, accept_terms)
        dialog.push_update.click()

    answer_modal(toklo_l.ToolVersionChanges, on_changes)
    window.update_tool(KEYVANE, False)
    qtbot.waitUntil(lambda: web.downloads == {"Keyvane": 1}, timeout=15000)

    assert seen == {"title": "Tool changes for: Keyvane_v1.2", "lines": web.catalogue.find("Keyvane").changes}
    tools = tree.tools_dir
    assert sorted(os.listdir(tools)) == ["Keyvane_v1.0--", "Keyvane_v1.2"]
    assert "init.py" in os.listdir(os.path.join(tools, "Keyvane_v1.2"))
    assert "init.py" in os.listdir(os.path.join(tools, "Keyvane_v1.0--"))

    rebuilt = toklo_l.tklr
    assert not same(rebuilt, window) and rebuilt.master_table.currentIndex() == 1 and not window.isVisible()
    assert [(same(parent, window), text) for parent, text in helper.MESSAGE_BOXES] == [
        (True, RESTART.format("Keyvane", "1.2"))]
    assert isinstance(toklo_l.tvc, toklo_l.ToolVersionChanges) and isinstance(toklo_l.notice_window, toklo_l.Notice)

    requests = [entry.action or entry.path for entry in web.journal]
    start = requests.index("tool_info")
    assert requests[start:start + 3] == ["tool_info", "load_license_agreement", ARCHIVE_PATH]
    assert requests[-1] == "raise_downloads" and "load_tools_data" in requests[start:]  # counted last

    zip_path = os.path.join(tools, "Keyvane_v1.2.zip")
    records = log_records(tree.log_file)
    assert records[records.index("<tool update>"):] == [
        "<tool update>", "tool: Keyvane", "Start downloading Keyvane", "Retrieved download",
        "Successfully downloaded Keyvane to " + zip_path, "Successfully updated Keyvane to version 1.2",
        "</tool update>"]
    # The worker's reports reached the window on its own thread, in order.
    assert statuses and all(same(thread, QtWidgets.QApplication.instance().thread()) for thread in threads)
    assert [pair[0] for pair in statuses] == sorted(pair[0] for pair in statuses) and statuses[-1][0] == 100


def test_the_managers_own_update_goes_to_the_makers_root_and_only_closes_the_window(toklo_l, web, installed,
                                                                                    helper, qtbot):
    tree, window = installed
    os.makedirs(os.path.join(tree.maker_root, "toklo_v2.2.0"))
    answer_both(toklo_l)
    window.update_tool("old:toklo_v2.2.0/new:toklo_v2.3.1")
    qtbot.waitUntil(lambda: web.downloads == {"toklo": 1}, timeout=15000)

    folders = sorted(name for name in os.listdir(tree.maker_root) if name.startswith("toklo_"))
    assert folders == ["toklo_v2.2.0--", "toklo_v2.3.0", "toklo_v2.3.1"]
    assert sorted(os.listdir(tree.tools_dir)) == ["Keyvane_v1.0"]
    assert same(toklo_l.tklr, window) and not window.isVisible()  # closed, not rebuilt
    assert [(same(parent, window), text) for parent, text in helper.MESSAGE_BOXES] == [
        (True, RESTART.format("toklo", "2.3.1"))]


def test_the_changes_dialog(toklo_l, tree, browser):
    dialog = toklo_l.ToolVersionChanges("ToolA", "v1.3", "faster<br />safer<br /><b>bold</b>", "ignored")
    assert dialog.windowTitle() == "Tool changes for: ToolA_v1.3"
    assert dialog.info.toPlainText().split("\n") == ["faster", "safer", "bold"] and dialog.info.isReadOnly()
    assert [b.text() for b in (dialog.push_update, dialog.push_changeslog, dialog.push_cancel)] == [
        "update", "show in-depth changes", "cancel"]
    assert dialog.push_update.objectName() == "actionButton"
    assert dialog.size() == QtCore.QSize(800, 350) and dialog.minimumSize() != dialog.maximumSize()

    outcomes = []

    def browse_twice_then_update(d):
        d.push_changeslog.click()
        d.push_changeslog.click()
        outcomes.append(d.isVisible())
        d.push_update.click()

    answer_modal(toklo_l.ToolVersionChanges, browse_twice_then_update)
    assert dialog.exec_() == 1 and outcomes == [True]
    assert browser.opened == ["https://{}:{}/ToolAUpdates".format(WEB_HOST, WEB_PORT)] * 2
    for end in (lambda d: d.push_cancel.click(), lambda d: QtTest.QTest.keyClick(d, QtCore.Qt.Key_Escape),
                lambda d: d.close()):
        answer_modal(toklo_l.ToolVersionChanges, end)
        assert dialog.exec_() == 0


def test_no_changes_dialog_is_shown_for_the_version_minus_one(toklo_l, web, installed, helper):
    tree, window = installed
    shown = []
    answer_modal(QtWidgets.QDialog, lambda d: (shown.append(type(d).__name__), d.push_cancel.click()))
    window.update_tool("old:Unheard_v1.0/new:Unheard_v1.1")  # the service answers -1 for it
    assert shown == ["Notice"]
    assert isinstance(toklo_l.tvc, toklo_l.ToolVersionChanges) and not toklo_l.tvc.isVisible()
    assert toklo_l.tvc.windowTitle() == "Tool changes for: Unheard_-1"


def cancel(d):
    d.push_cancel.click()


def escape(d):
    QtTest.QTest.keyClick(d, QtCore.Qt.Key_Escape)


def close(d):
    d.close()


@pytest.mark.parametrize("changes, terms", [(cancel, None), (escape, None), (close, None), (accept_changes, cancel)],
                         ids=["changes cancelled", "changes escaped", "changes closed", "terms cancelled"])
def test_a_refused_dialog_stops_the_update(toklo_l, web, installed, helper, changes, terms):
    tree, window = installed
    notice_before = held(toklo_l, "notice_window")
    answer_both(toklo_l, changes, terms)
    window.update_tool(KEYVANE)
    assert "<tool update>" not in log_records(tree.log_file)
    assert web.journal.entries(path=ARCHIVE_PATH) == [] and not window.file_update_loader.isRunning()
    assert sorted(os.listdir(tree.tools_dir)) == ["Keyvane_v1.0"] and helper.MESSAGE_BOXES == []
    assert isinstance(toklo_l.tvc, toklo_l.ToolVersionChanges)
    notice = held(toklo_l, "notice_window")
    if terms is None:
        assert notice is notice_before
    else:
        assert isinstance(notice, toklo_l.Notice) and not same(notice, notice_before) and not notice.isVisible()


def refuse_unzip(zip_path, target_dir):
    raise PermissionError(13, "Permission denied", "Keyvane_v1.2")


def failed_updates():
    good = zip_bytes([("Keyvane_v1.2/init.py", b"# entry\n")])
    return {
        "truncated": (dict(body=good, fault=Fault.TRUNCATE), "The download of Keyvane stopped: "),
        "missing": (dict(status=404), "Download doesn't exists. Please try it again."),
        "corrupt": (dict(body=good[:len(good) // 2]), "An error occurred while trying to update the tool: "),
        "hostile": (dict(body=zip_bytes([("Keyvane_v1.2/../../evil.txt", b"x")])),
                    "An error occurred while trying to update the tool: "),
        "wrongly named": (dict(body=zip_bytes([("Keyvane_v9/init.py", b"x")])),
                          "An error occurred while trying to update the tool: "),
        "zip bomb": (dict(body=zip_bomb("Keyvane_v1.2", "too big")),
                     "An error occurred while trying to update the tool: the archive would unpack to more than the "
                     "2 GB limit"),
        # A Python error is told by its own text, as str() gives it.
        "unpack refused": (dict(body=good, unzip=refuse_unzip),
                           "An error occurred while trying to update the tool: [Errno 13] Permission denied: "
                           "'Keyvane_v1.2'"),
    }


@pytest.mark.parametrize("case", sorted(failed_updates()))
def test_a_failed_update_leaves_the_old_folder_in_place(toklo_l, web, installed, helper, qtbot, monkeypatch, case):
    tree, window = installed
    served, message = failed_updates()[case]
    if "unzip" in served:
        monkeypatch.setattr(helper, "unzip", served.pop("unzip"))
    web.script(path=ARCHIVE_PATH, content_type="application/zip", **served)
    before = sorted(os.listdir(os.path.join(tree.tools_dir, "Keyvane_v1.0")))
    answer_both(toklo_l)
    window.update_tool(KEYVANE)
    qtbot.waitUntil(lambda: bool(helper.MESSAGE_BOXES) and not window.file_update_loader.isRunning(), timeout=15000)
    qtbot.wait(50)  # anything still queued from the worker arrives

    assert sorted(os.listdir(tree.tools_dir)) == ["Keyvane_v1.0"]
    assert sorted(os.listdir(os.path.join(tree.tools_dir, "Keyvane_v1.0"))) == before
    assert not os.path.exists(os.path.join(tree.base, "evil.txt"))
    ((parent, text),) = helper.MESSAGE_BOXES
    # A message that ends in ": " is the start of one that gives the cause.
    assert (text.startswith(message) if message.endswith(": ") else text == message) and same(parent, window)
    assert web.downloads == {} and same(toklo_l.tklr, window)
    assert text in "\n".join(log_records(tree.log_file)) or case in ("truncated", "missing")


def test_an_update_cut_off_between_its_renames_ends_with_one_loaded_version(toklo_l, web, tree, helper, qtbot):
    young = leave_interrupted_update(tree.tools_dir, "Keyvane_v1.0", "Keyvane_v1.2")
    assert helper.get_tools_to_load() == ["Keyvane_v1.0", "Keyvane_v1.2"]  # both load at every start
    window = toklo_l.show("installed tools")
    answer_both(toklo_l)
    window.update_tool(KEYVANE)
    qtbot.waitUntil(lambda: bool(helper.MESSAGE_BOXES), timeout=15000)

    assert [text for _, text in helper.MESSAGE_BOXES] == [RESTART.format("Keyvane", "1.2")]
    assert helper.get_tools_to_load() == ["Keyvane_v1.2"]
    assert sorted(os.listdir(tree.tools_dir)) == sorted(["Keyvane_v1.2", "Keyvane_v1.2--", "Keyvane_v1.0--"] + young)
    with open(os.path.join(tree.tools_dir, "Keyvane_v1.2--", "init.py")) as handle:
        assert handle.read() == "# cut off\n"


@pytest.mark.parametrize("tool", ["Keyvane", "toklo"])
def test_a_download_is_written_under_a_name_no_loader_takes(toklo_l, web, installed, helper, qtbot, tool):
    tree, window = installed
    folder, descriptor = {"Keyvane": (tree.tools_dir, KEYVANE),
                          "toklo": (tree.maker_root, "old:toklo_v2.3.0/new:toklo_v2.3.1")}[tool]
    before = set(os.listdir(folder))
    web.script(path="/tools/{0}/downloads/{0}_v{1}.zip".format(tool, "2.3.1" if tool == "toklo" else "1.2"),
               body=b"PK not quite", fault=Fault.TRICKLE, interval=0.2)
    answer_both(toklo_l)
    window.update_tool(descriptor)
    qtbot.waitUntil(lambda: set(os.listdir(folder)) != before, timeout=10000)
    (writing,) = set(os.listdir(folder)) - before
    assert writing.startswith(".toklo-download-") and window.file_update_loader.isRunning()
    qtbot.waitUntil(lambda: bool(helper.MESSAGE_BOXES), timeout=15000)
    assert helper.MESSAGE_BOXES[0][1].startswith("An error occurred while trying to update the tool: ")
    assert set(os.listdir(folder)) == before


@pytest.mark.parametrize("descriptor", [
    "old:Keyvane_v1.0",                       # no new version
    "old:Keyvane_v1.0/new:Keyvane",           # a new folder without "_v"
    "old:/new:Keyvane_v1.2",                  # no old folder
    "old:..\\tools_v1.0/new:Keyvane_v1.2",    # a backslash
    "old:Keyvane_v1.0/new:Keyvane_v..",       # ".."
    "old:Key\tvane_v1.0/new:Keyvane_v1.2",    # a control character
    "old:_v1.0/new:_v1.2",                    # no tool name
])
def test_an_unsafe_descriptor_is_refused_before_anything_is_asked(toklo_l, web, installed, helper, descriptor):
    tree, window = installed
    window.update_tool(descriptor)
    ((parent, text),) = helper.MESSAGE_BOXES
    assert text.startswith("This update cannot be started: ") and same(parent, window)
    assert web.journal.entries(action="tool_info") == [] and "<tool update>" not in log_records(tree.log_file)
    assert sorted(os.listdir(tree.tools_dir)) == ["Keyvane_v1.0"]


def test_a_second_update_while_one_downloads_is_refused(toklo_l, web, installed, helper, qtbot, monkeypatch):
    tree, window = installed
    monkeypatch.setattr(helper, "URL_TIMEOUT", 1)
    web.script(path=ARCHIVE_PATH, fault=Fault.HANG)
    answer_both(toklo_l)
    window.update_tool(KEYVANE)
    loader = window.file_update_loader
    assert loader.isRunning()
    window.update_tool("old:Camjolt_v1.8/new:Camjolt_v1.10")
    assert [text for _, text in helper.MESSAGE_BOXES] == [
        "An update is running already. Please try it again when it has finished."]
    assert len(web.journal.entries(action="tool_info")) == 1 and loader.tool_name == "Keyvane"
    qtbot.waitUntil(lambda: len(helper.MESSAGE_BOXES) == 2, timeout=15000)
    # The first one stops when the support module gives up waiting for the archive.
    assert helper.MESSAGE_BOXES[1][1] == "The download of Keyvane stopped: no data for 1 s. Please try it again."


# For the child processes: answers the changes dialog with "update" and the terms with "install".
CHILD_ANSWERS = """def answer():
            dialog = QtWidgets.QApplication.activeModalWidget()
            if isinstance(dialog, toklo_l.ToolVersionChanges):
                dialog.push_update.click()
            elif isinstance(dialog, toklo_l.Notice):
                dialog.radio_accept.click()
                dialog.push_install.click()
                return
            QtCore.QTimer.singleShot(5, answer)"""


def test_a_replaced_window_stays_whole_until_its_update_post_processing_ends(web, installed, run_child):
    result = run_child("""
        import json
        import shiboken2
        from PySide2 import QtCore, QtWidgets
        app = QtWidgets.QApplication([])
        import toklo.helper, toklo_l

        valid = []
        def show_message_box(parent, text):
            # A modal box runs an event loop, which delivers what was deleted later meanwhile.
            QtCore.QCoreApplication.sendPostedEvents(None, QtCore.QEvent.DeferredDelete)
            valid.append(shiboken2.isValid(parent) and parent.isWindow())
            QtCore.QTimer.singleShot(0, app.quit)
        toklo.helper.show_message_box = show_message_box

        {answer}
        window = toklo_l.show("installed tools")
        QtCore.QTimer.singleShot(0, answer)
        window.update_tool({descriptor!r})
        QtCore.QTimer.singleShot(20000, app.quit)
        app.exec_()
        QtCore.QCoreApplication.sendPostedEvents(None, QtCore.QEvent.DeferredDelete)
        app.processEvents()
        QtCore.QCoreApplication.sendPostedEvents(None, QtCore.QEvent.DeferredDelete)
        print(json.dumps({{"valid": valid, "old_deleted_after": not shiboken2.isValid(window)}}))
    """.format(descriptor=KEYVANE, answer=CHILD_ANSWERS), timeout=60)
    assert result.returncode == 0, result.stderr
    assert json.loads(result.stdout.strip().splitlines()[-1]) == {"valid": [True], "old_deleted_after": True}


def test_the_workers_calls_and_signals_keep_to_their_threads(web, installed, run_child):
    result = run_child("""
        import json, threading
        from PySide2 import QtCore, QtWidgets
        app = QtWidgets.QApplication([])
        import toklo.helper, toklo_l
        toklo.helper.record_message_boxes(True)

        calls = []
        real_urlopen, real_write_log = toklo.helper.urlopen, toklo.helper.write_log
        def urlopen(url, return_content=True):
            if "/downloads/" in url:
                calls.append(("urlopen", threading.current_thread() is threading.main_thread()))
            return real_urlopen(url, return_content)
        def write_log(text):
            if text.startswith(("Start downloading", "Retrieved download", "Successfully downloaded")):
                calls.append(("log", threading.current_thread() is threading.main_thread()))
            real_write_log(text)
        toklo.helper.urlopen, toklo.helper.write_log = urlopen, write_log

        {answer}
        window = toklo_l.show("installed tools")
        received = []
        def record(name):
            return lambda data: received.append((name, threading.current_thread() is threading.main_thread(),
                                                 data[0] if name == "status" else None))
        window.sig_action_listener.connect(record("action"))
        window.sig_update_download_status.connect(record("status"))
        window.sig_exec_post_update.connect(record("end"))
        window.sig_exec_post_update.connect(lambda data: QtCore.QTimer.singleShot(0, app.quit))
        QtCore.QTimer.singleShot(0, answer)
        window.update_tool({descriptor!r})
        QtCore.QTimer.singleShot(20000, app.quit)
        app.exec_()
        print(json.dumps({{"calls": calls, "received": received,
                          "messages": [text for _, text in toklo.helper.MESSAGE_BOXES]}}))
    """.format(descriptor=KEYVANE, answer=CHILD_ANSWERS), timeout=60)
    assert result.returncode == 0, result.stderr
    outcome = json.loads(result.stdout.strip().splitlines()[-1])
    assert outcome["calls"] == [["log", False], ["urlopen", False], ["log", False], ["log", False]]
    received = outcome["received"]
    names = [name for name, _, _ in received]
    assert names[0] == "action" and names[-1] == "end" and set(names[1:-1]) == {"status"}
    assert all(on_main for _, on_main, _ in received)
    percents = [percent for name, _, percent in received if name == "status"]
    assert percents == sorted(percents) and percents[-1] == 100
    assert outcome["messages"] == [RESTART.format("Keyvane", "1.2")]


def test_a_window_deleted_by_its_parent_meanwhile_is_not_the_restart_messages_parent(web, installed, run_child):
    result = run_child("""
        import json
        import shiboken2
        from PySide2 import QtCore, QtWidgets
        app = QtWidgets.QApplication([])
        import toklo.helper, toklo_l
        toklo.helper.record_message_boxes(True)

        {answer}
        holder = QtWidgets.QWidget()
        window = toklo_l.show("installed tools")
        window.setParent(holder)
        real_set_style_sheet = toklo.helper.set_style_sheet
        def set_style_sheet(built):
            # The window rebuilt by the post-processing is styled: the old one's parent goes now.
            if isinstance(built, toklo_l.Toklor) and built is not window and shiboken2.isValid(holder):
                shiboken2.delete(holder)
            real_set_style_sheet(built)
        toklo.helper.set_style_sheet = set_style_sheet
        def quit_when_told():
            if toklo.helper.MESSAGE_BOXES:
                return app.quit()
            QtCore.QTimer.singleShot(10, quit_when_told)
        quit_when_told()
        QtCore.QTimer.singleShot(0, answer)
        window.update_tool({descriptor!r})
        QtCore.QTimer.singleShot(20000, app.quit)
        app.exec_()
        print(json.dumps({{"window": shiboken2.isValid(window),
                          "messages": [[parent is None, text] for parent, text in toklo.helper.MESSAGE_BOXES]}}))
    """.format(descriptor=KEYVANE, answer=CHILD_ANSWERS), timeout=60)
    assert result.returncode == 0, result.stderr[-3000:]
    assert json.loads(result.stdout.strip().splitlines()[-1]) == {
        "window": False, "messages": [[True, RESTART.format("Keyvane", "1.2")]]}
