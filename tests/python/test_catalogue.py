"""The catalogue and the detail page as Python sees them, with the stand-in platform and the
stand-in web service: the preview caches, a missing picture, the search through the table, the
detail page's installed state, a dragged record, and the download display."""
import os
import re

import pytest
import shiboken2
from PySide2 import QtCore, QtGui, QtTest, QtWidgets

PREVIEW = "/tools/{}/preview.png"


@pytest.fixture
def catalogue(toklo_l, web):
    """The stand-in's catalogue as the module reads it."""
    return toklo_l.get_tools_data()


def window_with(toklo_l, make_tree, records, **tree_options):
    """A main window built offline (it loads nothing itself) that holds the given catalogue."""
    make_tree(settings={"online": "False"}, **tree_options)
    window = toklo_l.Toklor()
    window.set_db_tool_data(list(records))
    return window


def previews_asked(web, name):
    return [r for r in web.journal.entries(method="GET") if r.path == PREVIEW.format(name)]


def log_lines(helper):
    with open(helper.get_log_file(), encoding="utf-8") as handle:
        return [line.split("  ", 1)[1].rstrip("\n") for line in handle if "  " in line]


def names(table):
    """The tool names the rows show."""
    labels = [table.cellWidget(row, 1).label_name for row in range(table.rowCount())]
    return [re.fullmatch(r"<font color=#2e88a6><b>(.*)</b></font>", label.text()).group(1) for label in labels]


# --- preview pictures ------------------------------------------------------------------------------

def test_disk_cache_fetches_a_picture_once_and_keeps_it(toklo_l, web, helper):
    os.makedirs(helper.get_cache_dir())
    first = toklo_l.PreviewImage("@tool_name:Keyvane@tool_public:1", True)
    cached = os.path.join(helper.get_cache_dir(), "Keyvane_preview.png")
    assert len(previews_asked(web, "Keyvane")) == 1
    assert os.listdir(helper.get_cache_dir()) == ["Keyvane_preview.png"]
    assert log_lines(helper) == ["cached image to: " + cached]
    assert not first.pixmap().isNull() and first.size() == QtCore.QSize(266, 150)

    second = toklo_l.PreviewImage("@tool_name:Keyvane", True)
    assert len(previews_asked(web, "Keyvane")) == 1 and len(log_lines(helper)) == 1
    assert not second.pixmap().isNull()
    assert second.tool == "@tool_name:Keyvane"


def test_memory_cache_fetches_once_per_run_and_writes_no_file(toklo_l, web, helper):
    toklo_l.PREVIEW_IMAGE_DATA = {}
    for _ in range(2):
        image = toklo_l.PreviewImage("@tool_name:Camjolt", False)
        assert not image.pixmap().isNull()
    assert len(previews_asked(web, "Camjolt")) == 1
    assert toklo_l.PREVIEW_IMAGE_DATA["Camjolt"].startswith(b"\x89PNG")
    assert not os.path.exists(helper.get_cache_dir())
    assert log_lines(helper) == []


@pytest.mark.parametrize("use_cache", [True, False])
def test_a_missing_picture_leaves_the_label_empty_and_is_logged(toklo_l, web, helper, use_cache):
    os.makedirs(helper.get_cache_dir())
    toklo_l.PREVIEW_IMAGE_DATA = {}
    image = toklo_l.PreviewImage("@tool_name:Unheard", use_cache)  # the server answers 404
    assert image.pixmap().isNull()
    assert len(previews_asked(web, "Unheard")) == 1
    (line,) = log_lines(helper)
    assert line.startswith("preview picture of 'Unheard' not available:") and "404" in line
    assert os.listdir(helper.get_cache_dir()) == [] and "Unheard" not in toklo_l.PREVIEW_IMAGE_DATA


def test_an_unsafe_name_is_not_fetched(toklo_l, web, helper):
    os.makedirs(helper.get_cache_dir())
    for name in ("..", "../../etc", "a\\b"):
        image = toklo_l.PreviewImage("@tool_name:" + name, True)
        assert image.pixmap().isNull()
    assert web.journal.entries(method="GET") == []
    assert os.listdir(helper.get_cache_dir()) == []
    assert len(log_lines(helper)) == 3


# --- the table -------------------------------------------------------------------------------------

def test_the_table_lists_searches_and_reverses_the_windows_list(toklo_l, web, make_tree, catalogue, helper):
    window = window_with(toklo_l, make_tree, catalogue)
    table = toklo_l.ToolTable(window)
    assert table.cellWidget(0, 1) is None  # built offline: not filled
    table.populate_tool_table()
    assert names(table) == ["Keyvane", "Grainsmith", "Camjolt", "Edgeweave", "Glintline"]
    assert window.get_db_tool_data() == list(reversed(catalogue)) == table.tool_data
    assert isinstance(table.tool_info, toklo_l.ToolInfoShort)
    assert isinstance(table.label_preview_image, toklo_l.PreviewImage)

    window.set_search("**HAZE")
    table.populate_tool_table()
    assert names(table) == ["Depthhaze"]  # the tool that is not public

    open(os.path.join(helper.get_morvek_root_dir(), "morvek_show_non_public.txt"), "w").close()
    window.set_search("")
    table.populate_tool_table()
    assert "Depthhaze" in names(table) and table.rowCount() == len(catalogue)


