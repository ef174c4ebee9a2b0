"""The main window's behaviour against the stand-in product: closing with the Close button (proxy
check, saving, restart reminder) and with Escape, the Settings tab's check boxes, the online
switch, the proxy test through a recording proxy on loopback, the cache flush and the log view."""
import json
import os
import socket

import pytest
import shiboken2
from PySide2 import QtCore, QtGui

from conftest import WEB_HOST, WEB_PORT

RESTART_REMINDER = "You need to restart Nuke before the tool loading changes apply."
HTTP_MESSAGE = "Invalid http proxy. Please use the format XXX.XXX.XXX.XXX"
HTTPS_MESSAGE = "Invalid https proxy. Please use the format XXX.XXX.XXX.XXX"
PORT_MESSAGE = "Invalid port number. Only numbers are allowed here."
PROXY_KEYS = ("http_proxy", "http_proxy_port", "https_proxy", "https_proxy_port")
SAVED_KEYS = ("show_update_notification", "cache", "send_statistics") + PROXY_KEYS


def same(a, b):
    return a is not None and b is not None and shiboken2.getCppPointer(a) == shiboken2.getCppPointer(b)


def messages():
    import toklo.helper
    return [text for _, text in toklo.helper.MESSAGE_BOXES]


def log_text(tree):
    with open(tree.log_file, encoding="utf-8") as handle:
        return handle.read()


def escape(window):
    window.keyPressEvent(QtGui.QKeyEvent(QtCore.QEvent.KeyPress, QtCore.Qt.Key_Escape, QtCore.Qt.NoModifier))


@pytest.fixture(autouse=True)
def proxy_environment(monkeypatch):
    """The proxy variables that a save applies are gone again after each test."""
    for name in ("http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY"):
        monkeypatch.setenv(name, "")
        monkeypatch.delenv(name)


@pytest.fixture
def saves(helper, monkeypatch):
    """Records, in order, every setting written and every application of the proxy settings."""
    calls = []
    update, apply = helper.update_settings, helper.proxy_set_environment_variables

    def recording_update(key, value):
        calls.append((key, value))
        update(key, value)

    def recording_apply():
        calls.append("apply proxy")
        apply()

    monkeypatch.setattr(helper, "update_settings", recording_update)
    monkeypatch.setattr(helper, "proxy_set_environment_variables", recording_apply)
    return calls


@pytest.fixture
def helper(toklo_l):
    """The support module, whichever product tree the test made last."""
    import toklo.helper
    return toklo.helper


@pytest.fixture
def offline_tree(make_tree):
    return make_tree(settings={"online": "False"})


@pytest.fixture
def offline_window(toklo_l, offline_tree):
    return toklo_l.show("settings")


def fill_proxy(window, http="", http_port="", https="", https_port=""):
    for field, text in zip((window.input_http_proxy, window.input_http_proxy_port, window.input_https_proxy,
                            window.input_https_proxy_port), (http, http_port, https, https_port)):
        field.setText(text)


# --- Close and Escape ----------------------------------------------------------------------------

@pytest.mark.parametrize("fields, message", [
    (dict(http="abc"), HTTP_MESSAGE),
    (dict(http=" 10.0.0.1"), HTTP_MESSAGE),
    (dict(http="10.0.0.1", http_port="80a"), PORT_MESSAGE),
    (dict(https="proxy.example"), HTTPS_MESSAGE),
    (dict(https_port="-1"), PORT_MESSAGE),
    (dict(http_port="8 0", https="1.2.3"), PORT_MESSAGE),  # only the first bad field is reported
])
def test_close_with_a_bad_proxy_field_keeps_the_window_and_saves_nothing(offline_window, helper, saves, fields,
                                                                          message):
    import toklo.helper
    window = offline_window
    stored = helper.load_settings()
    fill_proxy(window, **fields)
    window.push_close.click()
    assert messages() == [message] and same(toklo.helper.MESSAGE_BOXES[0][0], window)
    assert window.isVisible() and saves == [] and helper.load_settings() == stored

    escape(window)  # Escape closes without checking or saving anything
    assert not window.isVisible() and saves == [] and messages() == [message]


