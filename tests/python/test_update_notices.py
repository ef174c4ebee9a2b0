"""The update check and the update pop-up as Python sees them: what the pop-up shows, how each
way of dismissing it ends, and the module variable that holds it."""
import pytest
import shiboken2
from PySide2 import QtCore, QtGui, QtTest, QtWidgets

MESSAGE = "There is a tool update available for:\n "


@pytest.fixture
def no_main_window(toklo_l):
    """No main window held when the test starts."""
    if toklo_l.tklr is not None:
        toklo_l.tklr.close()
        toklo_l.tklr.deleteLater()
        toklo_l.tklr = None


@pytest.fixture
def offline(make_tree, no_main_window):
    return make_tree(settings={"online": "False"})


@pytest.fixture
def helper(toklo_l):
    """The support module, pointed at whichever tree the test built last."""
    import toklo.helper
    return toklo.helper


@pytest.fixture
def nuke_window(helper, monkeypatch):
    """Nuke's main window as the support module reports it: [x, y, right, bottom]."""
    corner = [10, 20, 1500, 900]
    monkeypatch.setattr(helper, "nuke_window_coordinates", lambda: list(corner))
    return corner


def same(a, b):
    return a is not None and b is not None and shiboken2.getCppPointer(a) == shiboken2.getCppPointer(b)


def tick_fade(popup, ticks):
    """Runs the fade timer's ticks by hand."""
    popup.timer_fade_out.stop()
    for _ in range(ticks):
        popup.timer_fade_out.timeout.emit()


def notification_setting(helper):
    return helper.load_settings()["show_update_notification"]


def test_the_pop_up_as_built(toklo_l, offline, helper, nuke_window):
    names = ["Keyvane", "<b>Cam</b>jolt"]
    popup = toklo_l.UpdateNotification(names)
    assert isinstance(popup, QtWidgets.QWidget) and popup.parent() is None
    assert popup.objectName() == "Notification_Window" and popup.windowTitle() == ""
    flags = popup.windowFlags()
    assert flags & QtCore.Qt.FramelessWindowHint and flags & QtCore.Qt.WindowStaysOnTopHint
    assert popup.minimumSize() == popup.maximumSize() == QtCore.QSize(400, 110)
    assert popup.windowOpacity() == pytest.approx(0.8)
    assert popup.styleSheet() == helper.STYLE_SHEET
    # Placed at the bottom right of Nuke's window, not shown yet, already sliding.
    assert not popup.isVisible() and popup.pos() == QtCore.QPoint(1500 - 430, 900 - 110)
    assert popup.timer_position.isActive() and popup.timer_position.interval() == 5
    assert not popup.timer_fade_out.isActive() and popup.quit_ is False and popup.offset == 30
    assert popup.tools_list == names

    assert (popup.push_close.text(), popup.push_close.objectName()) == ("x", "not_x")
    assert popup.checkbox_no_notification.text() == "don't show this message again."
    assert not popup.checkbox_no_notification.isChecked()
    assert popup.label_pic.objectName() == "UpdateNotificationLogo" and not popup.label_pic.pixmap().isNull()
    assert popup.label_pic.alignment() == QtCore.Qt.AlignTop
    assert (popup.label_name.text(), popup.label_name.objectName()) == ("morvek - vfx tools", "blue")
    # The pop-up is polished when it is built (its message is fitted to its fonts): the shared style
    # sheet's text size has taken the place of the title font's own.
    assert popup.label_name.font().bold()
    assert popup.font_name.bold() and popup.font_name.pointSize() == 14 and popup.font_message.italic()
    # Names from the web service are shown as they are, never as markup.
    assert popup.label_message.text() == MESSAGE + "Keyvane, <b>Cam</b>jolt"
    assert popup.label_message.textFormat() == QtCore.Qt.PlainText and popup.label_message.wordWrap()
    assert popup.label_message.font().italic()

    assert same(popup.layout(), popup.layout_master)
    assert same(popup.layout_master.itemAt(0).widget(), popup.label_pic)
    assert same(popup.layout_master.itemAt(1).layout(), popup.layout_content)
    assert [same(popup.layout_top.itemAt(i).widget(), w) for i, w in enumerate([popup.label_name, popup.push_close])] == [True, True]
    assert same(popup.layout_content.itemAt(0).layout(), popup.layout_top)
    assert same(popup.layout_content.itemAt(1).widget(), popup.label_message)
    assert same(popup.layout_content.itemAt(2).widget(), popup.checkbox_no_notification)
    popup.timer_position.stop()


