"""The module's classes as Python sees them: bases, construction, members, signals, lifetime."""
import pytest
import shiboken2
from PySide2 import QtCore, QtGui, QtTest, QtWidgets

CLASSES = [
    ("Loader", QtWidgets.QWidget), ("Toklor", QtWidgets.QWidget), ("Notice", QtWidgets.QDialog),
    ("FeedbackWindow", QtWidgets.QDialog), ("DownloadToolChooser", QtWidgets.QDialog),
    ("ToolTable", QtWidgets.QTableWidget), ("PreviewImage", QtWidgets.QLabel),
    ("ToolInfoShort", QtWidgets.QWidget), ("ToolInformationDetail", QtWidgets.QWidget),
    ("ToolDownloadStatus", QtWidgets.QWidget), ("PictureLabel", QtWidgets.QLabel),
    ("UpdateNotification", QtWidgets.QWidget), ("ToolVersionChanges", QtWidgets.QDialog),
    ("FramelessWindow", QtWidgets.QDialog), ("ChangelogWindow", QtWidgets.QDialog),
    ("FileLoader", QtCore.QThread),
]


def test_every_class_is_declared_on_its_qt_base(toklo_l):
    for name, base in CLASSES:
        cls = getattr(toklo_l, name)
        assert issubclass(cls, base), name
        assert cls.__module__ == "toklo_l" and cls.__name__ == name
    assert issubclass(toklo_l.ChangelogWindow, toklo_l.FramelessWindow)


def offline(make_tree):
    return make_tree(settings={"online": "False"})


def test_show_returns_the_held_window_as_a_widget_and_a_toklor(toklo_l, make_tree):
    offline(make_tree)
    window = toklo_l.show()
    assert isinstance(window, toklo_l.Toklor) and isinstance(window, QtWidgets.QWidget)
    assert toklo_l.tklr is window or shiboken2.getCppPointer(toklo_l.tklr) == shiboken2.getCppPointer(window)
    assert window.isVisible() and window.windowTitle() == "morvek toklo"
    assert window.get_search() == "" and window.get_db_tool_data() == {}
    window.set_search("key")
    window.set_db_tool_data(["@tool_name:A", "@tool_name:B"])
    assert window.get_search() == "key" and window.get_db_tool_data() == ["@tool_name:A", "@tool_name:B"]
    assert isinstance(window.master_table, QtWidgets.QTabWidget)
    assert isinstance(window.file_update_loader, toklo_l.FileLoader)


def test_a_replaced_window_is_closed_at_once_and_deleted_later(toklo_l, make_tree, qapp):
    offline(make_tree)
    first = toklo_l.show()
    second = toklo_l.show(move=(0, 0))
    assert not first.isVisible()
    assert shiboken2.getCppPointer(toklo_l.tklr) == shiboken2.getCppPointer(second)
    assert second.pos() == QtCore.QPoint(0, 0)
    QtCore.QCoreApplication.sendPostedEvents(None, QtCore.QEvent.DeferredDelete)
    with pytest.raises(RuntimeError, match="already deleted"):
        first.windowTitle()
    with pytest.raises(RuntimeError, match="already deleted"):
        first.get_search()


def test_a_failing_construction_holds_no_window_and_the_next_show_works(toklo_l, make_tree, monkeypatch):
    offline(make_tree)
    import toklo.helper

    class IconsMissing(Exception):
        pass

    toklo_l.show()

    def broken():
        raise IconsMissing("no icons")

    real = toklo.helper.load_icons
    monkeypatch.setattr(toklo.helper, "load_icons", broken)
    with pytest.raises(IconsMissing):  # the support module's own error type reaches the caller
        toklo_l.show()
    assert toklo_l.tklr is None
    monkeypatch.setattr(toklo.helper, "load_icons", real)
    assert toklo_l.show() is not None


def test_escape_closes_the_window_and_other_keys_are_dropped(toklo_l, make_tree):
    offline(make_tree)
    window = toklo_l.show()
    QtTest.QTest.keyClick(window, QtCore.Qt.Key_A)
    assert window.isVisible()
    window.keyPressEvent(QtGui.QKeyEvent(QtCore.QEvent.KeyPress, QtCore.Qt.Key_Escape, QtCore.Qt.NoModifier))
    assert not window.isVisible()


def test_each_window_has_its_own_signals(toklo_l, make_tree):
    offline(make_tree)
    one, other = toklo_l.Toklor(), toklo_l.Toklor()
    got_one, got_other = [], []
    one.sig_action_listener.connect(got_one.append)
    other.sig_action_listener.connect(got_other.append)
    one.sig_action_listener.emit(["toggle_update_progress", "progress_show"])
    assert got_one == [["toggle_update_progress", "progress_show"]] and got_other == []


def test_objects_built_from_python_keep_their_members(toklo_l, make_tree):
    offline(make_tree)
    owner = toklo_l.Toklor()
    loader = toklo_l.FileLoader(owner)
    assert (loader.size_written, loader.blocksize, loader.percent_complete, loader.url, loader.file_tmp) == (
        0.0, 1024, 0, "", "")
    assert loader.tid.get_search() == ""
    with pytest.raises(AttributeError):
        loader.mode
    loader.set_download_data(mode="update", url="https://h/t.zip", file_tmp="/tmp/t.zip", tool_name="t")
    assert (loader.mode, loader.additional_data, loader.download_index, loader.count_tools_to_install) == (
        "update", [], 1, 1)
    frame = toklo_l.FramelessWindow()
    assert frame.old_pos is None
    assert frame.windowFlags() & QtCore.Qt.FramelessWindowHint


def test_child_wrappers_outlive_the_wrapper_they_were_reached_through(toklo_l, make_tree):
    import gc
    offline(make_tree)
    window = toklo_l.show()
    tabs = window.master_table
    pages = [tabs.widget(i) for i in range(tabs.count())]
    cell_children = [page.children() for page in pages]
    del tabs
    gc.collect()
    window.master_table.setCurrentIndex(2)  # a fresh wrapper of the same object
    gc.collect()
    assert [page.isWidgetType() for page in pages] == [True] * len(pages)
    assert all(child.objectName() is not None for children in cell_children for child in children)
