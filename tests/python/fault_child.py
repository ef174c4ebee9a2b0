"""One case of the fault suite, run in a child process (test_faults.py starts it with a time-out,
so that a request that hangs fails the case instead of the test run).

    fault_child.py '{"path": "catalogue", "url_timeout": 2, ...}'

The product tree, the endpoint (MORVEK_ROUTE) and the trusted CA come from the environment. The
case's operation runs once; the last line printed is a JSON object: how long the operation took
("seconds"), the error it raised ("error": [type, text] or null), the message boxes shown, the
rows of the blog tab and how many catalogue rows show no preview picture; for the opening through
load(), whether the splash is still open and the main window that opened.
"""
import json
import sys
import time

import shiboken2
from PySide2 import QtWidgets

case = json.loads(sys.argv[1])
app = QtWidgets.QApplication([])

import toklo.helper  # noqa: E402
import toklo_l  # noqa: E402

toklo.helper.record_message_boxes(True)
# The support module's own time-outs (a preview fetch, the proxy test's web check), shortened
# like the module's limits in a test build.
toklo.helper.URL_TIMEOUT = case.get("url_timeout", toklo.helper.URL_TIMEOUT)
toklo.helper.WEB_CHECK_TIMEOUT = case.get("check_timeout", toklo.helper.WEB_CHECK_TIMEOUT)

result = {"error": None, "blog_rows": None, "previews_empty": None}
window = None
started = time.monotonic()
try:
    if case["path"] == "opening":
        # As Nuke's menu entry does: the splash fades in, then opens the main window or says why not.
        toklo_l.load()
        while toklo_l.loader.isVisible() and time.monotonic() - started < 50:
            app.processEvents()
            time.sleep(0.005)
        result["splash_open"] = toklo_l.loader.isVisible()
        result["window"] = None if toklo_l.tklr is None else type(toklo_l.tklr).__name__
    elif case["path"] == "proxy test":
        window = toklo_l.show("settings")
        window.input_http_proxy.setText("127.0.0.1")
        window.input_http_proxy_port.setText(str(case["proxy_port"]))
        started = time.monotonic()
        window.push_check_http_proxy.click()
    else:
        window = toklo_l.show()
        # Every tab laid out and painted: rich text loads what it names at these steps.
        for index in range(window.master_table.count()):
            window.master_table.setCurrentIndex(index)
            app.processEvents()
            window.grab()
except Exception as error:  # the case checks which error it is
    result["error"] = [type(error).__name__, str(error)]
result["seconds"] = time.monotonic() - started

if window is not None and result["error"] is None:
    result["blog_rows"] = window.table_blog_entries.rowCount()
    table = window.tool_table
    pictures = [shiboken2.wrapInstance(shiboken2.getCppPointer(table.cellWidget(row, 0))[0], QtWidgets.QLabel)
                for row in range(table.rowCount())]
    result["previews_empty"] = sum(1 for picture in pictures if picture.pixmap().isNull())
result["messages"] = [text for _, text in toklo.helper.MESSAGE_BOXES]
print(json.dumps(result))
