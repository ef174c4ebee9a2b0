"""Start-up as Nuke runs it: init() when Nuke starts, load() from the menu, and the splash."""
import datetime
import json
import os
import stat
import time

import pytest
import shiboken2
from PySide2 import QtCore, QtGui, QtTest, QtWidgets
from conftest import ACTION_URL, WEB_PORT

# Variables init() may set; each test gets them back as they were.
SET_BY_INIT = ("MORVEK_SEND_STATISTICS", "MORVEK_ROUTE", "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY")


@pytest.fixture
def env(toklo_l, monkeypatch):
    """The environment as a test finds it afterwards, and no main window held yet."""
    for name in SET_BY_INIT + ("MORVEK_NO_WEB", "MORVEK_USE_LEGACY_API"):
        monkeypatch.setenv(name, "")
        monkeypatch.delenv(name)
    if toklo_l.tklr is not None:
        toklo_l.tklr.close()
        toklo_l.tklr.deleteLater()
        toklo_l.tklr = None
    return monkeypatch


@pytest.fixture
def nuke():
    import nuke
    return nuke


def offline(make_tree, **options):
    return make_tree(settings={"online": "False"}, **options)


def waiting_script(tree, text="# new loader\n"):
    folder = os.path.join(tree.product_root, "int")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "load_version.py")
    with open(path, "w", encoding="utf-8") as handle:
        handle.write(text)
    return path


def read(path):
    with open(path, encoding="utf-8") as handle:
        return handle.read()


def escape():
    return QtGui.QKeyEvent(QtCore.QEvent.KeyPress, QtCore.Qt.Key_Escape, QtCore.Qt.NoModifier)


def same(a, b):
    return a is not None and b is not None and shiboken2.getCppPointer(a) == shiboken2.getCppPointer(b)


# ---------------------------------------------------------------- init

def test_init_does_what_nuke_needs_at_start(toklo_l, make_tree, env, nuke):
    tree = make_tree(tools=["Keyvane_v1.1", "Camjolt_v1.9", "Edgeweave_v1.0"], excludes=["Camjolt_v1.9"],
                     settings={"send_statistics": "False", "http_proxy": "10.0.0.1", "http_proxy_port": "3128"})
    waiting = waiting_script(tree)
    os.chmod(waiting, 0o750)
    env.setenv("MORVEK_USE_LEGACY_API", "")
    env.setenv("MORVEK_NO_WEB", "1")

    assert toklo_l.init("ignored", 2) is None

    assert read(tree.loader_script) == "# new loader\n"
    assert stat.S_IMODE(os.stat(tree.loader_script).st_mode) == 0o750
    assert not os.path.exists(os.path.join(tree.product_root, "int"))
    assert os.environ["MORVEK_SEND_STATISTICS"] == "False"
    assert os.environ["MORVEK_ROUTE"] == "http://localhost:{}/action_.php".format(WEB_PORT)
    assert nuke.PLUGIN_PATHS == [tree.tools_dir + "/Edgeweave_v1.0", tree.tools_dir + "/Keyvane_v1.1"]
    assert "session started, machine id 02:00:5e:10:00:01" in read(tree.log_file)
    assert os.environ["http_proxy"] == "http://10.0.0.1:3128"


def test_init_with_a_named_argument_does_nothing(toklo_l, make_tree, env, nuke):
    tree = make_tree(tools=["Keyvane_v1.1"])
    waiting_script(tree)
    before = read(tree.loader_script)
    with pytest.raises(TypeError):
        toklo_l.init(now=True)
    assert read(tree.loader_script) == before and nuke.PLUGIN_PATHS == []
    assert "session started" not in read(tree.log_file)


def test_a_dev_marker_keeps_the_loader_script(toklo_l, make_tree, env):
    tree = make_tree()
    waiting_script(tree)
    open(os.path.join(tree.product_root, ".dev"), "w").close()
    before = read(tree.loader_script)
    toklo_l.patch_load_version_module()
    assert read(tree.loader_script) == before
    assert os.path.isdir(os.path.join(tree.product_root, "int"))