def test_close_with_good_proxy_fields_saves_applies_and_closes(offline_window, helper, saves):
    import toklo.video
    window = offline_window
    fill_proxy(window, "10.0.0.1", "3128", "999.999.999.999", "0443")
    del toklo.video.CALLS[:]
    window.push_close.click()
    assert not window.isVisible() and messages() == []
    assert saves == [("show_update_notification", "True"), ("cache", "True"), ("send_statistics", "True"),
                     ("http_proxy", "10.0.0.1"), ("http_proxy_port", "3128"), ("https_proxy", "999.999.999.999"),
                     ("https_proxy_port", "0443"), "apply proxy"]
    assert os.environ["http_proxy"] == "http://10.0.0.1:3128"
    assert os.environ["https_proxy"] == "http://999.999.999.999:0443"
    assert toklo.video.CALLS == [("stop",)]


def test_a_failed_save_leaves_the_window_open(offline_window, helper, monkeypatch, offline_tree):
    window = offline_window
    written = []

    def update(key, value):
        if key == "https_proxy":
            raise OSError("settings file is read-only")
        written.append(key)

    monkeypatch.setattr(helper, "update_settings", update)
    window.tools_load_changed = True
    window.push_close.click()
    assert written == ["show_update_notification", "cache", "send_statistics", "http_proxy", "http_proxy_port"]
    assert window.isVisible() and messages() == []
    assert "settings file is read-only" in log_text(offline_tree)


@pytest.fixture
def tools_window(toklo_l, make_tree):
    make_tree(settings={"online": "False"}, tools=["ToolA_v1.0"])
    return toklo_l.show("installed tools")


def test_close_reminds_of_a_restart_after_the_window_closed(tools_window, helper, monkeypatch):
    window = tools_window
    box = window.checkbox_load
    box.click()
    box.click()  # ticked and unticked again: the reminder is still due
    assert window.tools_load_changed and helper.load_excludes() == []
    shown = []
    monkeypatch.setattr(helper, "show_message_box", lambda parent, text: shown.append(
        (shiboken2.getCppPointer(parent) == shiboken2.getCppPointer(window), parent.isVisible(), text)))
    window.push_close.click()
    assert shown == [(True, False, RESTART_REMINDER)]


def test_escape_and_other_closes_give_no_reminder(toklo_l, tools_window, helper, saves):
    window = tools_window
    window.checkbox_load.click()
    del saves[:]
    window.keyPressEvent(QtGui.QKeyEvent(QtCore.QEvent.KeyPress, QtCore.Qt.Key_F1, QtCore.Qt.NoModifier))
    assert window.isVisible()
    escape(window)
    assert not window.isVisible() and messages() == [] and saves == []
    window.show()
    toklo_l.show()  # show closes the window it replaces: no reminder either
    assert messages() == [] and saves == []


# --- the three check boxes -----------------------------------------------------------------------

@pytest.mark.parametrize("box", ["settings_checkbox_show_update", "check_send_statistics", "check_cache"])
def test_each_check_box_stores_the_whole_tab_unchecked(offline_window, helper, saves, box):
    window = offline_window
    fill_proxy(window, "not a proxy", "port?")
    checkbox = getattr(window, box)
    checkbox.setChecked(not checkbox.isChecked())
    expected = {"show_update_notification": "True", "cache": "True", "send_statistics": "True",
                "http_proxy": "not a proxy", "http_proxy_port": "port?", "https_proxy": "", "https_proxy_port": ""}
    expected[{"settings_checkbox_show_update": "show_update_notification", "check_send_statistics": "send_statistics",
              "check_cache": "cache"}[box]] = "False"
    assert saves == [(key, expected[key]) for key in SAVED_KEYS] + ["apply proxy"]
    assert messages() == [] and window.isVisible()
    stored = helper.load_settings()
    assert {key: stored[key] for key in SAVED_KEYS} == expected


# --- online switch -------------------------------------------------------------------------------

