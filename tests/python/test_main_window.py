"""The main window as the artist meets it: show(), its construction order against the stand-in web
service, the header, the tabs, the Settings tab in its stored state, the tool tips and the picture
labels, driven on the offscreen platform."""
import os
import sys

import pytest
import shiboken2
from PySide2 import QtCore, QtGui, QtWidgets

from conftest import FIRST_RECORD, LAST_RECORD, LOG_WITH_NULS, WEB_HOST, WEB_PORT, unreadable_log, write_sparse_log

HOME_PAGE = "http://{}:{}".format(WEB_HOST, WEB_PORT)


@pytest.fixture
def offline(make_tree, monkeypatch):
    """A product tree whose web check answers no, whatever the settings hold; returns a maker of
    such trees (keyword arguments as make_tree)."""
    import toklo.helper
    monkeypatch.setattr(toklo.helper, "check_web_connection", lambda: False)
    return make_tree


def same(a, b):
    return a is not None and b is not None and shiboken2.getCppPointer(a) == shiboken2.getCppPointer(b)


def log_text(tree):
    with open(tree.log_file, encoding="utf-8") as handle:
        return handle.read()


def tab_texts(window):
    return [window.master_table.tabText(i) for i in range(window.master_table.count())]


def press(widget, button=QtCore.Qt.LeftButton):
    widget.mousePressEvent(QtGui.QMouseEvent(QtCore.QEvent.MouseButtonPress, QtCore.QPointF(2, 2), button, button,
                                             QtCore.Qt.NoModifier))


def requests(web):
    return [(e.method, e.path, e.action) for e in web.journal.entries()]


# --- show ----------------------------------------------------------------------------------------

def test_show_replaces_the_held_window(toklo_l, offline):
    offline()
    first = toklo_l.show()
    assert same(toklo_l.tklr, first) and first.isVisible()
    second = toklo_l.show()
    assert not same(first, second) and same(toklo_l.tklr, second)
    assert not first.isVisible() and second.isVisible()


@pytest.mark.parametrize("show_tab, index", [
    ("alltools", 0), ("ALLTOOLS", 0), ("no such tab", 0), ("all tools", 0), ("All Tools", 0),
    ("installed tools", 1), ("Installed Tools", 1), ("settings", 2), ("SeTTings", 2), ("blog", 3),
])
def test_show_selects_the_tab_named(toklo_l, offline, show_tab, index):
    offline()
    assert toklo_l.show(show_tab).master_table.currentIndex() == index
    assert toklo_l.show(show_tab=show_tab).master_table.currentIndex() == index


def test_show_moves_only_when_a_position_is_given(toklo_l, offline):
    offline()
    assert toklo_l.show(move=(0, 0)).pos() == QtCore.QPoint(0, 0)
    assert toklo_l.show("settings", (120, 80)).pos() == QtCore.QPoint(120, 80)
    for nothing in (None, (), []):
        window = toklo_l.show(move=nothing)
        assert window.isVisible() and window.pos() != QtCore.QPoint(120, 80)


def test_a_show_tab_that_is_not_text_fails_and_holds_no_window(toklo_l, offline):
    offline()
    first = toklo_l.show()
    with pytest.raises(TypeError):
        toklo_l.show(7)
    assert toklo_l.tklr is None and not first.isVisible()
    assert toklo_l.show() is not None


# --- construction against the web service ------------------------------------------------------

def test_first_online_window_asks_in_order_and_sends_statistics_once(toklo_l, web):
    window = toklo_l.show()
    assert requests(web) == [
        ("POST", "/route.php", "route"),  # the support module's web check
        ("POST", "/action.php", "load_tools_data"),
        ("POST", "/action.php", "load_all_tool_versions"),
    ] + [  # the catalogue table's preview pictures, in the order of the catalogue
        ("GET", "/tools/{}/preview.png".format(tool), None)
        for tool in ("Keyvane", "Grainsmith", "Camjolt", "Edgeweave", "Glintline")
    ] + [
        ("POST", "/action.php", "load_all_tool_versions"),  # the installed-tools table asks again
        ("POST", "/route.php", "route"),  # the blog asks the support module itself
        ("POST", "/action.php", "get_blog_content"),
        ("POST", "/action.php", "send_statistics"),
    ]
    assert window.web_con is True and toklo_l.STATISTICS_SENT is True
    assert len(window.get_db_tool_data()) == 6
    assert window.versions_list[-1].startswith("toklo@") and "/" not in "".join(window.versions_list)
    assert window.load_versions["versions_all_tools"] == "/".join(window.versions_list)
    web.journal.clear()
    toklo_l.show()
    assert [e.action for e in web.journal.entries()].count("send_statistics") == 0


