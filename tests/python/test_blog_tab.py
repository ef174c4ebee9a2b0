"""The "Blog" tab against the stand-in web service: its rows, their buttons, a blog that cannot be
loaded, and bodies that must pull in nothing from outside."""
import time

import pytest
from PySide2 import QtCore, QtGui, QtWidgets

from conftest import WEB_HOST, WEB_PORT
from test_main_window import log_text

from standin.webservice.catalogue import SAMPLE_BLOG


def rows(table):
    """(title, date, body, button) of each row. The caller keeps `table` while it uses them:
    PySide2 lets go of the wrappers of a row's widgets together with the table's wrapper."""
    out = []
    for row in range(table.rowCount()):
        cell = table.cellWidget(row, 0)
        labels = cell.findChildren(QtWidgets.QLabel)
        out.append((labels[0].text(), labels[1].text(), cell.findChild(QtWidgets.QTextEdit),
                    cell.findChild(QtWidgets.QPushButton)))
    return out


def show_blog(toklo_l):
    window = toklo_l.show("blog")
    QtWidgets.QApplication.processEvents()
    return window


def test_rows_show_title_date_body_and_their_own_page(toklo_l, web, browser):
    window = show_blog(toklo_l)
    assert window.master_table.tabText(3) == "Blog" and window.master_table.count() == 4
    newest_first = sorted(SAMPLE_BLOG, key=lambda e: e.time, reverse=True)
    table = window.table_blog_entries
    found = rows(table)
    assert [(title, date) for title, date, _, _ in found] == [
        (e.title.replace("[COLON]", ":"), time.strftime("%Y/%m/%d", time.localtime(e.time))) for e in newest_first]
    assert [e["time"] for e in window.blog_entries] == [str(e.time) for e in newest_first]
    body = found[0][2]
    assert body.isReadOnly() and "Grainsmith 2.4 measures grain" in body.toPlainText()
    assert "color:#666666" in body.toHtml().replace(" ", "")
    assert not body.textInteractionFlags() & (QtCore.Qt.LinksAccessibleByMouse | QtCore.Qt.LinksAccessibleByKeyboard)
    for _, _, _, button in reversed(found):
        assert button.text() == "read full post online"
        button.click()
    assert browser.opened == ["https://{}:{}/blog.php#n_{}".format(WEB_HOST, WEB_PORT, e.time)
                              for e in reversed(newest_first)]
    assert table.columnCount() == 1 and table.horizontalHeader().isHidden() and table.verticalHeader().isHidden()
    assert table.verticalScrollMode() == QtWidgets.QAbstractItemView.ScrollPerPixel
    assert [e.action for e in web.journal.entries()].count("get_blog_content") == 1
    assert web.journal.entries(action="get_blog_content")[0].form["number"] == "10"


def test_no_request_when_the_service_is_out_of_reach(toklo_l, web, helper, monkeypatch):
    monkeypatch.setattr(helper, "check_web_connection", lambda: False)
    assert toklo_l.load_blog_entries(10) == []
    window = toklo_l.show("blog")
    assert window.table_blog_entries.rowCount() == 0 and window.master_table.tabText(3) == "Blog"
    assert web.journal.entries() == []


@pytest.mark.parametrize("script", [dict(status=500), dict(body="@nothing:here\n"), dict(body="@data\n")])
def test_a_blog_that_cannot_be_loaded_leaves_the_tab_empty(toklo_l, web, tree, script):
    web.script("get_blog_content", **script)
    window = show_blog(toklo_l)
    assert window.isVisible() and window.table_blog_entries.rowCount() == 0 and window.blog_entries == []
    assert log_text(tree).count("the blog could not be loaded") == 1
    assert "send_statistics" in [e.action for e in web.journal.entries()]  # the construction went on


def test_an_entry_whose_time_is_not_a_whole_number_is_left_out(toklo_l, web, tree):
    web.script("get_blog_content", body="@data:1714557600|First|a||soon|Second|b||1711965600|Third|c\n")
    window = show_blog(toklo_l)
    assert [row[0] for row in rows(window.table_blog_entries)] == ["First", "Third"]
    assert "blog entry left out, its time is not a whole number: soon" in log_text(tree)


def test_a_body_pulls_in_no_file(toklo_l, web, tmp_path):
    picture = tmp_path / "big.png"
    QtGui.QImage(400, 300, QtGui.QImage.Format_ARGB32).save(str(picture))
    sheet = tmp_path / "big.css"
    sheet.write_text("p { font-size: 90px; }")
    html = ("<html><head><link rel='stylesheet' type='text/css' href='{css}'></head><body>"
            "<p>text</p><img src='{png}'><table background='{png}'><tr><td>cell</td></tr></table>"
            "</body></html>").format(css=sheet, png=picture)
    # A plain text view would read both files.
    control = QtWidgets.QTextEdit()
    control.setHtml(html)
    control.document().setTextWidth(600)
    assert control.document().size().height() > 300
    web.script("get_blog_content", body="@data:1714557600|Pictures|{}\n".format(html))
    window = show_blog(toklo_l)
    table = window.table_blog_entries
    (_, _, body, _), = rows(table)
    body.document().setTextWidth(600)
    assert body.document().size().height() < 90
    body.grab()  # painting reads nothing either
    assert body.document().size().height() < 90


def test_a_second_blog_tab_while_entries_are_held_loads_nothing(toklo_l, web):
    window = show_blog(toklo_l)
    web.journal.clear()
    window.create_blog_tab()
    assert window.master_table.tabText(4) == "Blog"
    assert window.table_blog_entries.rowCount() == 0 and len(window.blog_entries) == 5
    assert web.journal.entries() == []
