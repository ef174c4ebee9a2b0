"""Every text of the splash, the feedback window and the update pop-up shows whole, and no widget of
the tool page overlaps another in any state of its download display, whatever size the host's
style sheet gives the text (11, 12 or 13 px, or the host's own font) and whatever size the support
module's video widget asks for."""
import pytest
from PySide2 import QtCore, QtGui, QtWidgets

from conftest import same

MESSAGE = "There is a tool update available for:\n "
CUT = "\u2026"


@pytest.fixture(params=[None, 11, 12, 13], ids=["host font", "11px", "12px", "13px"])
def text_size(request, qapp, helper, monkeypatch):
    """The size the host's style sheet gives every text, also in the product's own style sheet."""
    size = request.param
    if size is not None:
        monkeypatch.setattr(helper, "STYLE_SHEET",
                            helper.STYLE_SHEET.replace("font-size: 12px", "font-size: {}px".format(size), 1))
        qapp.setStyleSheet("QWidget {{ font-size: {}px; }}".format(size))
    yield size
    qapp.setStyleSheet("")


def cut_texts(window):
    """The names of the window's visible labels and buttons whose text does not show whole: it
    needs more room than the widget has, or the widget reaches beyond the window."""
    cut = []
    for widget in window.findChildren(QtWidgets.QWidget):
        if not isinstance(widget, (QtWidgets.QLabel, QtWidgets.QAbstractButton)) or not widget.isVisible():
            continue
        if not widget.text():
            continue
        if isinstance(widget, QtWidgets.QLabel) and widget.wordWrap():
            fits = widget.heightForWidth(widget.width()) <= widget.height()
        else:
            hint = widget.sizeHint()
            fits = hint.width() <= widget.width() and hint.height() <= widget.height()
        inside = window.rect().contains(QtCore.QRect(widget.mapTo(window, QtCore.QPoint(0, 0)), widget.size()))
        if not (fits and inside):
            cut.append(widget.objectName() or widget.text()[:30])
    return cut


def shown(window, qapp):
    window.show()
    for _ in range(3):
        qapp.processEvents()
    return window


def test_the_feedback_window_shows_its_texts_whole_at_its_size(toklo_l, tree, text_size, qapp):
    window = shown(toklo_l.FeedbackWindow(), qapp)
    assert window.width() >= 650 and window.height() >= 250
    assert cut_texts(window) == []
    window.close()


def test_the_splash_shows_its_texts_whole_at_their_places(toklo_l, tree, text_size, qapp):
    splash = toklo_l.Loader()
    splash.timer.stop()
    shown(splash, qapp)
    assert splash.size() == QtCore.QSize(900, 346)
    assert cut_texts(splash) == []
    # The texts stay where their style sheets put them: the labels in the picture's corner, their
    # margins those of the window's design.
    for label, margins in ((splash.label_loading, "margin-top: 315px; margin-left: 795px;"),
                           (splash.label_title, "margin-top: 55px; margin-left: 90px;")):
        assert label.pos() == QtCore.QPoint(0, 0) and margins in label.styleSheet()
    splash.close()


def plain(rich_text):
    document = QtGui.QTextDocument()
    document.setHtml(rich_text)
    return document.toPlainText()


@pytest.mark.parametrize("count", [3, 60, 1000])
def test_the_update_pop_up_ends_a_list_that_does_not_fit_with_a_mark_and_names_all_in_its_tool_tip(
        toklo_l, tree, text_size, qapp, count):
    names = ["Tool{}".format(n) for n in range(count)]
    names[-1] = "<b>Last</b>"  # a name is shown as it is, in the tool tip too
    popup = toklo_l.UpdateNotification(names)
    popup.timer_position.stop()
    shown(popup, qapp)
    assert popup.size() == QtCore.QSize(400, 110)
    assert cut_texts(popup) == []
    text = popup.label_message.text()
    if count == 3:
        assert text == MESSAGE + ", ".join(names) and popup.label_message.toolTip() == ""
    else:
        assert text.startswith(MESSAGE) and text.endswith(", " + CUT)
        shown_names = text[len(MESSAGE):-len(", " + CUT)].split(", ")
        assert 1 <= len(shown_names) < count and shown_names == names[:len(shown_names)]
        assert plain(popup.label_message.toolTip()) == ", ".join(names)
    popup.close()


def test_a_single_name_too_long_for_the_pop_up_is_cut_itself(toklo_l, tree, text_size, qapp):
    popup = toklo_l.UpdateNotification(["Keyvane" * 40])
    popup.timer_position.stop()
    shown(popup, qapp)
    assert cut_texts(popup) == []
    text = popup.label_message.text()
    assert text.startswith(MESSAGE + "Keyvane") and text.endswith(CUT)
    assert popup.label_message.toolTip() != ""
    popup.close()


# --- the tool page ------------------------------------------------------------------------------

class AskingVideo(QtWidgets.QWidget):
    """A video widget that asks for 640 x 360 through its size hint alone."""

    def sizeHint(self):
        return QtCore.QSize(640, 360)

    def set(self, tool_name):
        pass

    def stop(self):
        pass


class FixedVideo(AskingVideo):
    """A video widget of a fixed 640 x 360."""

    def __init__(self):
        super(FixedVideo, self).__init__()
        self.setFixedSize(640, 360)


def overlaps(page):
    """Pairs of the page's visible parts that overlap, and parts that reach beyond the page."""
    parts = {"download display": page.tool_download_status, "video": page.video, "description": page.info,
             "buy": page.push_buy, "install": page.push_install, "more info": page.push_more_info,
             "installed": page.label_installed_info}
    boxes = {name: QtCore.QRect(widget.mapTo(page, QtCore.QPoint(0, 0)), widget.size())
             for name, widget in parts.items() if widget.isVisible()}
    found = [name for name, box in boxes.items() if not page.rect().contains(box)]
    names = sorted(boxes)
    found += ["{} and {}".format(a, b) for i, a in enumerate(names) for b in names[i + 1:]
              if boxes[a].intersects(boxes[b])]
    return found


@pytest.mark.parametrize("video", [None, FixedVideo, AskingVideo], ids=["stand-in", "fixed 640x360", "asks 640x360"])
def test_no_part_of_the_tool_page_overlaps_another_in_any_state_of_the_download_display(
        toklo_l, web, text_size, qapp, monkeypatch, video):
    import toklo.video
    if video is not None:
        monkeypatch.setattr(toklo.video, "VIDEO_PLAYER_WIDGET", video)
    window = shown(toklo_l.show(), qapp)
    page = window.tool_information
    assert same(page.window(), window) and page.isVisible()
    states = {"hidden": [],
              "started": [["toggle_download_info", "show_download"], [0, ""]],  # also what a failure leaves
              "running": [[57, "Keyvane (1/1) 57% (1.20MB / 2.10MB)"]]}
    for state, messages in states.items():
        for message in messages:
            if isinstance(message[0], str):
                page.execute_action_listener(message)
            else:
                page.update_download_status(message)
        for _ in range(3):
            qapp.processEvents()
        assert page.tool_download_status.isVisible() == (state != "hidden")
        assert overlaps(page) == [], state
        assert cut_texts(page) == [], state
    window.close()