@pytest.mark.parametrize("names", [[], ["Keyvane " * 40 + "end"] * 6], ids=["no tools", "a long list"])
def test_the_pop_up_keeps_its_size_and_shows_the_check_box_only_for_tools(toklo_l, offline, nuke_window, names):
    popup = toklo_l.UpdateNotification(names)
    popup.timer_position.stop()
    popup.show()
    assert popup.size() == QtCore.QSize(400, 110)
    # (How a list that does not fit is cut: test_window_fit.py.)
    assert popup.label_message.text() == "" if not names else popup.label_message.text().startswith(MESSAGE)
    assert popup.checkbox_no_notification.isVisible() == bool(names)
    assert popup.layout_content.count() == (3 if names else 2)
    assert popup.label_pic.isVisible() and popup.label_name.isVisible() and popup.push_close.isVisible()
    popup.close()


def test_a_pop_up_that_cannot_be_built_or_placed_fails_and_a_bad_logo_is_left_empty(toklo_l, offline, helper,
                                                                                   monkeypatch, nuke_window):
    first = toklo_l.show_notification(["Keyvane"])
    monkeypatch.setattr(helper, "load_icons", lambda: {"icon_logo": ""})
    with pytest.raises(KeyError, match="icon_morvek_logo"):
        toklo_l.show_notification(["Camjolt"])
    assert not first.isVisible()
    with pytest.raises(AttributeError):
        toklo_l.notification  # forgotten, and nothing new held

    def no_window():
        raise RuntimeError("no main window")

    monkeypatch.setattr(helper, "load_icons", lambda: {"icon_morvek_logo": "/nowhere/logo.png"})
    assert toklo_l.UpdateNotification(["Keyvane"]).label_pic.pixmap().isNull()
    monkeypatch.setattr(helper, "nuke_window_coordinates", no_window)
    with pytest.raises(RuntimeError, match="no main window"):
        toklo_l.UpdateNotification(["Keyvane"])
    monkeypatch.setattr(helper, "nuke_window_coordinates", lambda: [0, 0, 1500])
    with pytest.raises(IndexError):
        toklo_l.UpdateNotification(["Keyvane"])


def test_a_second_pop_up_replaces_the_first(toklo_l, offline, nuke_window):
    first = toklo_l.show_notification(["Keyvane"])
    assert isinstance(first, toklo_l.UpdateNotification) and first.isVisible()
    assert same(toklo_l.notification, first)
    second = toklo_l.show_notification(tools_list=["Camjolt"])
    assert second.isVisible() and not first.isVisible()
    assert same(toklo_l.notification, second) and toklo_l.notification.tools_list == ["Camjolt"]
    QtCore.QCoreApplication.sendPostedEvents(None, QtCore.QEvent.DeferredDelete)
    with pytest.raises(RuntimeError, match="already deleted"):
        first.isVisible()
    with pytest.raises(TypeError):
        toklo_l.show_notification("Keyvane")  # a list of names, not one text


def tick_box(popup):
    popup.checkbox_no_notification.click()


def untick_box(popup):
    box = popup.checkbox_no_notification
    box.blockSignals(True)
    box.setChecked(True)
    box.blockSignals(False)
    box.click()