@pytest.mark.parametrize("start, position", [("True", (120, 80)), ("False", (0, 0))])
def test_the_online_switch_rebuilds_the_window_in_place(toklo_l, web, make_tree, helper, start, position):
    make_tree(settings={"online": start})
    old = toklo_l.show()
    old.move(*position)
    assert (old.x(), old.y()) == position
    old.input_http_proxy.setText("10.9.9.9")  # typed, never stored: dropped with the old window
    old.check_online_usage.click()

    new = toklo_l.tklr
    flipped = "False" if start == "True" else "True"
    assert helper.load_settings()["online"] == flipped
    assert not same(new, old) and new.isVisible() and not old.isVisible()
    assert (new.x(), new.y()) == position
    assert new.master_table.tabText(new.master_table.currentIndex()) == "Settings"
    assert new.check_online_usage.isChecked() == (flipped == "True") and new.web_con == (flipped == "True")
    assert new.input_http_proxy.text() == "" and helper.load_settings()["http_proxy"] == ""

    QtCore.QCoreApplication.sendPostedEvents(None, QtCore.QEvent.DeferredDelete)
    assert not shiboken2.isValid(old)  # released once its handler was over


# --- proxy test ----------------------------------------------------------------------------------

@pytest.fixture
def proxy():
    from standin.webservice import RecordingProxy
    with RecordingProxy("127.0.0.1", 0) as recording:
        yield recording


def closed_port():
    """A loopback port on which nothing listens (bound, never listening: connections are refused)."""
    sock = socket.socket()
    sock.bind(("127.0.0.1", 0))
    return sock


def test_the_proxy_test_reaches_the_web_service_through_the_proxy(toklo_l, web, helper, proxy):
    window = toklo_l.show("settings")
    fill_proxy(window, "127.0.0.1", str(proxy.port))
    window.push_check_http_proxy.click()
    address = "http://127.0.0.1:{}".format(proxy.port)
    assert messages() == ["Connected using proxy " + address]
    assert [(p.method, p.target) for p in proxy.journal] == [("CONNECT", "{}:{}".format(WEB_HOST, WEB_PORT))]
    assert helper.load_settings()["http_proxy_port"] == str(proxy.port)
    assert os.environ["https_proxy"] == address


def test_the_proxy_test_reports_a_proxy_that_does_not_answer(toklo_l, web, helper):
    window = toklo_l.show("settings")
    with closed_port() as sock:
        port = sock.getsockname()[1]
        fill_proxy(window, "127.0.0.1", str(port))
        window.push_check_http_proxy.click()
    assert messages() == ["An error occurred using proxy\nhttp://127.0.0.1:{}.\nConnection not successful. "
                          "Please choose a different proxy and/ or port.".format(port)]
    assert window.isVisible()


def test_the_proxy_test_never_shows_a_password(offline_window, helper, monkeypatch, offline_tree):
    monkeypatch.setattr(helper, "get_proxy", lambda human_readable=False: "http: http://ann:s3cr@t:x@10.0.0.1:3128, "
                                                                          "https: bob:pw@10.0.0.2:8443")
    offline_window.push_check_http_proxy.click()
    assert messages() == ["An error occurred using proxy\nhttp: http://ann:****@10.0.0.1:3128, https: "
                          "bob:****@10.0.0.2:8443.\nConnection not successful. Please choose a different proxy and/ "
                          "or port."]
    assert "s3cr" not in log_text(offline_tree)


def test_a_stored_proxy_password_is_shown_masked_and_kept_by_a_save(toklo_l, make_tree, helper, saves):
    make_tree(settings={"online": "False", "http_proxy": "http://ann:s3cret@10.0.0.1"})
    window = toklo_l.show("settings")
    assert window.input_http_proxy.text() == "http://ann:****@10.0.0.1"
    window.check_send_statistics.click()  # a save without validation
    assert ("http_proxy", "http://ann:s3cret@10.0.0.1") in saves
    window.input_http_proxy.setText("10.0.0.2")  # a text the user typed is saved as typed
    window.check_send_statistics.click()
    assert saves[-5] == ("http_proxy", "10.0.0.2")


@pytest.mark.parametrize("password", ["s3/cr et", "a@b, https: c:d"])
def test_a_stored_proxy_password_never_shows_whatever_it_holds(toklo_l, make_tree, helper, password):
    tree = make_tree(settings={"online": "False", "http_proxy": "http://ann:{}@10.0.0.1".format(password),
                               "http_proxy_port": "3128"})
    window = toklo_l.show("settings")
    window.push_check_http_proxy.click()
    (message,) = messages()
    shown = [window.input_http_proxy.text(), message, log_text(tree)]
    assert window.input_http_proxy.text() == "http://ann:****@10.0.0.1"
    assert "proxy test: no connection to the web service using proxy" in shown[2]
    for text in shown:
        for part in password.split(" "):
            assert part not in text, text


