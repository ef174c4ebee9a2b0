"""Loading the module: what it binds, what it sets, and that it starts nothing."""
import json

import pytest
from conftest import WEB_PORT


def test_constants_and_state_right_after_loading(run_child):
    result = run_child("""
        import json, PySide2.QtWidgets as w
        import toklo_l as m
        unbound = []
        for name in ("notification", "lc", "tvc", "notice_window", "loader", "CHANGELOGWINDOW"):
            try:
                getattr(m, name)
            except AttributeError:
                unbound.append(name)
        print(json.dumps({
            "DELETE_SETTINGS_DIR": m.DELETE_SETTINGS_DIR,
            "PREVIEW_IMAGE_DIMENSION": m.PREVIEW_IMAGE_DIMENSION,
            "ALWAYS_LOAD": m.ALWAYS_LOAD,
            "LATEST_VERSION_INSTALLED": m.LATEST_VERSION_INSTALLED,
            "STATISTICS_SENT": m.STATISTICS_SENT,
            "ROUTES": list(m.ROUTES),
            "MORVEK_ROUTE": m.MORVEK_ROUTE,
            "MORVEK_SHOW_WINDOWBAR": m.MORVEK_SHOW_WINDOWBAR,
            "PREVIEW_IMAGE_DATA": m.PREVIEW_IMAGE_DATA,
            "PY3": m.PY3,
            "tklr": m.tklr,
            "unbound": unbound,
            "app": w.QApplication.instance() is not None,
        }))
    """)
    assert result.returncode == 0, result.stderr
    assert json.loads(result.stdout) == {
        "DELETE_SETTINGS_DIR": False,
        "PREVIEW_IMAGE_DIMENSION": [266, 150],
        "ALWAYS_LOAD": "<font color=#006600><b>always load</b></font>",
        "LATEST_VERSION_INSTALLED": "<font color=#006600><b>latest version installed</b></font>",
        "STATISTICS_SENT": False,
        "ROUTES": ["https://localhost:{}/route.php".format(WEB_PORT), "http://localhost:{}/route.php".format(WEB_PORT)],
        "MORVEK_ROUTE": "MORVEK_ROUTE",
        "MORVEK_SHOW_WINDOWBAR": "MORVEK_SHOW_WINDOWBAR",
        "PREVIEW_IMAGE_DATA": {},
        "PY3": True,
        "tklr": None,
        "unbound": ["notification", "lc", "tvc", "notice_window", "loader", "CHANGELOGWINDOW"],
        "app": False,  # loading creates no application object
    }


# What is taken away before the import, and what the import error must name.
MISSING = [
    ("nuke", "sys.modules['nuke'] = None", "nuke"),
    ("toklo.pys", "sys.modules['toklo.pys'] = None", "toklo.pys"),
    ("toklo", "sys.modules['toklo'] = None", "toklo"),
    ("toklo.helper", "sys.modules['toklo.helper'] = None", "toklo.helper"),
    ("ICONS", "import toklo.helper; del toklo.helper.ICONS", "ICONS"),
    ("toklo.tooltips", "sys.modules['toklo.tooltips'] = None", "toklo.tooltips"),
    ("TOOLTIPS", "import toklo.tooltips; del toklo.tooltips.TOOLTIPS", "TOOLTIPS"),
    ("toklo.video", "sys.modules['toklo.video'] = None", "toklo.video"),
    ("QWidget of the Qt layer", "import toklo.pys; toklo.pys.QtWidgets = type('W', (), {})", "QWidget"),
]


@pytest.mark.parametrize("what, remove, named", MISSING, ids=[m[0] for m in MISSING])
def test_a_missing_outside_module_or_name_fails_the_import_with_its_cause(run_child, what, remove, named):
    result = run_child("""
        import sys
        {}
        try:
            import toklo_l
        except ImportError as error:
            print("ImportError:", error)
            print("cause:", type(error.__cause__).__name__ if error.__cause__ else None)
        else:
            print("loaded")
    """.format(remove))
    assert result.returncode == 0, result.stderr
    assert "ImportError:" in result.stdout and named in result.stdout
    assert "cause:" in result.stdout


def test_a_support_module_without_an_operation_loads_and_fails_only_that_call(run_child):
    result = run_child("""
        import toklo.helper
        del toklo.helper.load_icons
        import toklo_l
        from PySide2 import QtWidgets
        app = QtWidgets.QApplication([])
        try:
            toklo_l.show()
        except AttributeError as error:
            print("AttributeError", "load_icons" in str(error))
    """)
    assert result.returncode == 0, result.stderr
    assert result.stdout.split() == ["AttributeError", "True"]


GETENV_RECORDER = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
int toklo_record_getenv = 0;
static char *(*real_getenv)(const char *);
char *getenv(const char *name) {
    if (!real_getenv) real_getenv = (char *(*)(const char *))dlsym(RTLD_NEXT, "getenv");
    if (toklo_record_getenv) fprintf(stderr, "getenv:%s\n", name);
    return real_getenv(name);
}
char *secure_getenv(const char *name) { return getenv(name); }
"""


def test_loading_reads_and_writes_no_environment_variable(run_child, tmp_path):
    source = tmp_path / "recorder.c"
    source.write_text(GETENV_RECORDER)
    library = tmp_path / "librecorder.so"
    import subprocess
    subprocess.run(["cc", "-shared", "-fPIC", "-o", str(library), str(source), "-ldl"], check=True)
    result = run_child("""
        import ctypes, os
        import toklo, toklo.helper, toklo.pys, toklo.tooltips, toklo.video, nuke, shiboken2
        flag = ctypes.c_int.in_dll(ctypes.CDLL(None), "toklo_record_getenv")
        before = dict(os.environ)
        flag.value = 1
        import toklo_l
        flag.value = 0
        print("unchanged" if dict(os.environ) == before else "changed")
    """, env={"LD_PRELOAD": str(library), "MORVEK_ROUTE": "", "MORVEK_NO_WEB": "1"})
    assert result.returncode == 0, result.stderr
    assert result.stdout.split() == ["unchanged"]
    # Libraries the module links (libcurl and its TLS libraries) may read variables of their own
    # when they load; the module itself reads none of the variables it works with.
    read = [line.split(":", 1)[1] for line in result.stderr.splitlines() if line.startswith("getenv:")]
    ours = [name for name in read if name.startswith(("MORVEK_", "SSL_CERT_")) or name.lower().endswith("_proxy")]
    assert ours == []


def test_loading_leaves_https_verification_as_it_was(run_child, ca_file):
    from standin.webservice import WebService
    with WebService("127.0.0.1", 0, mode="https", untrusted=True) as untrusted:
        result = run_child("""
            import ssl, urllib.request
            default_context = ssl._create_default_https_context
            def verified():
                try:
                    urllib.request.urlopen("https://127.0.0.1:{port}/route.php", data=b"a=route", timeout=10)
                except Exception as error:
                    return "CERTIFICATE_VERIFY_FAILED" in str(error)
                return False
            before = verified()
            import toklo_l
            print(before, verified(), ssl._create_default_https_context is default_context)
        """.format(port=untrusted.port))
    assert result.returncode == 0, result.stderr
    assert result.stdout.split() == ["True", "True", "True"]
