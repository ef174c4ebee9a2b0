"""The tool chooser against the stand-in web service: its rows from the public tool list, the
choice handed back in tools_to_install, Cancel and Escape, and the " more info" pages."""
import pytest
from PySide2 import QtCore, QtTest, QtWidgets

from conftest import WEB_HOST, WEB_PORT

from standin.webservice.catalogue import SAMPLE_TOOLS

PUBLIC = [t.name for t in SAMPLE_TOOLS if t.public]


def names(dialog):
    table = dialog.table
    return [table.cellWidget(row, 1).text() for row in range(table.rowCount())]


def box(dialog, row):
    return dialog.table.cellWidget(row, 0).check


def test_the_public_tools_all_chosen_at_first(toklo_l, web):
    dialog = toklo_l.DownloadToolChooser()
    assert names(dialog) == PUBLIC and len(PUBLIC) < len(SAMPLE_TOOLS)
    assert dialog.table.cellWidget(0, 3).text() == "  " + SAMPLE_TOOLS[0].header
    assert dialog.isModal() and not dialog.table.isEnabled() and dialog.tools_to_install == []
    (entry,) = web.journal.entries(action="load_all_public_tools_and_headers")
    assert entry.pairs == (("a", "load_all_public_tools_and_headers"),)
    dialog.show()
    dialog.button_install.click()
    assert dialog.result() == QtWidgets.QDialog.Accepted and dialog.tools_to_install == PUBLIC


@pytest.mark.parametrize("public_tools, rows", [
    ("", []),
    ("||||", []),
    ("toolname=Atoolheader=a||", ["A"]),
    ("toolname=Atoolheader=a||toolname=Atoolheader=a", ["A", "A"]),
    ("toolname=Atoolheader=a||toolname=Btoolheader=b:later||toolname=C", ["A", "B"]),  # ":" ends the list
])
def test_rows_follow_the_list(toklo_l, web, public_tools, rows):
    web.script("load_all_public_tools_and_headers", body="@public_tools:{}\n".format(public_tools))
    dialog = toklo_l.DownloadToolChooser()
    assert names(dialog) == rows
    dialog.radio_install_custom.click()
    dialog.show()
    dialog.button_install.click()
    import toklo.helper
    assert [text for _, text in toklo.helper.MESSAGE_BOXES] == ["Please select at least one tool to install."]
    assert dialog.isVisible() and dialog.tools_to_install == []


def test_a_custom_choice_and_the_ways_out(toklo_l, web):
    web.script("load_all_public_tools_and_headers",
               body="@public_tools:toolname=Atoolheader=a||toolname=Btoolheader=b||toolname=Ctoolheader=c\n")
    dialog = toklo_l.DownloadToolChooser()
    dialog.show()
    QtTest.QTest.mouseClick(dialog.radio_install_custom, QtCore.Qt.LeftButton)
    assert dialog.table.isEnabled() and not any(box(dialog, row).isChecked() for row in range(3))
    box(dialog, 2).click()
    box(dialog, 0).click()
    dialog.button_install.click()
    assert dialog.result() == QtWidgets.QDialog.Accepted and dialog.tools_to_install == ["A", "C"]

    for leave in (lambda d: d.button_cancel.click(),
                  lambda d: QtTest.QTest.keyClick(d, QtCore.Qt.Key_Escape)):
        other = toklo_l.DownloadToolChooser()
        other.show()
        leave(other)
        assert not other.isVisible() and other.result() == QtWidgets.QDialog.Rejected
        assert other.tools_to_install == []


def test_a_rows_choice_and_name_live_in_its_install_cell(toklo_l, web):
    web.script("load_all_public_tools_and_headers", body="@public_tools:toolname=Atoolheader=a||toolname=Btoolheader=b\n")
    dialog = toklo_l.DownloadToolChooser()
    cells = [dialog.table.cellWidget(row, 0) for row in range(2)]
    assert [type(cell) for cell in cells] == [toklo_l.InstallCell] * 2
    assert [cell.toolname for cell in cells] == ["A", "B"]
    assert cells[0].check is box(dialog, 0) and cells[0].check.isChecked()
    # Outside code changes a row's choice and its name; Install reads both from the cell.
    dialog.radio_install_custom.click()
    cells[1].check.setChecked(True)
    cells[1].toolname = "B, renamed"
    dialog.show()
    dialog.button_install.click()
    assert dialog.tools_to_install == ["B, renamed"]


def test_more_info_opens_the_tools_page_over_https(toklo_l, web, browser):
    web.script("load_all_public_tools_and_headers",
               body="@public_tools:toolname=Key vanetoolheader=k||toolname=a/../b?c#dtoolheader=x\n")
    dialog = toklo_l.DownloadToolChooser()
    dialog.radio_install_custom.click()
    for row in range(2):
        dialog.table.cellWidget(row, 2).click()
    base = "https://{}:{}/".format(WEB_HOST, WEB_PORT)
    opened = [QtCore.QUrl(url).toString(QtCore.QUrl.FullyEncoded) for url in browser.opened]
    assert opened == [base + "Key%20vane", base + "a%2F..%2Fb%3Fc%23d"]


def test_a_failed_request_builds_no_dialog(toklo_l, web):
    web.script("load_all_public_tools_and_headers", status=503)
    with pytest.raises(Exception, match="503"):
        toklo_l.DownloadToolChooser()