def test_offline_window_sends_nothing_and_shows_the_no_web_page(toklo_l, web, make_tree):
    make_tree(settings={"online": "False"})
    window = toklo_l.show()
    assert web.journal.entries() == []
    assert window.web_con is False and window.get_db_tool_data() == {} and window.versions_list == []
    with pytest.raises(AttributeError):
        window.load_versions
    assert toklo_l.STATISTICS_SENT is False
    assert tab_texts(window) == ["All tools", "Installed tools", "Settings", "Blog"]
    page = window.master_table.widget(0)
    assert same(window.label_no_web.parent(), page) and window.label_no_web.isVisible()
    assert window.label_no_web.alignment() == QtCore.Qt.AlignHCenter | QtCore.Qt.AlignVCenter
    assert not window.label_no_web.pixmap().isNull()
    assert not window.group_alltools.isVisibleTo(window)
    assert window.table_blog_entries.rowCount() == 0
    # The first window of the run built online sends the statistics.
    make_tree()
    toklo_l.show()
    assert [e.action for e in web.journal.entries()].count("send_statistics") == 1


def test_online_window_shows_the_catalogue_group_on_its_first_tab(toklo_l, web):
    window = toklo_l.show()
    assert same(window.group_alltools.parent(), window.master_table.widget(0))
    assert window.group_alltools.isVisibleTo(window) and not window.label_no_web.isVisibleTo(window)
    assert window.input_tool_search.objectName() == "search" and window.input_tool_search.text() == ""


def test_a_version_answer_without_its_list_fails_the_window_and_the_next_show_works(toklo_l, web):
    toklo_l.show()
    web.script("load_all_tool_versions", body="@something_else:1\n")
    with pytest.raises(KeyError, match="versions_all_tools"):
        toklo_l.show()
    assert toklo_l.tklr is None
    web.clear_scripts()
    window = toklo_l.show()
    assert same(toklo_l.tklr, window)


def test_a_failed_statistics_request_is_logged_and_not_repeated(toklo_l, web, tree):
    web.script("send_statistics", status=500)
    window = toklo_l.show()
    assert window.isVisible() and toklo_l.STATISTICS_SENT is True
    assert "usage statistics could not be sent" in log_text(tree)
    web.journal.clear()
    toklo_l.show()
    assert "send_statistics" not in [e.action for e in web.journal.entries()]


def test_statistics_switched_off_are_not_sent_but_count_as_attempted(toklo_l, web, monkeypatch):
    monkeypatch.setenv("MORVEK_SEND_STATISTICS", "False")
    toklo_l.show()
    assert "send_statistics" not in [e.action for e in web.journal.entries()]
    assert toklo_l.STATISTICS_SENT is True


@pytest.mark.parametrize("cache, created", [("True", True), ("true", False), (None, False)])
def test_the_cache_folder_is_made_only_when_the_cache_is_on(toklo_l, offline, tmp_path, cache, created):
    tree = offline(settings={"cache": cache})
    cache_dir = str(tmp_path / "missing" / "preview_cache")  # the folder and its parent are missing
    tree.write_config(cache_dir=cache_dir)
    window = toklo_l.show()
    assert window.use_cache is created
    assert os.path.isdir(cache_dir) is created


def test_a_file_in_the_way_of_the_cache_folder_fails_the_window(toklo_l, offline):
    tree = offline(settings={"cache": "True"})
    with open(tree.cache_dir, "w"):
        pass
    with pytest.raises(OSError):
        toklo_l.show()
    assert toklo_l.tklr is None


# --- header ----------------------------------------------------------------------------------