# How the artist dismisses the pop-up: whether the main window opens, and the stored setting.
DISMISSALS = [
    ("press on the message", lambda p: QtTest.QTest.mouseClick(p.label_message, QtCore.Qt.LeftButton), True, "True"),
    ("press on the logo", lambda p: QtTest.QTest.mouseClick(p.label_pic, QtCore.Qt.LeftButton), True, "True"),
    ("right press on x", lambda p: QtTest.QTest.mouseClick(p.push_close, QtCore.Qt.RightButton), True, "True"),
    ("double press", lambda p: QtTest.QTest.mouseDClick(p.label_name, QtCore.Qt.LeftButton), True, "True"),
    ("x", lambda p: QtTest.QTest.mouseClick(p.push_close, QtCore.Qt.LeftButton), False, "True"),
    ("ticking the box", tick_box, False, "False"),
    ("unticking the box", untick_box, False, "False"),
    ("x, then a press", lambda p: (p.push_close.click(), QtTest.QTest.mouseClick(p.label_message, QtCore.Qt.LeftButton)),
     False, "True"),
    ("a press, then x and the box", lambda p: (QtTest.QTest.mouseClick(p.label_message, QtCore.Qt.LeftButton),
                                               p.push_close.click(), tick_box(p)), True, "False"),
]


@pytest.mark.parametrize("how, opens, stored", [d[1:] for d in DISMISSALS], ids=[d[0] for d in DISMISSALS])
def test_each_dismissal_fades_out_and_only_a_press_opens_the_main_window(toklo_l, offline, helper, nuke_window,
                                                                      how, opens, stored):
    popup = toklo_l.show_notification(["Keyvane"])
    popup.timer_position.stop()
    how(popup)
    assert notification_setting(helper) == stored  # stored at once, before the fade
    assert popup.timer_fade_out.isActive() and popup.timer_fade_out.interval() == 20
    tick_fade(popup, 8)
    assert popup.isVisible() and toklo_l.tklr is None and not popup.quit_
    tick_fade(popup, 1)  # the ninth tick: one fade, however many dismissals
    assert not popup.isVisible() and popup.quit_ is True
    window = toklo_l.tklr
    if opens:
        assert isinstance(window, toklo_l.Toklor) and window.isVisible()
        tabs = window.master_table
        assert tabs.tabText(tabs.currentIndex()) == "Installed tools"
    else:
        assert window is None
    # Later ticks and dismissals neither close again nor open another window.
    QtTest.QTest.mouseClick(popup.label_message, QtCore.Qt.LeftButton)
    popup.notification_fade_out(True)
    tick_fade(popup, 3)
    assert same(toklo_l.tklr, window) if opens else toklo_l.tklr is None
    assert not popup.isVisible()


def test_the_fade_runs_on_its_own_timer(toklo_l, offline, nuke_window, qtbot):
    popup = toklo_l.show_notification(["Keyvane"])
    QtTest.QTest.mouseClick(popup.label_message, QtCore.Qt.LeftButton)
    qtbot.waitUntil(lambda: toklo_l.tklr is not None, timeout=2000)
    assert not popup.isVisible() and popup.windowOpacity() == 0 and not popup.timer_fade_out.isActive()
    # The slide ran to its rest position meanwhile.
    height = QtGui.QGuiApplication.primaryScreen().size().height()
    qtbot.waitUntil(lambda: not popup.timer_position.isActive(), timeout=2000)
    assert popup.pos().y() < height - 140


def test_the_check_announces_outdated_tools_and_the_manager_from_the_web_service(toklo_l, web, make_tree,
                                                                                nuke_window, helper):
    # The sample catalogue lists Keyvane v1.2, Camjolt v1.10, Edgeweave v1.0, Glintline v3.2 and
    # the manager v2.3.1; the tree's manager folder is toklo_v2.3.0.
    make_tree(tools=["Camjolt_v1.9", "Keyvane_v1.2", "Edgeweave_v0.9", "Glintline_v3.0--"])
    assert toklo_l.show_updates("ignored") is None
    popup = toklo_l.notification
    assert popup.isVisible() and popup.tools_list == ["Camjolt", "Edgeweave", "toklo"]
    assert popup.label_message.text() == MESSAGE + "Camjolt, Edgeweave, toklo"
    assert [e.form for e in web.journal.entries(action="load_all_tool_versions")] == [
        {"a": "load_all_tool_versions"}]


def test_the_check_asks_nothing_while_notices_are_off(toklo_l, web, make_tree, nuke_window):
    make_tree(tools=["Camjolt_v1.9"], settings={"show_update_notification": "False"})
    before = toklo_l.show_notification([])
    toklo_l.show_updates()
    assert same(toklo_l.notification, before)
    assert web.journal.entries(action="load_all_tool_versions") == []
