"""Installing a tool from its detail page, against the stand-in web service and real folders: the
terms of use, the download in 1024-byte blocks with the page's display moving, the unpack into
the tools directory, the set-aside of the tool's other entries, the download count and the
rebuilt window; and the failures, which leave the tools directory as it was."""
import json
import os
import pathlib
import socket
import subprocess

import pytest
from PySide2 import QtCore, QtTest

from conftest import (answer_modal, assert_one_line_records, copies_zip, leave_interrupted_update, log_records, same, zip_bomb,
                      zip_bytes)
from standin.webservice import Fault

RESTART = "Installation finished successfully.\nYou need to restart Nuke before these changes apply."
RECORD = "@tool_name:Demo@tool_public:1@tool_versions:v1.0,v1.1"
ARCHIVE_PATH = "/tools/Demo/downloads/Demo_v1.1.zip"


def tool_archive(payload=b"# Demo v1.1\n"):
    return zip_bytes([("Demo_v1.1/", b""), ("Demo_v1.1/init.py", b"# entry\n"), ("Demo_v1.1/Demo/data.bin", payload)])


def accept(notice):
    notice.radio_accept.click()
    notice.push_install.click()


# For the child processes: accepts the terms once their dialog shows.
CHILD_ACCEPT = """def accept():
            notice = QtWidgets.QApplication.activeModalWidget()
            if not isinstance(notice, toklo_l.Notice):
                return QtCore.QTimer.singleShot(5, accept)
            notice.radio_accept.click()
            notice.push_install.click()"""


def listing(folder):
    return sorted(os.listdir(folder))


def files_under(folder):
    return sorted(os.path.relpath(os.path.join(root, name), folder)
                  for root, dirs, names in os.walk(folder) for name in names + dirs)


@pytest.fixture
def shop(toklo_l, web, tree):
    """The main window on "All tools" with the Demo record on its detail page; the web service
    serves Demo's archive when a test scripts it."""
    window = toklo_l.show()
    page = window.tool_information
    page.load_information(RECORD)
    return window, page


def install(page, answer=accept):
    import toklo_l
    answer_modal(toklo_l.Notice, answer)
    page.push_install.click()


