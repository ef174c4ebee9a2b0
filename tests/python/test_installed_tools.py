"""The "Installed tools" tab from Python, against the stand-in product: the manager's row, the
load check boxes editing the real settings file, and a confirmed uninstall."""
import os
import xml.etree.ElementTree as ET

import pytest
import shiboken2
from PySide2 import QtCore, QtWidgets


def answer_next_box(button_text, seen):
    """Clicks `button_text` on the next modal message box, recording what it showed."""
    tries = [0]

    def poll():
        box = QtWidgets.QApplication.activeModalWidget()
        if isinstance(box, QtWidgets.QMessageBox) and box.isVisible():
            seen["title"] = box.windowTitle()
            seen["text"] = box.text()
            seen["buttons"] = [b.text() for b in box.buttons()]
            for button in box.buttons():
                if button.text() == button_text:
                    button.click()
                    return
        tries[0] += 1
        if tries[0] < 2000:
            QtCore.QTimer.singleShot(5, poll)

    QtCore.QTimer.singleShot(0, poll)


@pytest.fixture
def product(make_tree):
    return make_tree(settings={"online": "False"}, tools=["ToolA_v1.0", "ToolB_v2.0"], excludes=["ToolB_v2.0"])


@pytest.fixture
def window(toklo_l, product):
    return toklo_l.show()


@pytest.fixture
def support(product):
    import toklo.helper
    return toklo.helper


def test_manager_row_from_python(toklo_l, window):
    window.table_toklo = QtWidgets.QTableWidget(window)
    window.load_toklo_install_data("ignored", 1)
    table = window.table_toklo
    assert [table.horizontalHeaderItem(i).text() for i in range(5)] == ["", "tool", "version", "load", "update"]
    assert table.cellWidget(0, 1).text() == "toklo"
    assert table.cellWidget(0, 2).text() == "2.3.0"
    assert not table.cellWidget(0, 0).pixmap().isNull()  # the product's own logo
    assert window.label_load.text() == toklo_l.ALWAYS_LOAD
    assert window.label_update.text() == "please connect to the web to\nupdate or download manually"
    assert window.push_update is None

    window.table_installed_tools = QtWidgets.QTableWidget(window)
    window.load_installed_tools()
    assert window.table_installed_tools.columnCount() == 6


def test_load_boxes_edit_the_settings_file(window, support, capfd):
    settings_before = support.load_settings()
    box = QtWidgets.QCheckBox(window)
    box.setObjectName("ToolA_v1.0")
    box.setChecked(False)
    window.update_tools_load(box, 0)
    assert capfd.readouterr().out == "<tool>ToolA_v1.0</tool>\n"
    assert window.tools_load_changed is True
    assert support.load_excludes() == ["ToolB_v2.0", "ToolA_v1.0"]
    assert support.get_tools_to_load() == []

    box.setObjectName("ToolB_v2.0")
    box.setChecked(True)
    window.update_tools_load(box)
    assert support.load_excludes() == ["ToolA_v1.0"]
    assert support.load_settings() == settings_before


def test_a_change_that_cannot_be_stored_is_shown_and_logged(window, product, support, monkeypatch):
    path = support.get_settings_xml()
    with open(path, "rb") as handle:
        before = handle.read()

    class DiskFull(OSError):
        pass

    def failing_write(*args):
        raise DiskFull("no space left")

    monkeypatch.setattr(support, "write_xml", failing_write)
    box = QtWidgets.QCheckBox(window)
    box.setObjectName("ToolA_v1.0")
    box.setChecked(False)
    window.update_tools_load(box)
    with open(path, "rb") as handle:
        assert handle.read() == before
    assert window.tools_load_changed is True

    monkeypatch.undo()
    with open(path, "wb") as handle:
        handle.write(b"<toklo><settings/></toklo>")
    window.update_tools_load(box)
    assert ET.parse(path).getroot().find("exclude") is None

    shown = [text for _, text in support.MESSAGE_BOXES]
    assert len(shown) == 2
    assert shown[0].startswith("Whether Nuke loads ToolA_v1.0 could not be stored in the settings file.\n")
    assert "no space left" in shown[0] and "no exclusion list" in shown[1]
    with open(product.log_file, encoding="utf-8") as handle:
        log = handle.read()
    assert log.count("load selection: the change of ToolA_v1.0 was not stored: ") == 2


def test_confirmed_uninstall_removes_reports_and_reopens(toklo_l, window, product, support):
    button = QtWidgets.QPushButton(window)
    button.setObjectName("ToolA_v1.0")
    seen = {}
    answer_next_box("Uninstall ToolA", seen)
    window.uninstall_tool(button, False)

    assert seen["title"] == "Uninstall ToolA"
    assert seen["buttons"] == ["Uninstall ToolA", "Cancel"]
    assert not os.path.exists(os.path.join(product.tools_dir, "ToolA_v1.0"))
    assert os.path.isdir(os.path.join(product.tools_dir, "ToolB_v2.0"))
    assert [text for _, text in support.MESSAGE_BOXES] == ["Successfully uninstalled ToolA."]
    with open(product.log_file, encoding="utf-8") as handle:
        log = handle.read()
    records = ["<uninstall tool='ToolA'>", "delete settings dir: False (False)", "remove tools dir: True",
               "</uninstall tool='ToolA'>"]
    positions = [log.find(record) for record in records]
    assert -1 not in positions and positions == sorted(positions)
    # The window was replaced by a new one.
    assert toklo_l.tklr is not None
    assert shiboken2.getCppPointer(toklo_l.tklr) != shiboken2.getCppPointer(window)
    assert not window.isVisible()


def test_a_failure_is_reported_with_its_own_text_and_the_folder_kept(toklo_l, window, product, support, monkeypatch):
    def no_home():
        raise OSError("home folder unavailable")

    monkeypatch.setattr(support, "get_morvek_home_dir", no_home)
    button = QtWidgets.QPushButton(window)
    button.setObjectName("ToolA_v1.0")
    answer_next_box("Uninstall ToolA", {})
    window.uninstall_tool(button)

    assert os.path.isdir(os.path.join(product.tools_dir, "ToolA_v1.0"))
    assert [text for _, text in support.MESSAGE_BOXES] == [
        "An error occurred while trying to uninstall ToolA.\nhome folder unavailable\n\n"
        "Please try it again. If this error persist, please contact the morvek support."]
    assert toklo_l.tklr is not None
    assert shiboken2.getCppPointer(toklo_l.tklr) != shiboken2.getCppPointer(window)
