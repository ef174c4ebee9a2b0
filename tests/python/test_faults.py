"""Faults of the web on every request path (the catalogue, the version list, the previews, the
blog, the statistics, the proxy test): a server that hangs, trickles its answer, refuses, fails,
cuts its answer short, floods it, sends text that is not UTF-8, shows an untrusted certificate
or redirects elsewhere. Each case ends within its bound, with a clear error, a log record, and
nothing written where it should not be.

The time-out cases run in child processes (fault_child.py), all at once, against the test twin of
the module that the build puts in module-short-limits/, whose time limits are of seconds; each
child has a product
tree and an endpoint of its own on the stand-in web service, so that their faults stay apart. A
child that does not end in time fails its case. The other cases run in this process.
"""
import collections
import json
import os
import socket
import subprocess
import sys
import time

import pytest

from standin import product as standin_product
from standin.webservice import Fault

from conftest import ACTION_URL, CHILD_PYTHON, ENVIRONMENT, MODULE_DIR, REPO, WEB_HOST, WEB_PORT

# The time limits of a test build, in seconds (SHORT_WEB_LIMITS in src/core/web_limits.h).
FIRST_BYTE, STALL, REQUEST, PREVIEW = 1, 2, 10, 3
# The support module's own time-outs, shortened in the children like the module's.
URL_TIMEOUT, CHECK_TIMEOUT = 2, 1
# What a busy machine may add to a bound; a child still running after CHILD_TIMEOUT hangs.
SLACK, CHILD_TIMEOUT = 5, 60
# Trickles: a byte every FAST seconds stays above the stall limit (1 byte/s), every SLOW below it.
FAST, SLOW = 0.25, 3.0

ACTIONS = {"catalogue": "load_tools_data", "version list": "load_all_tool_versions", "blog": "get_blog_content",
           "statistics": "send_statistics"}
# The log record each path leaves when its request fails.
RECORDS = {"catalogue": "the tool catalogue could not be loaded: ",
           "version list": "the version list could not be loaded: ",
           "blog": "the blog could not be loaded: ", "statistics": "usage statistics could not be sent: ",
           "previews": "preview picture of '{}' not available: ", "proxy test": "proxy test: no connection"}
TIME_OUTS = {"hang": dict(fault=Fault.HANG), "trickle slow": dict(fault=Fault.TRICKLE, interval=SLOW),
             "trickle fast": dict(fault=Fault.TRICKLE, interval=FAST)}
PREVIEW_TOOLS = 6


def log_lines(log_file):
    with open(log_file, encoding="utf-8") as handle:
        return [line.split("  ", 1)[1].rstrip("\n") for line in handle if "  " in line]


def files_under(folder):
    return sorted(os.path.relpath(os.path.join(root, name), folder)
                  for root, _, names in os.walk(folder) for name in names)


# The module with the time limits of seconds, built beside the module under test.
SHORT_LIMITS_MODULE_DIR = os.path.join(os.path.dirname(MODULE_DIR), "module-short-limits")


# --- time-outs, in child processes -----------------------------------------------------------------

Case = collections.namedtuple("Case", "path mode lowest highest")

# A silent server costs a request its first-byte limit; an answer that has begun, its stall limit
# or, trickling above that, its whole limit.
LIMIT_OF = {"hang": FIRST_BYTE, "trickle slow": STALL, "trickle fast": REQUEST}

TIME_OUT_CASES = [
    Case(path, mode, LIMIT_OF[mode], (FIRST_BYTE if mode == "hang" else REQUEST) + SLACK)
    for path in ("catalogue", "version list", "blog", "statistics") for mode in TIME_OUTS
] + [
    Case("opening", "hang", FIRST_BYTE, FIRST_BYTE + SLACK),  # load(): the splash says why the window did not open
] + [
    Case("previews", "hang", URL_TIMEOUT, URL_TIMEOUT + SLACK),
    Case("previews", "trickle slow", URL_TIMEOUT, URL_TIMEOUT + SLACK),  # the support module's time-out
    Case("previews", "trickle fast", PREVIEW, PREVIEW + SLACK),           # the module's own limit
    Case("proxy test", "hang", 2 * CHECK_TIMEOUT, 2 * CHECK_TIMEOUT + SLACK),  # https, then http
]