def test_header_has_a_badge_per_tool_folder_and_the_logo_at_the_right(toklo_l, offline, browser):
    tree = offline(tools=["Keyvane_v1.1", "my_viewer_v1.0", "Keyvane_v1.2"])
    # A logo in the folder of the running interpreter wins over the plain one.
    versioned = os.path.join(tree.tools_dir, "Keyvane_v1.2", "cp{}{}".format(*sys.version_info[:2]),
                             "Keyvane", "icons")
    os.makedirs(versioned)
    QtGui.QImage(12, 34, QtGui.QImage.Format_ARGB32).save(os.path.join(versioned, "logo.png"))
    os.remove(os.path.join(tree.tools_dir, "my_viewer_v1.0", "my", "icons", "logo.png"))
    window = toklo_l.show()

    badges = window.badges
    # In the support module's order of the folders (sorted by name).
    assert window.tools_dir_in_folder == ["Keyvane_v1.1", "Keyvane_v1.2", "my_viewer_v1.0"]
    assert [b.url for b in badges] == [HOME_PAGE + "/Keyvane", HOME_PAGE + "/Keyvane", HOME_PAGE + "/my"]
    assert all(isinstance(b, toklo_l.PictureLabel) for b in badges)
    assert all(b.alignment() == QtCore.Qt.AlignCenter for b in badges)
    assert badges[1].pixmap().size() == QtCore.QSize(12, 34)
    assert not badges[0].pixmap().isNull() and badges[0].pixmap().size() != QtCore.QSize(12, 34)
    assert badges[2].pixmap().isNull()  # no logo: an empty picture, the badge keeps its place
    layout = window.tools_layout_top
    assert layout.count() == 5 and layout.itemAt(3).spacerItem() is not None
    assert same(layout.itemAt(4).widget(), window.label_logo)
    assert window.label_logo.url == HOME_PAGE and not window.label_logo.pixmap().isNull()

    press(badges[2], QtCore.Qt.RightButton)
    press(window.label_logo, QtCore.Qt.MiddleButton)
    assert browser.opened == [HOME_PAGE + "/my", HOME_PAGE]


def test_window_frame(toklo_l, offline):
    offline()
    window = toklo_l.show()
    assert window.size() == QtCore.QSize(1400, 860)
    assert window.minimumSize() == window.maximumSize() == QtCore.QSize(1400, 860)
    assert window.windowTitle() == "morvek toklo" and not window.windowIcon().isNull()
    assert window.badges == []
    assert window.push_close.text() == "Close" and same(window.focusWidget(), window.push_close)
    assert [b.text() for b in window.findChildren(QtWidgets.QPushButton) if b.text() == "Close"] == ["Close"]
    layout = window.master_layout
    assert layout.count() == 3 and layout.itemAt(0).layout() == window.tools_layout_top
    assert same(layout.itemAt(1).widget(), window.master_table) and same(layout.itemAt(2).widget(), window.push_close)
    assert not window.file_update_loader.isRunning()


# --- picture label ---------------------------------------------------------------------------

def test_picture_label_opens_its_address_on_any_press(toklo_l, offline, browser, tmp_path):
    offline()
    picture = str(tmp_path / "p.png")
    QtGui.QImage(5, 6, QtGui.QImage.Format_ARGB32).save(picture)
    label = toklo_l.PictureLabel(picture, "https://{}/Keyvane".format(WEB_HOST))
    assert label.pixmap().size() == QtCore.QSize(5, 6) and label.url == "https://{}/Keyvane".format(WEB_HOST)
    assert label.parent() is None and not label.hasScaledContents()
    for button in (QtCore.Qt.LeftButton, QtCore.Qt.RightButton, QtCore.Qt.MiddleButton):
        press(label, button)
    assert browser.opened == ["https://{}/Keyvane".format(WEB_HOST)] * 3
    missing = toklo_l.PictureLabel(str(tmp_path / "missing.png"), "http://x")
    assert missing.pixmap().isNull()


def test_picture_label_opens_only_web_addresses(toklo_l, tree, browser):
    label = toklo_l.PictureLabel("", "file:///etc/passwd")
    press(label)
    assert browser.opened == []
    assert "file:///etc/passwd" in log_text(tree)


# --- Settings tab ----------------------------------------------------------------------------

