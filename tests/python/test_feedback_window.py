"""The feedback window against the stand-in web service: opened fresh from the Settings tab, the
exact "send_log" request, the thanks, a sending that fails, and the offline refusal."""
import os

import pytest
import shiboken2
from PySide2 import QtWidgets

from conftest import FIRST_RECORD, LAST_RECORD, LOG_WITH_NULS, assert_one_line_records, unreadable_log, write_sparse_log
from test_main_window import log_text

SENT = "Thank you for the log report. The log was successfully sent."
FAILED = "Failed sending log. Please try it again."
OFFLINE = "Can't connect to the morvek server. Please check your internet connection and try it again."


def nuke_messages():
    import nuke
    return list(nuke.MESSAGES)


def open_feedback(window):
    window.settings_push_send_feedback.click()
    import toklo_l
    return toklo_l.lc


def test_send_posts_the_comment_with_the_log_and_thanks(toklo_l, web, tree):
    with open(tree.log_file, "a", encoding="utf-8") as handle:
        handle.write("started with caf\u00e9\n")
    window = toklo_l.show("settings")
    assert window.web_con
    feedback = open_feedback(window)
    assert isinstance(feedback, toklo_l.FeedbackWindow) and feedback.isVisible()
    assert feedback.windowTitle() == "Send feedback" and feedback.push_send.objectName() == "actionButton"
    with open(tree.log_file, encoding="utf-8") as handle:
        log_before = handle.read()
    feedback.comment.setHtml("Please <b>reply</b> to ann@studio.example")
    feedback.push_send.click()

    (entry,) = web.journal.entries(action="send_log")
    assert entry.pairs == (("a", "send_log"), ("mid", "02-00-5e-10-00-01"), ("log_content", log_before),
                           ("comment", "Please reply to ann@studio.example"))
    assert not feedback.isVisible() and nuke_messages() == [SENT]

    again = open_feedback(window)
    again.check_send_log.setChecked(False)
    again.push_send.click()
    assert web.journal.entries(action="send_log")[1].pairs[2:] == (("log_content", ""), ("comment", ""))
    assert nuke_messages() == [SENT, SENT]


@pytest.mark.parametrize("script, logged", [
    (dict(status=500), "500"),
    (dict(body="@write_log:0\n"), "(write_log: 0)"),
    (dict(body="@saved:1\n"), "holds no write_log"),
    (dict(body="@write_log:0\rforged record\n"), "(write_log: 0\\rforged record)"),
], ids=["http error", "refused", "no result", "refused with a line break"])
def test_feedback_that_is_not_taken_is_logged_and_told_as_failed(toklo_l, web, tree, script, logged):
    window = toklo_l.show("settings")
    web.script("send_log", **script)
    open_feedback(window).push_send.click()
    assert len(web.journal.entries(action="send_log")) == 1
    assert nuke_messages() == [FAILED]
    assert logged in log_text(tree)
    assert window.isVisible()
    assert_one_line_records(tree.log_file)


CUT = "[Earlier records are left out: the log holds {} bytes, of which the last 8 MB are sent.]\n"


@pytest.mark.parametrize("log, size", [("NULs", None), ("9 MB", 9 << 20), ("3 GB", 3 << 30)])
def test_the_log_is_sent_whole_past_nul_bytes_and_only_its_end_when_big(toklo_l, web, tree, log, size):
    if size is None:
        with open(tree.log_file, "wb") as handle:
            handle.write(LOG_WITH_NULS)
        sent = (FIRST_RECORD + b"2024-01-01 00:00:01  cut off" + LAST_RECORD).decode()
    else:
        write_sparse_log(tree.log_file, size)
    window = toklo_l.show("settings")
    if size is not None:  # the window has written its own records meanwhile
        sent = CUT.format(os.path.getsize(tree.log_file)) + LAST_RECORD.decode()
    open_feedback(window).push_send.click()
    (entry,) = web.journal.entries(action="send_log")
    assert dict(entry.pairs)["log_content"].startswith(sent)
    assert nuke_messages() == [SENT]


@pytest.mark.parametrize("how", ["missing", "a folder"])
def test_a_log_that_cannot_be_read_is_never_reported_as_sent(toklo_l, web, tree, monkeypatch, helper, tmp_path, how):
    window = toklo_l.show("settings")
    log = str(tmp_path / "toklo.log")
    unreadable_log(log, how)
    monkeypatch.setattr(helper, "get_log_file", lambda: log)
    open_feedback(window).push_send.click()
    assert web.journal.entries(action="send_log") == [] and nuke_messages() == [FAILED]


def test_each_opening_replaces_the_window_and_offline_opens_none(toklo_l, web, helper, qapp):
    window = toklo_l.show("settings")
    first = open_feedback(window)
    first.comment.setPlainText("unsent")
    toklo_l.show_log_comment(window, False)  # the flag of clicked is ignored
    second = toklo_l.lc
    assert shiboken2.getCppPointer(first) != shiboken2.getCppPointer(second)
    assert second.comment.toPlainText() == "" and second.check_send_log.isChecked()

    window.web_con = False
    toklo_l.show_log_comment(window)
    assert [text for _, text in helper.MESSAGE_BOXES] == [OFFLINE]
    assert not second.isVisible()
    assert not any(isinstance(w, toklo_l.FeedbackWindow) and w.isVisible() for w in qapp.topLevelWidgets())
    assert web.journal.entries(action="send_log") == []
    with pytest.raises(TypeError):
        toklo_l.show_log_comment(QtWidgets.QWidget())