def test_a_failed_replacement_keeps_the_script_is_logged_and_ends_init(toklo_l, make_tree, env, nuke):
    tree = make_tree(tools=["Keyvane_v1.1"])
    os.makedirs(os.path.join(tree.product_root, "int", "load_version.py"))  # a folder, not the script
    before = read(tree.loader_script)
    with pytest.raises(OSError, match="load_version.py"):
        toklo_l.init()
    assert read(tree.loader_script) == before
    assert "was not replaced" in read(tree.log_file)
    assert nuke.PLUGIN_PATHS == []  # the later steps did not run


@pytest.mark.parametrize("breaks, error", [
    ("settings without send_statistics", KeyError),
    ("no MAC address", ValueError),
    ("Nuke refuses the second folder", RuntimeError),
])
def test_a_failing_step_reaches_the_caller_and_ends_init(toklo_l, make_tree, env, nuke, breaks, error):
    tree = make_tree(tools=["A_v1.0", "B_v1.0"], mac="none" if breaks == "no MAC address" else "02:00:5e:10:00:01")
    import toklo.helper
    if breaks == "settings without send_statistics":
        env.setattr(toklo.helper, "load_settings", lambda: {"online": "True"})
    if breaks == "Nuke refuses the second folder":
        def refuse(path, addToSysPath=True):
            if path.endswith("B_v1.0"):
                raise RuntimeError("refused")
            nuke.PLUGIN_PATHS.append(path)
        env.setattr(nuke, "pluginAddPath", refuse)
    with pytest.raises(error):
        toklo_l.init()
    assert "session started" not in read(tree.log_file)
    expected = [tree.tools_dir + "/A_v1.0"] if breaks == "Nuke refuses the second folder" else []
    if breaks == "no MAC address":
        expected = [tree.tools_dir + "/A_v1.0", tree.tools_dir + "/B_v1.0"]
    assert nuke.PLUGIN_PATHS == expected


def visible_pop_ups(toklo_l):
    return [w for w in QtWidgets.QApplication.topLevelWidgets()
            if isinstance(w, toklo_l.UpdateNotification) and w.isVisible()]


def test_the_update_check_runs_once_2000_ms_after_init(toklo_l, web, make_tree, env, qtbot):
    make_tree(tools=["Camjolt_v1.9"])
    env.setenv("MORVEK_ROUTE", ACTION_URL)  # env took it away
    armed = time.monotonic()
    toklo_l.init()
    env.setenv("MORVEK_NO_WEB", "1")
    toklo_l.init()  # not armed
    assert web.journal.entries(action="load_all_tool_versions") == [] and visible_pop_ups(toklo_l) == []
    qtbot.waitUntil(lambda: bool(visible_pop_ups(toklo_l)), timeout=4000)
    assert time.monotonic() - armed >= 1.99
    qtbot.wait(300)
    (popup,) = visible_pop_ups(toklo_l)
    assert same(popup, toklo_l.notification) and popup.tools_list == ["Camjolt", "toklo"]
    assert len(web.journal.entries(action="load_all_tool_versions")) == 1


def test_an_update_check_that_fails_in_its_timer_is_logged_and_shows_nothing(toklo_l, web, tree, env, qtbot):
    env.setenv("MORVEK_ROUTE", ACTION_URL)
    web.script("load_all_tool_versions", status=500)
    with pytest.raises(toklo_l.HTTPStatusError):
        toklo_l.show_updates("ignored")  # called directly, the failure reaches the caller
    toklo_l.init()
    qtbot.waitUntil(lambda: "show_updates" in read(tree.log_file), timeout=4000)
    qtbot.wait(300)
    assert read(tree.log_file).count("error in show_updates") == 1
    assert visible_pop_ups(toklo_l) == []


def test_load_tools_on_its_own(toklo_l, make_tree, env, nuke):
    tree = make_tree(tools=["A_v1.0"])
    toklo_l.load_tools("ignored")
    assert nuke.PLUGIN_PATHS == [tree.tools_dir + "/A_v1.0"]


# ---------------------------------------------------------------- the splash and load