def test_settings_tab_rows_and_fields(toklo_l, offline):
    tree = offline(settings={"http_proxy": "10.0.0.1", "http_proxy_port": "8080", "https_proxy": "10.0.0.2",
                             "https_proxy_port": "8443"})
    window = toklo_l.show("settings")
    assert window.input_toklo_root.toPlainText() == os.path.join(tree.base, "maker")
    assert window.input_toklo_root.isReadOnly() and window.input_toklo_root.height() == 30
    assert window.input_machine_id.toPlainText() == "02:00:5e:10:00:01" and window.input_machine_id.isReadOnly()
    assert [window.input_http_proxy.text(), window.input_http_proxy_port.text()] == ["10.0.0.1", "8080"]
    assert not window.input_http_proxy.isReadOnly() and window.input_http_proxy.objectName() == "input_search"
    assert [window.input_https_proxy.text(), window.input_https_proxy_port.text()] == ["10.0.0.2", "8443"]
    assert not window.input_https_proxy.isVisible() and not window.input_https_proxy_port.isVisible()
    assert [w.text() for w in (window.label_toklo_root, window.label_http_proxy, window.label_http_proxy_port,
                               window.label_machine_id, window.push_check_http_proxy)] == [
        "toklo root: ", "HTTP proxy: ", "port: ", "machine id: ", "test"]
    column = window.layout_settings
    rows = [column.itemAt(i) for i in range(column.count())]
    assert [r.layout() for r in rows[:4]] == [window.layout_toklo_root, window.layout_http_proxy, window.layout_mid,
                                              window.layout_settings_bottom]
    assert same(rows[4].widget(), window.textarea_log) and same(rows[5].widget(), window.stretch)
    assert rows[6].layout() == window.layout_settings_bottom_push
    proxy_row = window.layout_http_proxy
    assert [proxy_row.stretch(i) for i in range(proxy_row.count())] == [1, 10, 1, 1, 0]
    buttons = window.layout_settings_bottom_push
    assert [buttons.itemAt(i).widget().text() for i in range(buttons.count())] == [
        "Visit morvek website", "Documentation", "Show changelog", "Support", "Send some feedback"]
    assert window.settings_push_website.objectName() == "actionButton"
    assert window.stretch.isVisible() and window.stretch.objectName() == "stretch"
    assert window.settings_push_show_log.text() == "show log" and window.settings_push_show_log.isVisible()
    assert not window.check_cache.isVisible() and not window.settings_label_cache.isVisible()
    assert window.push_flush_cache.text() == "flush cache" and window.push_flush_cache.property("style") == "medium_push"


@pytest.mark.parametrize("stored, no_web, boxes, online_enabled", [
    ({"cache": "True", "online": "True", "send_statistics": "True", "show_update_notification": "True"}, None,
     (True, True, True, True), True),
    ({"cache": "true", "online": "1", "send_statistics": "False", "show_update_notification": "yes"}, None,
     (False, False, False, False), True),
    ({"online": None}, None, (True, False, True, True), True),
    ({"online": "True"}, "1", (True, False, True, True), False),
    ({"online": "True"}, "True", (True, False, True, True), False),
    ({"online": "True"}, "true", (True, False, True, True), False),
    ({"online": "True"}, "TRUE", (True, True, True, True), True),
    ({"online": "True"}, "yes", (True, True, True, True), True),
    ({"online": "True"}, "", (True, True, True, True), True),
])
def test_switches_show_the_stored_flags(toklo_l, offline, monkeypatch, helper, stored, no_web, boxes,
                                        online_enabled):
    offline(settings=stored)
    if no_web is not None:
        monkeypatch.setenv("MORVEK_NO_WEB", no_web)
    before = helper.load_settings()
    window = toklo_l.show("settings")
    assert (window.check_cache.isChecked(), window.check_online_usage.isChecked(),
            window.check_send_statistics.isChecked(), window.settings_checkbox_show_update.isChecked()) == boxes
    assert window.check_online_usage.isEnabled() is online_enabled
    assert ("#444444" in window.check_online_usage.styleSheet()) is (not online_enabled)
    assert helper.load_settings() == before  # building stores nothing and opens no other window
    assert same(toklo_l.tklr, window)


def test_a_missing_proxy_key_keeps_the_window_from_opening(toklo_l, offline, monkeypatch, helper):
    offline()
    stored = helper.load_settings

    for key in ("http_proxy", "http_proxy_port", "https_proxy", "https_proxy_port"):
        monkeypatch.setattr(helper, "load_settings", lambda key=key: {k: v for k, v in stored().items() if k != key})
        with pytest.raises(KeyError, match=key):
            toklo_l.show()
        assert toklo_l.tklr is None


def test_machine_id_is_empty_when_no_address_is_found(toklo_l, offline):
    offline(mac="none")
    window = toklo_l.show("settings")
    assert window.input_machine_id.toPlainText() == ""


def test_log_view_shows_the_log_as_plain_text(toklo_l, offline):
    tree = offline()
    with open(tree.log_file, "wb") as handle:
        handle.write(b"<b>not bold</b> <img src='x.png'>\nbad \xff byte\n" + b"x" * 200000 + b"\n")
    window = toklo_l.show()
    text = window.textarea_log.toPlainText()
    assert text.startswith("<b>not bold</b> <img src='x.png'>\nbad \ufffd byte\n")
    assert len(text) == len("<b>not bold</b> <img src='x.png'>\nbad \ufffd byte\n") + 200001
    assert window.textarea_log.isReadOnly() and not window.textarea_log.isVisible()