def test_a_whole_install(toklo_l, web, tree, shop, helper, tmp_path):
    window, page = shop
    tools = tree.tools_dir
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    (elsewhere / "keep.txt").write_text("mine")
    for folder in ("Demo_v1.0", "Demo_v1.1", "Demo_v0.9--", "Demos_v2.0", "MyDemo_v1.0"):
        os.makedirs(os.path.join(tools, folder))
    open(os.path.join(tools, "Demo_v1.1", "old.txt"), "w").close()  # the same version, installed before
    for name in ("Demo_v1.0.zip", "notes.txt"):
        open(os.path.join(tools, name), "w").close()
    os.symlink(str(elsewhere), os.path.join(tools, "Demo_v0.8"))
    payload = os.urandom(200 * 1024)  # does not compress: about 200 blocks
    web.script(path=ARCHIVE_PATH, body=tool_archive(payload), content_type="application/zip")
    size = len(tool_archive(payload))

    statuses, paints, loop_ran = [], [], []
    page.sig_update_download_status.connect(statuses.append)

    class Paints(QtCore.QObject):
        def eventFilter(self, watched, event):
            if event.type() == QtCore.QEvent.Paint:
                paints.append(page.tool_download_status.info_download.text())
            return False

    counter = Paints()
    page.tool_download_status.info_download.installEventFilter(counter)
    # Posted at the first block: it runs only once the thread is back in an event loop.
    page.sig_update_download_status.connect(
        lambda pair: len(statuses) == 2 and QtCore.QTimer.singleShot(0, lambda: loop_ran.append(len(statuses))))
    install(page)

    assert listing(tools) == sorted(["Demo_v1.1", "Demo_v1.1--", "Demo_v1.0--", "Demo_v0.9----", "Demo_v1.0.zip--",
                                     "Demos_v2.0", "MyDemo_v1.0", "notes.txt", "Demo_v0.8--"])
    assert files_under(os.path.join(tools, "Demo_v1.1")) == ["Demo", "Demo/data.bin", "init.py"]
    with open(os.path.join(tools, "Demo_v1.1", "Demo", "data.bin"), "rb") as handle:
        assert handle.read() == payload
    assert listing(os.path.join(tools, "Demo_v1.1--")) == ["old.txt"]
    # A link is set aside itself; what it points to is not touched.
    assert os.readlink(os.path.join(tools, "Demo_v0.8--")) == str(elsewhere)
    assert listing(elsewhere) == ["keep.txt"]

    assert web.downloads == {"Demo": 1}
    requests = [entry.action or entry.path for entry in web.journal]
    start = requests.index("load_license_agreement")
    assert requests[start:start + 3] == ["load_license_agreement", ARCHIVE_PATH, "raise_downloads"]
    assert "load_tools_data" in requests[start + 3:]  # the window rebuilt after the count

    # The window was rebuilt; the message stands over the old page, which lived on until now.
    assert not same(toklo_l.tklr, window) and toklo_l.tklr.isVisible() and not window.isVisible()
    assert "Demo_v1.1" in toklo_l.tklr.tools_dir_in_folder
    assert [text for _, text in helper.MESSAGE_BOXES] == [RESTART]
    assert same(helper.MESSAGE_BOXES[0][0], page)

    zip_path = os.path.join(tools, "Demo_v1.1.zip")
    records = log_records(tree.log_file)
    start = records.index("Start downloading Demo")
    assert records[start:] == ["Start downloading Demo", "Retrieved download",
                               "Successfully downloaded Demo to " + zip_path,
                               "Successfully unzipped to: " + zip_path, "</tool installation>"]

    # The display moved: one status pair per 1024-byte block after the opening [0, ""], drawn while
    # no event loop ran (at most once a screen frame, and the last one always), never more often
    # than its text changed.
    blocks = -(-size // 1024)
    assert len(statuses) == 1 + blocks and statuses[0] == [0, ""]
    assert statuses[-1] == [100, "Demo (1/1) 100% ({0:.2f}MB / {0:.2f}MB)".format(size / 1e6)]
    assert loop_ran == [] or loop_ran[0] == len(statuses)
    texts_during = [text for text in paints if text.startswith("Demo (1/1)")]
    assert 1 <= len(texts_during) <= len(set(status[1] for status in statuses))
    assert texts_during[-1] == statuses[-1][1]


@pytest.mark.parametrize("way", ["cancel", "escape", "close", "greyed install, then cancel"])
def test_terms_not_accepted_leave_everything_as_it_was(toklo_l, web, tree, shop, helper, way):
    window, page = shop
    os.makedirs(os.path.join(tree.tools_dir, "Demo_v1.0"))
    web.script(path=ARCHIVE_PATH, body=tool_archive(), content_type="application/zip")
    before = files_under(tree.tools_dir), log_records(tree.log_file)
    seen = {}

    def refuse(notice):
        seen.update(title=notice.windowTitle(), accept=notice.get_accept_notice(),
                    install_hidden=notice.push_install.isHidden(), greyed_shown=not notice.push_install_disabled.isHidden())
        if way == "escape":
            QtTest.QTest.keyClick(notice, QtCore.Qt.Key_Escape)
        elif way == "close":
            notice.close()
        else:
            if way.startswith("greyed"):
                notice.radio_accept.click()
                notice.radio_decline.click()  # back: the working button goes again
                seen["disabled_again"] = not notice.push_install.isEnabled() and notice.push_install.isHidden()
                notice.push_install_disabled.click()  # does nothing
                seen["still_open"] = notice.isVisible()
            notice.push_cancel.click()

    install(page, refuse)
    assert seen["title"] == "License Agreement" and seen["accept"] is False
    assert seen["install_hidden"] and seen["greyed_shown"]
    if way.startswith("greyed"):
        assert seen["disabled_again"] and seen["still_open"]
    assert (files_under(tree.tools_dir), log_records(tree.log_file)) == before
    assert web.journal.entries(path=ARCHIVE_PATH) == []
    assert web.downloads == {} and helper.MESSAGE_BOXES == []
    assert page.tool_download_status.isHidden() and same(toklo_l.tklr, window)


def test_the_terms_dialog_shows_the_services_terms(toklo_l, web, tree):
    notice = toklo_l.Notice("standard")
    (entry,) = web.journal.entries(action="load_license_agreement")
    assert entry.pairs == (("a", "load_license_agreement"), ("version", "standard"))
    assert notice.content_text_license == web.catalogue.terms
    assert notice.text_license.isReadOnly() and "<" not in notice.text_license.toPlainText()[:20]
    assert notice.size() == QtCore.QSize(700, 500) and notice.minimumSize() == notice.maximumSize()
    assert not notice.radio_accept.isChecked() and notice.radio_decline.isChecked()
    notice.radio_accept.click()
    assert notice.get_accept_notice() and notice.push_install.isEnabled()
    assert not notice.push_install.isHidden() and notice.push_install_disabled.isHidden()

    web.script("load_license_agreement", status=500)
    with pytest.raises(toklo_l.HTTPStatusError):
        toklo_l.Notice("standard")


# Requests for the terms that fail: how, what the artist reads, and what the log keeps of the web
# client's own words.
TERMS_FAILURES = {
    "error status": (dict(status=503), "The web service answered with an error (HTTP status 503).", "HTTP status 503"),
    "closed without an answer": (dict(fault=Fault.REFUSE), "The connection to the web service broke off.",
                                 "Empty reply"),
    "untrusted certificate": ("untrusted", "The web service's certificate could not be verified.", "certificate"),
    "nobody listening": ("closed port", "No connection to the web service could be made. Please check the internet "
                                        "connection and the proxy settings.", "Couldn't connect"),
}


@pytest.mark.parametrize("case", sorted(TERMS_FAILURES))
def test_terms_that_cannot_be_loaded_end_the_install_with_a_message_in_plain_words(toklo_l, web, tree, shop, helper,
                                                                                 monkeypatch, case):
    window, page = shop
    failure, sentence, cause = TERMS_FAILURES[case]
    if failure == "untrusted":
        web.untrusted = True
    elif failure == "closed port":
        sock = socket.socket()
        sock.bind(("127.0.0.1", 0))  # bound, never listening: connections are refused
        monkeypatch.setenv("MORVEK_ROUTE", "http://127.0.0.1:{}/action.php".format(sock.getsockname()[1]))
    else:
        web.script("load_license_agreement", **failure)
    page.push_install.click()
    assert len(helper.MESSAGE_BOXES) == 1
    parent, text = helper.MESSAGE_BOXES[0]
    assert text == "The terms of use could not be loaded: {}\nPlease try it again.".format(sentence)
    assert same(parent, window)
    (record,) = [line for line in log_records(tree.log_file) if line.startswith("the terms of use could not be loaded: ")]
    assert "failed: " in record and cause in record
    assert web.journal.entries(path=ARCHIVE_PATH) == [] and listing(tree.tools_dir) == []


def test_a_missing_archive_is_reported_and_leaves_nothing(toklo_l, web, tree, shop, helper):
    window, page = shop
    install(page)  # the service has no Demo_v1.1.zip
    assert [(same(parent, window), text) for parent, text in helper.MESSAGE_BOXES] == [
        (True, "Download doesn't exists. Please try it again.")]
    assert listing(tree.tools_dir) == [] and web.downloads == {}
    records = log_records(tree.log_file)
    assert records[-2] == "Start downloading Demo" and records[-1] == "download link doesn't exist / HTTP Error 404: Not Found"
    display = page.tool_download_status
    assert not display.isHidden() and display.download_progress.value() == 0 and display.info_download.text() == ""


def hostile_cases(outside):
    good = tool_archive()
    absolute = str(outside / "absolute.txt")
    return {
        "truncated download": dict(body=good, fault=Fault.TRUNCATE),
        "not a zip": dict(body=b"this is no zip archive\n" * 20),
        "empty zip": dict(body=zip_bytes([])),
        "cut zip": dict(body=good[:len(good) // 2]),
        "climbs out": dict(body=zip_bytes([("Demo_v1.1/init.py", b"x"), ("Demo_v1.1/../../evil.txt", b"x")])),
        "starts above": dict(body=zip_bytes([("../evil.txt", b"x")])),
        "absolute name": dict(body=zip_bytes([("Demo_v1.1/init.py", b"x"), (absolute, b"x")])),
        "backslashes": dict(body=zip_bytes([("Demo_v1.1\\..\\..\\evil.txt", b"x")])),
        "drive letter": dict(body=zip_bytes([("C:/evil.txt", b"x")])),
        "link out": dict(body=zip_bytes([("Demo_v1.1/out", ("link", str(outside))),
                                         ("Demo_v1.1/out/evil.txt", b"x")])),
        "other folder": dict(body=zip_bytes([("Other_v1.1/init.py", b"x")])),
        "two top-level entries": dict(body=zip_bytes([("Demo_v1.1/init.py", b"x"), ("extra.txt", b"x")])),
        "line break in a name": dict(body=zip_bytes([("Demo_v1.1/a\n2024-01-01 00:00:00  forged", b"x")])),
        "unpacks past 2 GB": dict(body=zip_bomb("Demo_v1.1", "too big")),
        "20,001 entries": dict(body=zip_bomb("Demo_v1.1", "too many")),
    }


REFUSALS = {
    "line break in a name": "the archive entry 'Demo_v1.1/a\\n2024-01-01 00:00:00  forged' holds a control character",
    "unpacks past 2 GB": "the archive would unpack to more than the 2 GB limit",
    "20,001 entries": "the archive holds 20001 entries, more than the limit of 20000",
}


@pytest.mark.parametrize("case", sorted(hostile_cases(pathlib.Path("/nowhere"))))
def test_a_broken_download_or_archive_installs_nothing(toklo_l, web, tree, shop, helper, tmp_path, case):
    window, page = shop
    outside = tmp_path / "outside"
    outside.mkdir()
    web.script(path=ARCHIVE_PATH, content_type="application/zip", **hostile_cases(outside)[case])
    os.makedirs(os.path.join(tree.tools_dir, "Demo_v1.0"))
    product_before = files_under(tree.base)
    install(page)

    assert listing(tree.tools_dir) == ["Demo_v1.0"]  # nothing set aside, nothing left behind
    assert files_under(tree.base) == product_before and listing(outside) == []
    assert_one_line_records(tree.log_file)
    assert web.downloads == {} and same(toklo_l.tklr, window)
    (parent, text), = helper.MESSAGE_BOXES
    records = log_records(tree.log_file)
    zip_path = os.path.join(tree.tools_dir, "Demo_v1.1.zip")
    if case == "truncated download":
        assert text.startswith("The download of Demo stopped: the connection closed after ")
        assert text.endswith(" bytes. Please try it again.") and any("ended after" in line for line in records)
        assert "Failed unzipping: " + zip_path not in records
    else:
        assert text.startswith("The installation of Demo failed: ") and same(parent, page)
        at = records.index("Failed unzipping: " + zip_path)
        assert records[at + 1].startswith("the archive was not installed: ")
        assert records[at + 2] == "</tool installation>"
        if case in REFUSALS:
            assert records[at + 1] == "the archive was not installed: " + REFUSALS[case]
            assert text == "The installation of Demo failed: {}\nPlease try it again.".format(REFUSALS[case])


@pytest.mark.parametrize("fault", [dict(fault=Fault.TRICKLE, interval=30), dict(fault=Fault.HANG)],
                         ids=["stalls in the body", "never answers"])
def test_a_download_that_stalls_stops_within_the_support_modules_time_out_and_says_why(web, run_child, tree, fault):
    web.script(path=ARCHIVE_PATH, body=tool_archive(), content_type="application/zip", **fault)
    result = run_child("""
        import json, os, time
        from PySide2 import QtCore, QtWidgets
        app = QtWidgets.QApplication([])
        import toklo.helper, toklo_l
        toklo.helper.record_message_boxes(True)
        toklo.helper.URL_TIMEOUT = 1
        page = toklo_l.show().tool_information
        page.load_information({record!r})

        {accept}

        QtCore.QTimer.singleShot(0, accept)
        started = time.monotonic()
        page.push_install.click()
        print(json.dumps({{"seconds": time.monotonic() - started,
                          "messages": [text for _, text in toklo.helper.MESSAGE_BOXES],
                          "tools": os.listdir(toklo.helper.get_tools_dir())}}))
    """.format(record=RECORD, accept=CHILD_ACCEPT), timeout=60)
    assert result.returncode == 0, result.stderr
    outcome = json.loads(result.stdout.strip().splitlines()[-1])
    assert outcome["seconds"] < 15 and outcome["tools"] == []
    (message,) = outcome["messages"]
    assert message == "The download of Demo stopped: no data for 1 s. Please try it again."
    # The log keeps the support module's own words.
    assert any("the download of Demo stopped: no data for 1 s (" in line and "timed out" in line
               for line in log_records(tree.log_file))


def unzip_raising(zip_path, target_dir):
    raise OSError("disk full")


def unzip_with_extra_entry(zip_path, target_dir):
    os.makedirs(os.path.join(target_dir, "Demo_v1.1"))
    open(os.path.join(target_dir, "stray.txt"), "w").close()


def unzip_with_a_link(zip_path, target_dir):
    os.makedirs(os.path.join(target_dir, "Demo_v1.1", "Demo"))
    os.symlink("/", os.path.join(target_dir, "Demo_v1.1", "Demo", "root"))


@pytest.mark.parametrize("unzip", [unzip_raising, unzip_with_extra_entry, unzip_with_a_link])
def test_what_the_unpack_brings_is_checked_before_it_is_moved_into_place(toklo_l, web, tree, shop, helper,
                                                                        monkeypatch, unzip):
    window, page = shop
    web.script(path=ARCHIVE_PATH, body=tool_archive(), content_type="application/zip")
    monkeypatch.setattr(helper, "unzip", unzip)
    install(page)
    assert listing(tree.tools_dir) == []  # the private folder went with what it held
    ((_, text),) = helper.MESSAGE_BOXES
    assert text.startswith("The installation of Demo failed: ") and web.downloads == {}


def test_an_install_over_an_interrupted_update_leaves_one_loaded_version(toklo_l, web, tree, shop, helper):
    window, page = shop
    young = leave_interrupted_update(tree.tools_dir, "Demo_v1.0", "Demo_v1.1")
    web.script(path=ARCHIVE_PATH, body=tool_archive(), content_type="application/zip")
    install(page)

    assert [text for _, text in helper.MESSAGE_BOXES] == [RESTART]
    assert helper.get_tools_to_load() == ["Demo_v1.1"]
    with open(os.path.join(tree.tools_dir, "Demo_v1.1", "init.py")) as handle:
        assert handle.read() == "# entry\n"
    # Leftovers of the manager's own naming go once they are a day old; younger ones may be another
    # Nuke's work in progress.
    assert listing(tree.tools_dir) == sorted(["Demo_v1.1", "Demo_v1.1--", "Demo_v1.0--"] + young)


@pytest.fixture
def small_disk(tree):
    """The tools directory on a file system of 250 KB: a tmpfs, which only root may mount."""
    if os.geteuid() != 0:
        pytest.skip("mounting a small file system for the tools directory needs root")
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=250k", "tmpfs", tree.tools_dir],
                             capture_output=True, text=True)
    if mounted.returncode != 0:
        pytest.skip("a tmpfs cannot be mounted here: " + mounted.stderr.strip())
    yield tree.tools_dir
    subprocess.run(["umount", "-l", tree.tools_dir], check=True)


@pytest.mark.parametrize("step", ["download", "unpack"])
def test_a_full_disk_is_reported_with_the_systems_cause(toklo_l, web, tree, shop, helper, small_disk, step):
    window, page = shop
    # 1 MB that does not compress fills the disk while it downloads; 1 MB of zeros while it unpacks.
    body = tool_archive(os.urandom(1024 * 1024)) if step == "download" else copies_zip("Demo_v1.1", 1, bytes(1 << 20))
    web.script(path=ARCHIVE_PATH, body=body, content_type="application/zip")
    install(page)
    ((_, text),) = helper.MESSAGE_BOXES
    failed = "The download of Demo failed: " if step == "download" else "The installation of Demo failed: "
    assert text.startswith(failed) and "No space left on device" in text, text
    assert listing(small_disk) == [] and web.downloads == {}


# How the window of an install goes while the install's handler runs an event loop: its
# deletion posted before the click (show() replaced it) and run by the terms dialog's loop, or
# deleted by Python while the page's display is brought to the screen during the download.
WINDOW_GOES = {
    "replaced before the click": "toklo_l.show()",
    "deleted during the download": """
        def force_update_view():
            old.deleteLater()
            QtCore.QCoreApplication.sendPostedEvents(None, QtCore.QEvent.DeferredDelete)
        toklo.helper.force_update_view = force_update_view""",
}


@pytest.mark.parametrize("goes", list(WINDOW_GOES.values()), ids=list(WINDOW_GOES))
def test_an_install_whose_window_goes_stops_quietly(web, run_child, tree, goes):
    import textwrap
    web.script(path=ARCHIVE_PATH, body=tool_archive(), content_type="application/zip")
    result = run_child("""
        import json, os
        import shiboken2
        from PySide2 import QtCore, QtWidgets
        app = QtWidgets.QApplication([])
        import toklo.helper, toklo_l
        toklo.helper.record_message_boxes(True)

        {accept}

        old = toklo_l.show()
{goes}
        page = old.tool_information
        page.load_information({record!r})
        QtCore.QTimer.singleShot(0, accept)
        page.push_install.click()
        print(json.dumps({{"page_alive": shiboken2.isValid(page), "tools": os.listdir(toklo.helper.get_tools_dir()),
                          "messages": [text for _, text in toklo.helper.MESSAGE_BOXES]}}))
    """.format(record=RECORD, accept=CHILD_ACCEPT, goes=textwrap.indent(textwrap.dedent(goes).strip(), " " * 8)),
        timeout=60)
    assert result.returncode == 0, result.stderr[-3000:]
    assert json.loads(result.stdout.strip().splitlines()[-1]) == {"page_alive": False, "tools": [], "messages": []}
    assert web.downloads == {}