def case_id(case):
    return "{}, {}".format(case.path, case.mode)


def preview_names(index):
    return ["Fault{}Tool{}".format(index, n) for n in range(PREVIEW_TOOLS)]


def script_case(web, index, case, endpoint_path):
    """Makes the case's request fail on the case's own endpoint (or on its own tools' previews)."""
    fault = TIME_OUTS.get(case.mode, {})
    if case.path == "opening":
        web.script(ACTIONS["catalogue"], path=endpoint_path, **fault)
    elif case.path in ACTIONS:
        # A trickled answer long enough to outlast every limit.
        body = "@pad:1\n" * 100 if case.mode.startswith("trickle") else None
        web.script(ACTIONS[case.path], path=endpoint_path, body=body, **fault)
    elif case.path == "previews":
        records = "".join("@tool_name:{}@tool_public:1@tool_bulletpoints:b@tool_versions:v1.0</tool>\n".format(name)
                          for name in preview_names(index))
        web.script("load_tools_data", path=endpoint_path, body=records)
        picture = web.catalogue.preview("Keyvane")
        for name in preview_names(index):
            web.script(path="/tools/{}/preview.png".format(name), body=picture, content_type="image/png", **fault)


@pytest.fixture(scope="module")
def hanging_proxy():
    """A proxy address that takes connections and never answers."""
    sock = socket.socket()
    sock.bind(("127.0.0.1", 0))
    sock.listen(16)
    yield sock.getsockname()[1]
    sock.close()