@pytest.mark.parametrize("log", ["NULs", "3 GB"])
def test_log_view_shows_the_end_of_the_log_whatever_it_holds(toklo_l, offline, log):
    tree = offline()
    if log == "NULs":
        with open(tree.log_file, "wb") as handle:
            handle.write(LOG_WITH_NULS)
        shown = FIRST_RECORD + b"2024-01-01 00:00:01  cut off" + LAST_RECORD
    else:
        write_sparse_log(tree.log_file, 3 << 30)
        shown = (b"[Earlier records are left out: the log holds 3221225472 bytes, of which the last 2 MB are shown.]\n"
                 + LAST_RECORD)
    window = toklo_l.show("settings")
    assert window.textarea_log.toPlainText() == shown.decode()


@pytest.mark.parametrize("how", ["missing", "a folder"])
def test_a_log_that_cannot_be_read_leaves_the_window_saying_why(toklo_l, offline, monkeypatch, helper, tmp_path, how):
    offline()
    log = str(tmp_path / "toklo.log")
    unreadable_log(log, how)
    monkeypatch.setattr(helper, "get_log_file", lambda: log)
    window = toklo_l.show("settings")
    text = window.textarea_log.toPlainText()
    assert text.startswith("The log cannot be shown: cannot ") and log in text, text


# --- tool tips -------------------------------------------------------------------------------

TIPS = [
    ("label_toklo_root", "toklo_root"), ("input_toklo_root", "toklo_root"), ("label_http_proxy", "http_proxy"),
    ("input_http_proxy", "http_proxy"), ("input_http_proxy_port", "http_proxy_port"),
    ("push_check_http_proxy", "http_proxy_test"), ("label_machine_id", "machine_id"),
    ("input_machine_id", "machine_id"), ("check_cache", "enable_cache"), ("push_flush_cache", "flush_cache"),
    ("settings_checkbox_show_update", "show_update_notifications"), ("check_online_usage", "use_online"),
    ("check_send_statistics", "send_statistics"), ("settings_push_show_log", "show_log"),
    ("settings_push_website", "visit_morvek_website"), ("settings_push_docs", "visit_docs"),
    ("settings_push_send_feedback", "feedback"),
]
UNTIPPED = ["label_http_proxy_port", "input_https_proxy", "input_https_proxy_port", "settings_label_cache",
            "textarea_log", "settings_push_changelog", "settings_push_support", "push_close"]


@pytest.mark.parametrize("no_web", [None, "0", "TRUE", "1", "True", "true"])
def test_tool_tips_come_from_the_table(toklo_l, offline, monkeypatch, no_web):
    from toklo.tooltips import TOOLTIPS
    offline()
    if no_web is not None:
        monkeypatch.setenv("MORVEK_NO_WEB", no_web)
    window = toklo_l.show()
    disabled = no_web in ("1", "True", "true")
    for member, key in TIPS:
        expected = TOOLTIPS[key]
        if member == "check_online_usage" and disabled:
            expected = "Currently disabled on your machine via environment variable MORVEK_NO_WEB"
        assert getattr(window, member).toolTip() == expected, member
    assert [getattr(window, member).toolTip() for member in UNTIPPED] == [""] * len(UNTIPPED)


def test_a_missing_tool_tip_keeps_the_window_from_opening(toklo_l, offline, monkeypatch):
    import toklo.tooltips
    offline()
    monkeypatch.delitem(toklo.tooltips.TOOLTIPS, "feedback")
    with pytest.raises(KeyError, match="feedback"):
        toklo_l.show()
    assert toklo_l.tklr is None


# --- wiring ----------------------------------------------------------------------------------

def test_building_runs_no_handler_and_the_link_buttons_open_their_pages(toklo_l, offline, browser, helper):
    tree = offline(settings={"online": "True"})
    before = helper.load_settings()
    window = toklo_l.show()
    assert helper.load_settings() == before and "not available" not in log_text(tree)
    for button in (window.settings_push_website, window.settings_push_docs, window.settings_push_support):
        button.click()
    window.go_web("ignored", 1)
    assert browser.opened == [HOME_PAGE, HOME_PAGE + "/tokloTut", "https://{}:{}/support".format(WEB_HOST, WEB_PORT),
                              HOME_PAGE]
    assert window.isVisible() and helper.load_settings() == before