# --- cache flush and log view --------------------------------------------------------------------

def test_flush_empties_the_cache_folder_and_confirms_for_two_seconds(offline_window, offline_tree, qtbot):
    window, tree = offline_window, offline_tree
    os.makedirs(os.path.join(tree.cache_dir, "old"), exist_ok=True)
    for name in ("Keyvane_preview.png", os.path.join("old", "x.png")):
        with open(os.path.join(tree.cache_dir, name), "wb") as handle:
            handle.write(b"png")
    window.push_flush_cache.click()
    assert os.path.isdir(tree.cache_dir) and os.listdir(tree.cache_dir) == []
    assert window.push_flush_cache.text() == "flushed cache!"
    qtbot.wait(1500)
    assert window.push_flush_cache.text() == "flushed cache!"
    qtbot.waitUntil(lambda: window.push_flush_cache.text() == "flush cache", timeout=1500)


def test_flush_without_a_cache_folder_creates_none_and_is_logged(toklo_l, make_tree, qtbot):
    tree = make_tree(settings={"online": "False", "cache": "False"})
    window = toklo_l.show("settings")
    assert not os.path.exists(tree.cache_dir)
    window.push_flush_cache.click()
    assert not os.path.exists(tree.cache_dir) and window.push_flush_cache.text() == "flush cache"
    assert "the preview cache folder {} does not exist".format(tree.cache_dir) in log_text(tree)
    with pytest.raises(OSError):
        window.flush_cache()
    assert window.isVisible() and messages() == []


@pytest.mark.parametrize("kept", ["home folder", "tools directory", "maker's root folder"])
def test_flush_refuses_a_folder_that_is_no_cache(toklo_l, offline_tree, monkeypatch, kept):
    tree = offline_tree
    home = os.path.join(tree.base, "user_home")
    os.makedirs(home)
    monkeypatch.setenv("HOME", home)
    folder = {"home folder": home, "tools directory": tree.tools_dir, "maker's root folder": tree.maker_root}[kept]
    with open(os.path.join(folder, "keep.txt"), "w") as handle:
        handle.write("kept")
    tree.write_config(cache_dir=folder)
    window = toklo_l.show("settings")
    before = sorted(os.listdir(folder))
    window.push_flush_cache.click()
    assert sorted(os.listdir(folder)) == before and window.push_flush_cache.text() == "flush cache"
    assert "the preview cache folder {} is not flushed: it is or holds the {}".format(folder, kept) in log_text(tree)
    assert messages() == []


def test_show_log_swaps_the_log_view_and_the_filler(offline_window):
    window = offline_window
    button, log, filler = window.settings_push_show_log, window.textarea_log, window.stretch
    button.click()
    assert (button.text(), log.isVisible(), filler.isVisible()) == ("hide log", True, False)
    button.click()
    assert (button.text(), log.isVisible(), filler.isVisible()) == ("show log", False, True)


def test_huge_proxy_texts_are_masked_at_once(run_child):
    result = run_child("""
        import json
        from PySide2 import QtWidgets
        app = QtWidgets.QApplication([])
        import toklo.helper, toklo_l
        toklo.helper.record_message_boxes(True)
        toklo.helper.check_web_connection = lambda: False
        toklo.helper.update_settings("http_proxy", "http://ann:" + "x:y/" * (10 << 18) + "@10.0.0.1")
        # 256 KB whose many ":" reach no "@" before a "://": a backtracking pattern tries each of them
        # against the whole rest (and, compiled to machine code, gives up past some 50 KB, leaving
        # what it should have masked as it is).
        toklo.helper.get_proxy = lambda human_readable=False: "a:b" * (1 << 16) + "://h@10.0.0.1"
        window = toklo_l.show("settings")
        window.push_check_http_proxy.click()
        print(json.dumps({"shown": window.input_http_proxy.text(), "message": toklo.helper.MESSAGE_BOXES[0][1][:40]}))
    """, timeout=60, env={"QT_ENABLE_REGEXP_JIT": "0"})  # as where patterns are not compiled to machine code
    assert result.returncode == 0, result.stderr
    assert json.loads(result.stdout.strip().splitlines()[-1]) == {
        "shown": "http://ann:****@10.0.0.1", "message": "An error occurred using proxy\na:ba:ba:ba"}