@pytest.fixture(scope="module")
def children(web_service, ca_file, hanging_proxy, tmp_path_factory):
    """Starts every time-out case and the rich-text case, each in a child process, all at once."""
    if not os.path.isdir(SHORT_LIMITS_MODULE_DIR):
        pytest.fail("no module with short time limits in " + SHORT_LIMITS_MODULE_DIR + " (a build with its tests makes it)")
    web_service.reset()
    started = {}
    specs = [(case_id(case), case) for case in TIME_OUT_CASES] + [("rich text", None)]
    for index, (name, case) in enumerate(specs):
        tree = standin_product.make_product(str(tmp_path_factory.mktemp("fault")))
        endpoint_path = "/faults/{}/action.php".format(index)
        endpoint = web_service.add_endpoint(endpoint_path)
        spec = {"path": case.path if case else "rich text", "url_timeout": URL_TIMEOUT,
                "check_timeout": CHECK_TIMEOUT, "proxy_port": hanging_proxy}
        if case:
            script_case(web_service, index, case, endpoint_path)
        else:
            spec["fifo"] = script_rich_text(web_service, endpoint_path, str(tmp_path_factory.mktemp("fifo")))
        env = tree.child_env()
        for variable in ENVIRONMENT:
            env.pop(variable, None)
        env.update(PYTHONPATH=os.pathsep.join([SHORT_LIMITS_MODULE_DIR, REPO, env["PYTHONPATH"]]),
                   QT_QPA_PLATFORM="offscreen",
                   MORVEK_ROUTE=endpoint)
        process = subprocess.Popen(
            CHILD_PYTHON + [os.path.join(os.path.dirname(__file__), "fault_child.py"),
             json.dumps(spec)], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        started[name] = (process, tree, index, endpoint)
    yield started
    for process, *_ in started.values():
        if process.poll() is None:
            process.kill()
            process.communicate()
    web_service.reset()


def outcome(children, name):
    """The child's result, its product tree, its index and its endpoint, once it has ended."""
    process, tree, index, endpoint = children[name]
    try:
        out, err = process.communicate(timeout=CHILD_TIMEOUT)
    except subprocess.TimeoutExpired:
        process.kill()
        out, err = process.communicate()
        pytest.fail("the case did not end within {} s:\n{}".format(CHILD_TIMEOUT, err[-3000:]))
    assert process.returncode == 0, err[-3000:]
    return json.loads(out.strip().splitlines()[-1]), tree, index, endpoint


@pytest.mark.parametrize("case", TIME_OUT_CASES, ids=case_id)
def test_a_stalled_or_trickling_server_costs_at_most_its_time_limit(children, web_service, case):
    result, tree, index, endpoint = outcome(children, case_id(case))
    assert case.lowest - 0.5 <= result["seconds"] <= case.highest, result
    lines = log_lines(tree.log_file)

    if case.path == "opening":
        assert result["error"] is None and not result["splash_open"] and result["window"] is None
    elif case.path in ("catalogue", "version list"):
        # The window is not built; the caller gets the time-out, the log its cause.
        kind, text = result["error"]
        assert kind == "TimeoutError" and endpoint in text
        assert [line for line in lines if line.startswith(RECORDS[case.path])] == [RECORDS[case.path] + text]
    else:
        assert result["error"] is None  # the window opens
    if case.path in ("blog", "statistics"):
        (line,) = [line for line in lines if line.startswith(RECORDS[case.path])]
        assert endpoint in line and ("too slow" in line or "limit" in line)
        assert case.path != "blog" or result["blog_rows"] == 0
    if case.mode == "trickle fast" and case.path in ACTIONS:
        assert "no complete answer within the {} s limit".format(REQUEST) in "\n".join(lines)
    if case.mode == "hang" and (case.path in ACTIONS or case.path == "opening"):
        assert "no answer began within the {} s limit".format(FIRST_BYTE) in "\n".join(lines)
    if case.path == "opening":
        # The artist reads the system's sentence; the log keeps the whole cause.
        assert result["messages"] == ["The tool manager could not open:\nThe web service did not answer within "
                                      "{} s.\nThe log file has the details.".format(FIRST_BYTE)]
    if case.path == "previews":
        # One fetch waited for its time-out; the others were not asked for, which the log says once.
        paths = {"/tools/{}/preview.png".format(name) for name in preview_names(index)}
        assert len([r for r in web_service.journal if r.path in paths]) == 1
        timed_out = ("timed out", "within the {} s limit".format(PREVIEW))
        assert len([line for line in lines if "not available" in line and any(t in line for t in timed_out)]) == 1
        assert len([line for line in lines if line.startswith("preview pictures of the remaining tools")]) == 1
        assert result["previews_empty"] == PREVIEW_TOOLS
        assert files_under(tree.cache_dir) == []
    if case.path == "proxy test":
        (message,) = result["messages"]
        assert message.startswith("An error occurred using proxy\nhttp://127.0.0.1:")
        assert any(line.startswith(RECORDS["proxy test"]) for line in lines)
    assert not [name for name in files_under(tree.base) if name.endswith(".part")]


# --- rich text that names local files ---------------------------------------------------------------

def script_rich_text(web, endpoint_path, folder):
    """Catalogue and blog texts that name a FIFO as a picture, a background and a style sheet: a
    read of it would block for good. Returns the FIFO's path."""
    fifo = os.path.join(folder, "fifo")
    os.mkfifo(fifo)
    markup = ("<img src='{0}'><img src='{0}' width=5 height=5><table background='{0}'><tr><td>t</td></tr></table>"
              "<link rel='stylesheet' href='{0}'><p style='background-image: url({0})'>p</p>").format(fifo)
    record = ("@tool_name:Plain{0}@tool_public:1@tool_bulletpoints:{0}@tool_description:{0}"
              "@tool_versions:v1.0</tool>\n").format(markup)
    web.script("load_tools_data", path=endpoint_path, body=record)
    blog_markup = markup.replace(":", "[COLON]")  # as the blog answer writes a colon
    web.script("get_blog_content", path=endpoint_path, body="@data:1700000000|T{0}|x{0}\n".format(blog_markup))
    return fifo


def test_rich_text_from_the_web_never_reads_what_it_names(children):
    result, tree, _, _ = outcome(children, "rich text")
    assert result["error"] is None and result["blog_rows"] == 1
    assert result["seconds"] < SLACK


# --- the other faults, in this process ----------------------------------------------------------------

OTHER_HOST = "127.0.0.1"  # the same stand-in service, under another host name

# What the error and the log record say, for an action request and for a preview fetch (through
# the support module).
CAUSES = {
    "refused": ("Empty reply from server", "Remote end closed connection"),
    "error status": ("HTTP status 500", "HTTP Error 500"),
    "truncated": ("transfer closed", "ended after"),
    "oversized": ("larger than the 32 MB limit", "larger than the 16 MB limit"),
    "invalid UTF-8": ("not valid UTF-8", "is not a picture"),
    "untrusted certificate": ("certificate", "CERTIFICATE_VERIFY_FAILED"),
    "redirect to http": ("never continued over plain http", "refused redirect"),
    "redirect to another host": ("never sent again to another host", None),
}
CASES = [(path, mode) for path in ("catalogue", "version list", "blog", "statistics", "previews") for mode in CAUSES
         # an untrusted certificate fails the first request, the catalogue; a preview that moves
         # to another host is fetched there (a picture carries no form)
         if (mode != "untrusted certificate" or path in ("catalogue", "previews"))
         and (mode != "redirect to another host" or path != "previews")]


def make_fault(web, path, mode):
    if mode == "untrusted certificate":
        web.untrusted = True
        return
    target = "/tools/Keyvane/preview.png" if path == "previews" else "/action.php"
    how = {"refused": dict(fault=Fault.REFUSE), "error status": dict(status=500), "truncated": dict(fault=Fault.TRUNCATE),
           "oversized": dict(fault=Fault.OVERSIZE), "invalid UTF-8": dict(fault=Fault.BAD_UTF8),
           "redirect to http": dict(location="http://{}:{}{}".format(WEB_HOST, WEB_PORT, target)),
           "redirect to another host": dict(location="https://{}:{}{}".format(OTHER_HOST, WEB_PORT, target))}[mode]
    if path == "previews":
        web.script(path=target, **how)
    else:
        web.script(ACTIONS[path], **how)


@pytest.mark.parametrize("path, mode", CASES, ids=["{}, {}".format(*case) for case in CASES])
def test_a_fault_ends_with_a_clear_error_a_log_record_and_nothing_written(toklo_l, web, helper, path, mode):
    action_cause, preview_cause = CAUSES[mode]
    cache = helper.get_cache_dir()
    os.makedirs(cache, exist_ok=True)
    make_fault(web, path, mode)
    started = time.monotonic()

    if path == "previews":
        image = toklo_l.PreviewImage("@tool_name:Keyvane@tool_public:1", True)
        assert image.pixmap().isNull()
        cause, record = preview_cause, RECORDS[path].format("Keyvane")
        assert files_under(cache) == []
    else:
        cause, record = action_cause, RECORDS[path]
        if path in ("catalogue", "version list"):
            with pytest.raises((OSError, UnicodeError)) as failure:
                toklo_l.show()
            assert cause in str(failure.value) and ACTION_URL in str(failure.value)
            assert toklo_l.tklr is None
        else:
            window = toklo_l.show()
            assert window.isVisible() and (path != "blog" or window.table_blog_entries.rowCount() == 0)
    assert time.monotonic() - started < SLACK

    (line,) = [line for line in log_lines(helper.get_log_file()) if line.startswith(record)]
    assert cause in line
    assert os.environ["MORVEK_ROUTE"] == ACTION_URL
    assert not [name for name in files_under(cache) if name.startswith(".")]  # no partial picture
    if mode.startswith("redirect"):
        # Nothing reached plain http or the other host.
        elsewhere = [(r.scheme, r.host) for r in web.journal
                     if r.scheme == "http" or (r.host or "").startswith(OTHER_HOST)]
        assert elsewhere == []
