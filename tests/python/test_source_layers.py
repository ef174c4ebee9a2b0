"""The source folders are layers: core/ knows only itself, the download machinery (install/) only
core/, the main window's tabs (catalogue/, installed/, settings/, blog/) core/, install/ and their
own folder, the update notices (notices/) core/ and their own folder, and the start-up (startup/)
core/, notices/ and its own. window/ composes the tabs; nothing below it includes it."""
import os
import re

import pytest

SRC = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "src")

ALLOWED = {
    "core": {"core"},
    "install": {"core", "install"},
    "catalogue": {"core", "install", "catalogue"},
    "installed": {"core", "install", "installed"},
    "settings": {"core", "install", "settings"},
    "blog": {"core", "install", "blog"},
    "startup": {"core", "notices", "startup"},
    "notices": {"core", "notices"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/', re.MULTILINE)


@pytest.mark.parametrize("folder", sorted(ALLOWED))
def test_a_folder_includes_only_the_layers_below_it(folder):
    wrong = []
    for name in sorted(os.listdir(os.path.join(SRC, folder))):
        with open(os.path.join(SRC, folder, name), encoding="utf-8") as handle:
            wrong += [(name, used) for used in INCLUDE.findall(handle.read()) if used not in ALLOWED[folder]]
    assert wrong == []
