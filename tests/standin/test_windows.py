import os

from PySide2 import QtCore, QtGui, QtWidgets

import nuke


def close_next_modal(texts):
    def close():
        box = QtWidgets.QApplication.activeModalWidget()
        texts.append(box.text() if box is not None else None)
        if box is not None:
            box.done(0)
    QtCore.QTimer.singleShot(0, close)


def test_message_boxes_are_recorded_or_shown(helper, qapp):
    window = QtWidgets.QWidget()
    helper.record_message_boxes(True)
    helper.show_message_box(window, "Installation finished successfully.")
    helper.show_message_box(None, "second")
    assert helper.MESSAGE_BOXES == [(window, "Installation finished successfully."), (None, "second")]

    helper.record_message_boxes(False)
    shown = []
    close_next_modal(shown)
    helper.show_message_box(window, "shown for real")  # hidden parent is fine
    assert shown == ["shown for real"]
    assert len(helper.MESSAGE_BOXES) == 2


def test_nuke_records_calls_and_resets(qapp):
    nuke.reset()
    nuke.pluginAddPath("/tools/ToolA_v1.0")
    nuke.message("sent")
    assert nuke.PLUGIN_PATHS == ["/tools/ToolA_v1.0"]
    assert nuke.MESSAGES == ["sent"]
    assert nuke.env["NukeVersionString"] == "15.1v3"

    nuke.SHOW_MESSAGES = True
    shown = []
    close_next_modal(shown)
    nuke.message("Thank you for your feedback.")
    assert shown == ["Thank you for your feedback."]

    nuke.env["NukeVersionString"] = "13.0v1"
    nuke.reset()
    assert (nuke.PLUGIN_PATHS, nuke.MESSAGES, nuke.SHOW_MESSAGES) == ([], [], False)
    assert nuke.env["NukeVersionString"] == "15.1v3"


def colour_of(widget):
    widget.ensurePolished()
    return widget.palette().color(widget.foregroundRole()).name()


def face_of(button):
    return button.grab().toImage().pixelColor(4, button.height() // 2).name()


def test_style_sheet_reaches_object_names_and_style_values(helper, qapp):
    window = QtWidgets.QWidget()
    layout = QtWidgets.QVBoxLayout(window)
    action = QtWidgets.QPushButton("install")
    action.setObjectName("actionButton")
    update = QtWidgets.QPushButton("update available")
    update.setProperty("actionButton", "true")
    plain = QtWidgets.QPushButton("Close")
    grey = QtWidgets.QLabel("go online to update")
    grey.setProperty("style", "grey")
    blue = QtWidgets.QLabel("morvek - vfx tools")
    blue.setObjectName("blue")
    for widget in (action, update, plain, grey, blue):
        layout.addWidget(widget)
    helper.set_style_sheet(window)
    window.adjustSize()

    accent = helper.PALETTE["@ACCENT@"]
    assert face_of(action) == accent
    assert face_of(update) == accent
    assert face_of(plain) == helper.PALETTE["@BUTTON@"]
    assert colour_of(grey) == helper.PALETTE["@TEXT_GREY@"]
    assert colour_of(blue) == accent


STYLED_NAMES = [
    "#actionButton", "#actionButton_disabled", "#search", "#input_search", "#stretch", "#tool_info",
    "#info_installed", "#line", "#Notification_Window", "#not_x", "#blue", "#UpdateNotificationLogo",
    "#DownloadToolChooser", '[style="transparent"]', '[style="settings_label"]', '[style="medium_push"]',
    '[style="grey"]', '[style="blog_wrapper"]', '[style="blog_entry_title"]', '[style="blog_date"]',
    '[style="blog_entry_body"]', '[style="blog_entry_browse"]', '[actionButton="true"]']


def test_style_sheet_covers_every_name_the_windows_use(helper):
    assert [name for name in STYLED_NAMES if name not in helper.STYLE_SHEET] == []


def test_icons_are_real_pictures(helper, qapp):
    icons = helper.load_icons()
    assert set(icons) >= {"icon_splashscreen", "icon_logo", "icon_no_web", "icon_morvek_logo", "icon_info"}
    assert helper.ICONS["icon_info"] == icons["icon_info"]
    for path in icons.values():
        assert os.path.isabs(path)
        assert not QtGui.QImage(path).isNull(), path
    assert QtGui.QImage(icons["icon_splashscreen"]).size() == QtCore.QSize(900, 346)


def test_icon_map_follows_the_product_root(make_tree):
    make_tree()
    import toklo.helper as helper
    icons = helper.ICONS
    second = make_tree()
    assert helper.ICONS is icons
    assert helper.ICONS["icon_info"].startswith(second.product_root)


def test_window_placement(helper, qapp):
    left, top, right, bottom = helper.nuke_window_coordinates()
    screen = QtGui.QGuiApplication.primaryScreen().availableGeometry()
    assert (left, top, right, bottom) == (screen.x(), screen.y(), screen.x() + screen.width(),
                                          screen.y() + screen.height())
    window = QtWidgets.QWidget()
    window.resize(300, 200)
    helper.position_window(window)
    assert window.frameGeometry().center() == screen.center()
    window.move(0, 0)
    helper.center_window(window)
    assert window.frameGeometry().center() == screen.center()


def test_force_update_view_lays_out_now(helper, qapp):
    window = QtWidgets.QWidget()
    layout = QtWidgets.QVBoxLayout(window)
    window.show()
    label = QtWidgets.QLabel("Downloading")
    layout.addWidget(label)
    helper.force_update_view()
    assert label.isVisible() and label.geometry().height() > 0
    window.close()


def test_video_widget_records_calls(helper, qapp):
    import toklo.video as video
    del video.CALLS[:]
    player = video.VIDEO_PLAYER_WIDGET()
    player.set("ToolA")
    player.stop()
    assert video.CALLS == [("set", "ToolA"), ("stop",)]
    assert player.label_title.text() == "ToolA"
    assert not player.grab().isNull()


def test_every_tooltip_key_has_a_text(helper):
    from toklo.tooltips import TOOLTIPS
    keys = {"toklo_root", "http_proxy", "http_proxy_port", "http_proxy_test", "machine_id", "enable_cache",
            "flush_cache", "show_update_notifications", "use_online", "send_statistics", "show_log",
            "visit_morvek_website", "visit_docs", "feedback"}
    assert keys <= set(TOOLTIPS)
    assert all(TOOLTIPS[key].strip() for key in keys)