def test_the_splash_as_built(toklo_l, make_tree, env):
    offline(make_tree)
    splash = toklo_l.Loader()
    assert isinstance(splash, QtWidgets.QWidget) and splash.parent() is None
    assert splash.windowFlags() & QtCore.Qt.FramelessWindowHint
    assert not splash.windowFlags() & QtCore.Qt.WindowStaysOnTopHint
    assert splash.size() == QtCore.QSize(900, 346) and splash.windowOpacity() == 0
    assert splash.property("style") == "transparent"
    assert splash.timer.isActive() and splash.timer.interval() == 1 and toklo_l.Loader.FADE_INTERVAL == 0.02
    assert splash.label_title.text() == "v2.3.0"
    first, notice = splash.label_legal.text().split("\n", 1)
    assert first == "toklo v2.3.0" and str(datetime.date.today().year) in notice
    assert splash.label_loading.text() == "loading data..."
    assert splash.label_url.text() == "localhost:{}".format(WEB_PORT) and splash.label_url.textFormat() == QtCore.Qt.PlainText
    assert not splash.label_bg.pixmap().isNull()
    for label in (splash.label_title, splash.label_legal, splash.label_loading, splash.label_url):
        assert same(label.parent(), splash.label_bg)
    assert splash.layout_master.count() == 1 and same(splash.layout_master.itemAt(0).widget(), splash.label_bg)
    splash.timer.stop()


def test_the_fade_opens_the_main_window_on_the_tick_that_reaches_full_opacity(toklo_l, make_tree, env):
    offline(make_tree)
    splash = toklo_l.Loader()
    splash.timer.stop()  # ticks by hand
    splash.show()
    ticks, opacities = 0, []
    while toklo_l.tklr is None:
        splash.fade_in()
        ticks += 1
        opacities.append(splash.windowOpacity())
        assert ticks < 100
    assert ticks == 51 and opacities[-1] == 1.0
    assert all(abs(b - a - 0.02) < 0.004 for a, b in zip([0.0] + opacities, opacities[:-1]))
    assert isinstance(toklo_l.tklr, toklo_l.Toklor) and toklo_l.tklr.isVisible()
    assert not splash.isVisible() and not splash.timer.isActive()


def test_load_fades_in_then_opens_the_main_window_and_places_the_splash(toklo_l, make_tree, env, qtbot):
    offline(make_tree)
    import toklo.helper
    placed = []
    env.setattr(toklo.helper, "position_window", placed.append)
    assert toklo_l.load("from", "the menu") is None
    splash = toklo_l.loader
    assert isinstance(splash, toklo_l.Loader) and splash.isVisible() and splash.windowOpacity() == 0
    qtbot.waitUntil(lambda: toklo_l.tklr is not None, timeout=5000)
    assert not splash.isVisible() and splash.windowOpacity() == 1.0 and not splash.timer.isActive()
    assert toklo_l.tklr.isVisible()
    assert placed == []
    qtbot.waitUntil(lambda: len(placed) > 0, timeout=2000)
    assert same(placed[0], splash)


def test_escape_dismisses_the_splash_and_other_keys_do_nothing(toklo_l, make_tree, env, qtbot):
    offline(make_tree)
    import toklo.helper
    placed = []
    env.setattr(toklo.helper, "position_window", placed.append)
    toklo_l.load()
    splash = toklo_l.loader
    QtTest.QTest.keyClick(splash, QtCore.Qt.Key_A)
    assert splash.timer.isActive() and splash.isVisible()
    splash.keyPressEvent(escape())
    assert not splash.isVisible() and not splash.timer.isActive()
    opacity = splash.windowOpacity()
    qtbot.waitUntil(lambda: len(placed) > 0, timeout=2000)  # the placement still runs, on the closed splash
    assert same(placed[0], splash) and toklo_l.tklr is None and splash.windowOpacity() == opacity


def test_a_second_load_places_the_newest_splash_and_leaves_the_first(toklo_l, make_tree, env, qtbot):
    offline(make_tree)
    import toklo.helper
    placed = []
    env.setattr(toklo.helper, "position_window", placed.append)
    toklo_l.load()
    first = toklo_l.loader
    first.keyPressEvent(escape())
    toklo_l.load()
    second = toklo_l.loader
    assert not same(first, second) and second.isVisible()
    qtbot.waitUntil(lambda: len(placed) == 2, timeout=2500)
    assert all(same(p, second) for p in placed)
    assert toklo_l.tklr is not None  # the second splash ran to its end
    assert not shiboken2.isValid(first)  # the closed first splash was let go


