import os
import subprocess
import sys

from standin import product

RUN_HOST = os.path.join(product.HOST_DIR, "run_host.py")

FULL_MODULE = '''
import nuke
import toklo.helper
from PySide2 import QtWidgets

window = None


def init():
    for name in toklo.helper.get_tools_to_load():
        nuke.pluginAddPath(toklo.helper.get_tools_dir() + "/" + name)
    print("init:", nuke.PLUGIN_PATHS)


def load():
    global window
    window = QtWidgets.QWidget()
    window.setObjectName("Toklor")
    window.resize(320, 200)
    toklo.helper.set_style_sheet(window)
    window.show()
'''

SHOW_ONLY_MODULE = '''
from PySide2 import QtWidgets

window = None


def show():
    global window
    window = QtWidgets.QLabel("manager")
    window.setWindowTitle("morvek toklo")
    window.show()
'''


def run_host(tmp_path, module_source, *extra):
    module_dir = tmp_path / "module"
    module_dir.mkdir()
    (module_dir / "toklo_l.py").write_text(module_source)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    return subprocess.run(
        [sys.executable, RUN_HOST, "--module-dir", str(module_dir), "--product", str(tmp_path / "product"),
         "--screenshot-dir", str(tmp_path / "shots"), "--quit-after", "0.3"] + list(extra),
        env=env, capture_output=True, text=True, timeout=60)


def test_host_starts_the_module_in_a_fresh_product_and_saves_screenshots(tmp_path):
    result = run_host(tmp_path, FULL_MODULE)
    assert result.returncode == 0, result.stderr
    tree = product.open_product(str(tmp_path / "product"))
    assert "init: [" in result.stdout and "'{}/Keyvane_v1.1'".format(tree.tools_dir) in result.stdout
    assert os.listdir(tmp_path / "shots") == ["01_Toklor.png"]


def test_host_says_what_the_module_lacks(tmp_path):
    result = run_host(tmp_path, SHOW_ONLY_MODULE)
    assert result.returncode == 0, result.stderr
    assert "toklo_l has no init(): skipped" in result.stdout
    assert "toklo_l has no load(): skipped" in result.stdout
    assert os.listdir(tmp_path / "shots") == ["01_morvek_toklo.png"]


def test_child_process_uses_a_tree_from_its_python_folder(tmp_path):
    tree = product.make_product(str(tmp_path / "product"), mac="none", tools=["ToolA_v1.0"])
    code = ("import toklo.helper, toklo.ext.getmac.getmac as g; "
            "print(toklo.helper.get_tools_to_load(), toklo.helper.get_version(), g.get_mac_address())")
    result = subprocess.run([sys.executable, "-c", code], env=tree.child_env(), cwd=str(tmp_path),
                            capture_output=True, text=True, timeout=60)
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == "['ToolA_v1.0'] 2.3.0 None"
