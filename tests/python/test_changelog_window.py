"""The change-log window of the module as a product ships it: the module file in the product
root, "CHANGELOG.md" two folders above it (one with the development marker), opened from the
Settings tab, with its frame, keys and holder CHANGELOGWINDOW."""
import glob
import json
import os
import subprocess

from conftest import MODULE_DIR, REPO


def test_settings_button_shows_the_products_change_log(run_child, tree):
    (module,) = glob.glob(os.path.join(MODULE_DIR, "toklo_l*.so"))
    os.symlink(module, os.path.join(tree.product_root, os.path.basename(module)))
    with open(tree.changelog, "wb") as handle:
        handle.write(b"# toklo\r\n\r\n- caf\xc3\xa9 <b>bold</b>\r\n- broken \xff byte\r\n")
    with open(os.path.join(tree.python_dir, "CHANGELOG.md"), "w", encoding="utf-8") as handle:
        handle.write("development build\n")

    result = run_child("""
        import json, os
        import shiboken2
        from PySide2 import QtCore, QtGui, QtWidgets
        app = QtWidgets.QApplication([])
        import toklo.helper, toklo_l
        toklo.helper.check_web_connection = lambda: False
        out = {"module": toklo_l.__file__}

        def shown():
            window = toklo_l.CHANGELOGWINDOW
            flags = window.windowFlags()
            return {"text": window.text_changelog.toPlainText(), "visible": window.isVisible(),
                    "modal": window.isModal(), "size": [window.width(), window.height()],
                    "frameless": bool(flags & QtCore.Qt.FramelessWindowHint),
                    "on_top": bool(flags & QtCore.Qt.WindowStaysOnTopHint)}

        main = toklo_l.show("settings")
        main.settings_push_changelog.click()
        out["product"] = shown()
        toklo_l.CHANGELOGWINDOW.keyPressEvent(
            QtGui.QKeyEvent(QtCore.QEvent.KeyPress, QtCore.Qt.Key_Escape, QtCore.Qt.NoModifier))
        out["after_escape"] = toklo_l.CHANGELOGWINDOW.isVisible()

        os.environ["MORVEK_SHOW_WINDOWBAR"] = "0"
        open(os.path.join(os.path.dirname(toklo_l.__file__), ".dev"), "w").close()
        main.settings_push_changelog.click()
        out["development"] = shown()
        held = toklo_l.CHANGELOGWINDOW

        os.remove(os.path.join(os.path.dirname(os.path.dirname(toklo_l.__file__)), "CHANGELOG.md"))
        main.settings_push_changelog.click()
        out["kept"] = shiboken2.getCppPointer(toklo_l.CHANGELOGWINDOW) == shiboken2.getCppPointer(held)
        out["main_visible"] = main.isVisible()
        print(json.dumps(out))
    """, env={"PYTHONPATH": os.pathsep.join([tree.product_root, REPO] + tree.sys_path())})
    assert result.returncode == 0, result.stderr
    out = json.loads(result.stdout.strip().splitlines()[-1])
    assert out["module"].startswith(tree.product_root)
    assert out["product"] == {"text": "# toklo\n\n- caf\u00e9 bold\n- broken \ufffd byte\n", "visible": True,
                              "modal": True, "size": [800, 1000], "frameless": True, "on_top": True}
    assert out["after_escape"] is False
    assert out["development"] == dict(out["product"], text="development build\n", frameless=False)
    assert out["kept"] and out["main_visible"]
    assert "toklo: error in Toklor.show_changelog" in result.stderr and "CHANGELOG.md" in result.stderr


def test_cmake_install_puts_the_change_log_where_the_installed_module_shows_it(run_child, tree, tmp_path):
    prefix = str(tmp_path / "toklo_v2.3.0")
    subprocess.run(["cmake", "--install", os.path.dirname(MODULE_DIR), "--prefix", prefix, "--component", "module"],
                   check=True, capture_output=True)
    with open(os.path.join(REPO, "CHANGELOG.md"), encoding="utf-8") as handle:
        project_log = handle.read()
    with open(os.path.join(prefix, "CHANGELOG.md"), encoding="utf-8") as handle:
        assert handle.read() == project_log
    package = os.path.join(prefix, "python", "toklo")
    result = run_child("""
        import json
        from PySide2 import QtWidgets
        app = QtWidgets.QApplication([])
        import toklo_l
        window = toklo_l.ChangelogWindow()
        print(json.dumps({"module": toklo_l.__file__, "text": window.text_changelog.toPlainText()}))
    """, env={"PYTHONPATH": os.pathsep.join([package, REPO] + tree.sys_path())})
    assert result.returncode == 0, result.stderr
    out = json.loads(result.stdout.strip().splitlines()[-1])
    assert out["module"].startswith(package)
    assert out["text"].splitlines()[:3] == project_log.splitlines()[:3] and "v2.3.0" in out["text"]


def test_a_huge_change_log_opens_at_once_with_its_beginning(run_child, tree):
    (module,) = glob.glob(os.path.join(MODULE_DIR, "toklo_l*.so"))
    os.symlink(module, os.path.join(tree.product_root, os.path.basename(module)))
    with open(tree.changelog, "wb") as handle:  # 16 MB of short lines: each one costs its layout
        handle.write(b"# toklo\n" + b"- a\n" * (4 << 20))
    result = run_child("""
        import json
        from PySide2 import QtWidgets
        app = QtWidgets.QApplication([])
        import toklo.helper, toklo_l
        toklo.helper.check_web_connection = lambda: False
        toklo_l.show("settings").settings_push_changelog.click()
        window = toklo_l.CHANGELOGWINDOW
        app.processEvents()
        lines = window.text_changelog.toPlainText().split("\\n")
        print(json.dumps({"visible": window.isVisible(), "lines": len(lines), "first": lines[:2], "last": lines[-1]}))
    """, env={"PYTHONPATH": os.pathsep.join([tree.product_root, REPO] + tree.sys_path())}, timeout=60)
    assert result.returncode == 0, result.stderr
    out = json.loads(result.stdout.strip().splitlines()[-1])
    assert out == {"visible": True, "lines": 10001, "first": ["# toklo", "- a"],
                   "last": "[The rest of the change log is left out: it holds 16777224 bytes, of which at most the "
                           "first 10000 lines and 1 MB are shown.]"}