# --- the neighbours the window builds ------------------------------------------------------------

def video_calls():
    import toklo.video
    return list(toklo.video.CALLS)


def test_every_close_stops_the_detail_video(toklo_l, offline):
    offline()
    window = toklo_l.show()
    import toklo.video
    del toklo.video.CALLS[:]  # the show above closed the window held before
    window.keyPressEvent(QtGui.QKeyEvent(QtCore.QEvent.KeyPress, QtCore.Qt.Key_Escape, QtCore.Qt.NoModifier))
    assert video_calls() == [("stop",)] and not window.isVisible()
    window.show()
    window.close()
    assert video_calls() == [("stop",)] * 2
    toklo_l.show()  # show closes the window it replaces
    assert video_calls() == [("stop",)] * 3


def test_online_window_shows_the_catalogue_and_the_detail_pages_first_record(toklo_l, web):
    window = toklo_l.show()
    page, table = window.tool_information, window.tool_table
    assert same(page.toklo_panel, window) and same(table.toklo_panel, window)
    assert page.maximumWidth() == 700 and table.rowCount() == 5
    assert page.get_tool_name() != "" and ("set", page.get_tool_name()) in video_calls()
    page_address = shiboken2.getCppPointer(page)[0]
    layout = window.layout_alltools_main
    assert layout.itemAt(0).layout() == window.layout_tools_table
    assert shiboken2.getCppPointer(layout.itemAt(1).widget())[0] == page_address
    assert window.alltools_layout_main.stretch(0) == 5
    column = window.layout_installedtools
    assert [column.stretch(i) for i in range(3)] == [0, 5, 0]
    assert shiboken2.getCppPointer(column.itemAt(2).widget())[0] == shiboken2.getCppPointer(
        window.file_update_progress)[0]
    assert not window.file_update_progress.isVisible()


def test_search_field_is_wired_only_online(toklo_l, web, make_tree):
    window = toklo_l.show()
    window.input_tool_search.setText("key")
    assert window.get_search() == "key"
    make_tree(settings={"online": "False"})
    offline_window = toklo_l.show()
    offline_window.input_tool_search.setText("key")
    assert offline_window.get_search() == ""


def test_the_update_signals_drive_the_progress_display(toklo_l, offline, qapp):
    offline()
    window = toklo_l.show("installed tools")
    window.sig_action_listener.emit(["toggle_update_progress", "progress_show"])
    assert window.file_update_progress.isVisible()
    window.sig_update_download_status.emit([40, "Keyvane (1/1) 40% (0.40MB / 1.00MB)"])
    assert window.file_update_progress.download_progress.value() == 40
    window.sig_action_listener.emit(["toggle_update_progress", "progress_hide"])
    assert not window.file_update_progress.isVisible()


def test_a_replaced_window_lives_until_its_update_worker_has_finished(toklo_l, offline, helper, monkeypatch,
                                                                      qtbot, tmp_path):
    import threading
    offline()
    release = threading.Event()

    class SlowDownload:
        """Four bytes, handed out once the test lets them go."""

        def __init__(self):
            self.left = b"data"

        def getheaders(self):
            return [("Content-Length", "4")]

        def read(self, n):
            release.wait(10)
            block, self.left = self.left[:n], self.left[n:]
            return block

    monkeypatch.setattr(helper, "urlopen", lambda url, return_content=True: SlowDownload())
    old = toklo_l.show()
    loader = old.file_update_loader
    loader.set_download_data(mode="update", url="https://h/t.zip", file_tmp=str(tmp_path / "t.zip"), tool_name="t")
    loader.start()
    qtbot.waitUntil(loader.isRunning, timeout=2000)
    toklo_l.show()
    assert not old.isVisible()
    QtCore.QCoreApplication.sendPostedEvents(None, QtCore.QEvent.DeferredDelete)
    assert old.get_search() == ""  # still there while its worker runs
    release.set()
    qtbot.waitUntil(lambda: not shiboken2.isValid(old) or not loader.isRunning(), timeout=5000)

    def released():
        QtCore.QCoreApplication.sendPostedEvents(None, QtCore.QEvent.DeferredDelete)
        with pytest.raises(RuntimeError, match="already deleted"):
            old.get_search()

    qtbot.waitUntil(released, timeout=5000)