def test_load_with_a_named_argument_or_a_splash_that_cannot_be_built_opens_nothing(toklo_l, make_tree, env, qtbot):
    offline(make_tree)
    import toklo.helper
    placed = []
    env.setattr(toklo.helper, "position_window", placed.append)
    with pytest.raises(TypeError):
        toklo_l.load(tab="settings")
    env.setattr(toklo.helper, "load_icons", lambda: {"icon_logo": ""})
    with pytest.raises(KeyError):
        toklo_l.load()
    assert not [w for w in QtWidgets.QApplication.topLevelWidgets() if isinstance(w, toklo_l.Loader) and w.isVisible()]
    qtbot.wait(1200)
    assert placed == [] and toklo_l.tklr is None


def test_a_main_window_that_cannot_be_built_closes_the_splash_and_says_why(toklo_l, make_tree, env, qtbot):
    tree = offline(make_tree)
    import toklo.helper
    placed = []
    env.setattr(toklo.helper, "position_window", placed.append)
    toklo_l.load()
    splash = toklo_l.loader

    def broken():
        raise RuntimeError("broken support module")

    # The splash has its picture already; the main window cannot be built.
    env.setattr(toklo.helper, "get_tools_dir", broken)
    qtbot.waitUntil(lambda: "error in Loader.fade_in" in read(tree.log_file), timeout=5000)
    assert not splash.isVisible() and not splash.timer.isActive()
    assert toklo_l.tklr is None
    assert toklo.helper.MESSAGE_BOXES == [
        (None, "The tool manager could not open:\nbroken support module\nThe log file has the details.")]


def test_a_splash_that_goes_while_it_opens_the_main_window_is_not_touched_again(run_child):
    # Two loads; Escape reaches the first splash inside an event loop that its own fade runs while
    # the main window is built, so the splash is deleted before its fade returns. The second splash,
    # which the placements are for, is deleted before they run.
    result = run_child("""
        import json
        import shiboken2
        from PySide2 import QtCore, QtGui, QtWidgets
        app = QtWidgets.QApplication([])
        import toklo.helper, toklo_l
        stored = toklo.helper.load_settings
        toklo.helper.load_settings = lambda: dict(stored(), online="False")

        toklo_l.load()
        first = toklo_l.loader
        toklo_l.load()
        second = toklo_l.loader
        real_force_update_view = toklo.helper.force_update_view
        def force_update_view():
            if shiboken2.isValid(first) and first.timer.isActive() is False and first.isVisible():
                QtWidgets.QApplication.postEvent(
                    first, QtGui.QKeyEvent(QtCore.QEvent.KeyPress, QtCore.Qt.Key_Escape, QtCore.Qt.NoModifier))
            real_force_update_view()
        toklo.helper.force_update_view = force_update_view
        placed = []
        toklo.helper.position_window = placed.append
        second.deleteLater()
        def done():
            if toklo_l.tklr is not None and toklo_l.tklr.isVisible():
                app.quit()
            else:
                QtCore.QTimer.singleShot(50, done)
        QtCore.QTimer.singleShot(1100, done)  # after the placements
        QtCore.QTimer.singleShot(30000, app.quit)
        app.exec_()
        print(json.dumps({"first": shiboken2.isValid(first), "second": shiboken2.isValid(second), "placed": placed,
                          "window": toklo_l.tklr is not None and toklo_l.tklr.isVisible()}))
    """, timeout=60)
    assert result.returncode == 0, result.stderr[-3000:]
    assert "Traceback" not in result.stderr
    assert json.loads(result.stdout.strip().splitlines()[-1]) == {
        "first": False, "second": False, "placed": [], "window": True}


def test_two_loads_leave_one_main_window(toklo_l, make_tree, env, qtbot):
    # The second splash may open its window from inside the first one's (the support module's
    # force_update_view runs the event loop while a window is built): one of them stays.
    offline(make_tree)
    toklo_l.load()
    toklo_l.load()
    qtbot.waitUntil(lambda: not any(isinstance(w, toklo_l.Loader) and w.isVisible()
                                    for w in QtWidgets.QApplication.topLevelWidgets()), timeout=10000)
    windows = [w for w in QtWidgets.QApplication.topLevelWidgets() if isinstance(w, toklo_l.Toklor) and w.isVisible()]
    assert windows == [toklo_l.tklr]