def test_a_missing_picture_does_not_stop_the_table(toklo_l, web, make_tree):
    records = ["@tool_name:Keyvane@tool_public:1", "@tool_name:Unheard@tool_public:1"]
    window = window_with(toklo_l, make_tree, records)
    window.web_con, window.settings = True, {"cache": "False"}
    table = toklo_l.ToolTable(window)  # online: it fills itself
    assert names(table) == ["Keyvane", "Unheard"] and table.use_cache is False
    assert table.cellWidget(1, 0).pixmap().isNull()
    assert not table.cellWidget(0, 0).pixmap().isNull()


def test_an_unwritable_log_stops_neither_the_window_nor_its_pictures(toklo_l, web, helper, monkeypatch, capfd):
    def write_log(text):
        raise PermissionError(13, "Permission denied", helper.get_log_file())

    monkeypatch.setattr(helper, "write_log", write_log)
    window = toklo_l.show()  # online, with the preview cache on
    assert window.isVisible() and helper.load_settings()["cache"] == "True"
    table = window.tool_table
    assert names(table) == ["Keyvane", "Grainsmith", "Camjolt", "Edgeweave", "Glintline"]
    assert all(not table.cellWidget(row, 0).pixmap().isNull() for row in range(table.rowCount()))
    # Each record that could not be written goes to standard error once, with the reason.
    reports = [line for line in capfd.readouterr().err.splitlines() if line.startswith("toklo: the log could not")]
    assert sorted(reports) == sorted(
        "toklo: the log could not be written ([Errno 13] Permission denied: '{}'); the record "
        "was: cached image to: {}".format(helper.get_log_file(), os.path.join(helper.get_cache_dir(), name + "_preview.png"))
        for name in names(table))


# --- the detail page -------------------------------------------------------------------------------

def test_the_page_sorts_the_catalogue_and_shows_the_installed_state(toklo_l, web, make_tree, catalogue):
    import toklo.video
    window = window_with(toklo_l, make_tree, catalogue, tools=["Keyvane_v1.2", "Camjolt_v1.9"],
                         excludes=["Camjolt_v1.9"])
    page = toklo_l.ToolInformationDetail(window)
    assert window.get_db_tool_data() == sorted(catalogue)
    assert page.tooldata == sorted(catalogue)[-1] == page.get_tool_data()
    assert page.tool_download_status.isHidden()
    with pytest.raises(AttributeError):
        page.installed_tools

    keyvane, camjolt = (next(r for r in catalogue if "@tool_name:%s@" % n in r) for n in ("Keyvane", "Camjolt"))
    page.load_information(keyvane)
    assert not page.label_installed_info.isHidden() and page.installed_tools == ["Keyvane"]
    assert page.get_tool_name() == "Keyvane" and page.get_tool_vimeo_link_nr().isdigit()
    assert "Keyvane" in page.info.toPlainText()
    page.load_information(camjolt)  # installed, but Nuke does not load it
    assert page.label_installed_info.isHidden() and not page.push_buy.isHidden()
    assert toklo.video.CALLS[-2:] == [("set", "Keyvane"), ("set", "Camjolt")]
    assert isinstance(page.video, QtWidgets.QWidget)


def test_a_dragged_record_is_shown_and_the_drop_refused(toklo_l, make_tree):
    window = window_with(toklo_l, make_tree, [])
    page = toklo_l.ToolInformationDetail(window)
    data = QtCore.QMimeData()
    data.setText("@tool_name:Glintline@tool_description:streaks")
    event = QtGui.QDragEnterEvent(QtCore.QPoint(4, 4), QtCore.Qt.MoveAction, data, QtCore.Qt.LeftButton,
                                  QtCore.Qt.NoModifier)
    QtWidgets.QApplication.sendEvent(page, event)
    assert not event.isAccepted()
    assert page.get_tool_name() == "Glintline" and page.info.toPlainText() == "streaks"


def test_the_pages_display_follows_its_signals(toklo_l, make_tree):
    window = window_with(toklo_l, make_tree, [])
    page = toklo_l.ToolInformationDetail(window)
    display = page.tool_download_status
    assert isinstance(display, toklo_l.ToolDownloadStatus)
    page.sig_action_listener.emit(["toggle_download_info", "show_download"])
    page.sig_update_download_status.emit([42, "demo (1/1) 42% (5.24MB / 12.35MB)"])
    assert not display.isHidden()
    assert display.download_progress.value() == 42
    assert display.info_download.text() == "demo (1/1) 42% (5.24MB / 12.35MB)"
    page.update_download_status([7], "ignored")  # no status pair: nothing changes, nothing raised
    page.update_download_status(None)
    assert display.download_progress.value() == 42
    page.execute_action_listener(["toggle_download_info", "show_title"], "extra")
    assert display.isHidden()
    with pytest.raises(TypeError):
        page.toggle_download_info(mode="show_title", other=1)
    assert window.execute_action_listener(["toggle_download_info", "show_download"], "extra") is None
