"""Complete product trees on disk, for tests and for the demo host.

Layout made by ``make_product(base)``::

    <base>/maker/                         maker root
        load_version.py                   the maker's loader script
        toklo_v<version>/                 the manager's own folder
            CHANGELOG.md
            python/                       goes on sys.path
                toklo/                    product root (copy of the template)
                    standin.json          where everything lives
    <base>/tools/                         tools directory
    <base>/home/                          the tools' settings folders
        toklo/toklo_settings.xml          settings and exclusion list
        toklo/toklo.log                   log
        toklo/preview_cache/              preview cache (not created)

The loader script lies exactly three folder levels above the product root.
"""
import dataclasses
import importlib.util
import json
import os
import shutil
import sys
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
TEMPLATE_DIR = os.path.join(HERE, "template", "toklo")
HOST_DIR = os.path.join(HERE, "host")
SAMPLE_TOOL_LOGO = os.path.join(HERE, "assets", "tool_logo.png")

CONFIG_NAME = "standin.json"
DEFAULT_WEB_HOST = "localhost:" + os.environ.get("TOKLO_WEB_PORT", "47443")  # as scripts/setup.sh built it


def _load_template_file(name):
    """A module of the product template that imports nothing, loaded by its path."""
    spec = importlib.util.spec_from_file_location("standin_template_" + name, os.path.join(TEMPLATE_DIR, name + ".py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


# The settings a new product tree holds: those a new settings file of the support module holds.
INITIAL_SETTINGS = _load_template_file("settings_defaults").INITIAL_SETTINGS

LOADER_SCRIPT = '''"""morvek loader: finds the installed tool manager and starts it."""
import os
import sys

MORVEK_ROOT = os.path.dirname(os.path.abspath(__file__))


def manager_folders():
    names = [name for name in os.listdir(MORVEK_ROOT) if name.startswith("toklo_v")]
    return sorted(names)


def python_folder():
    folders = manager_folders()
    if not folders:
        return None
    return os.path.join(MORVEK_ROOT, folders[-1], "python")


if __name__ == "__main__":
    print(python_folder())
'''

CHANGELOG = """# toklo change log

## v{version}
- The catalogue remembers the search text while the window is open.
- Preview pictures load faster with the preview cache switched on.
- Proxy settings are checked before they are saved.

## v2.2.0
- New "Blog" tab with the latest news from morvek.
- Update notices can be switched off from the pop-up.

## v2.1.0
- Tools can be kept from loading at start without uninstalling them.
- The log can be sent together with feedback.
"""


@dataclasses.dataclass
class ProductTree:
    """Paths of one product tree made by make_product()."""

    base: str
    version: str
    web_host: str
    maker_root: str
    loader_script: str
    manager_dir: str
    python_dir: str
    product_root: str
    tools_dir: str
    home_dir: str
    settings_xml: str
    log_file: str
    cache_dir: str
    config_file: str
    changelog: str

    def sys_path(self):
        """Folders a process puts first on sys.path to use this tree (and the host stand-in)."""
        return [self.python_dir, HOST_DIR]

    def child_env(self, env=None):
        """A copy of ``env`` (default: os.environ) whose PYTHONPATH starts with sys_path()."""
        result = dict(os.environ if env is None else env)
        parts = self.sys_path()
        if result.get("PYTHONPATH"):
            parts.append(result["PYTHONPATH"])
        result["PYTHONPATH"] = os.pathsep.join(parts)
        return result

    def config(self):
        with open(self.config_file, "r", encoding="utf-8") as handle:
            return json.load(handle)

    def write_config(self, **changes):
        """Change entries of the stand-in configuration (a value of None removes the entry)."""
        config = self.config()
        for key, value in changes.items():
            if value is None:
                config.pop(key, None)
            else:
                config[key] = value
        _write_json(self.config_file, config)


def _write_json(path, data):
    temporary = path + ".tmp"
    with open(temporary, "w", encoding="utf-8") as handle:
        json.dump(data, handle, indent=2, sort_keys=True)
        handle.write("\n")
    os.replace(temporary, path)


def _paths(base_dir, version, web_host):
    base = os.path.abspath(base_dir)
    maker_root = os.path.join(base, "maker")
    manager_dir = os.path.join(maker_root, "toklo_v" + version)
    python_dir = os.path.join(manager_dir, "python")
    product_root = os.path.join(python_dir, "toklo")
    home_dir = os.path.join(base, "home")
    own_home = os.path.join(home_dir, "toklo")
    return ProductTree(
        base=base,
        version=version,
        web_host=web_host,
        maker_root=maker_root,
        loader_script=os.path.join(maker_root, "load_version.py"),
        manager_dir=manager_dir,
        python_dir=python_dir,
        product_root=product_root,
        tools_dir=os.path.join(base, "tools"),
        home_dir=home_dir,
        settings_xml=os.path.join(own_home, "toklo_settings.xml"),
        log_file=os.path.join(own_home, "toklo.log"),
        cache_dir=os.path.join(own_home, "preview_cache"),
        config_file=os.path.join(product_root, CONFIG_NAME),
        changelog=os.path.join(manager_dir, "CHANGELOG.md"),
    )


def _settings_xml(settings, excludes):
    values = dict(INITIAL_SETTINGS)
    for key, value in (settings or {}).items():
        if value is None:
            values.pop(key, None)
        else:
            values[key] = str(value)
    root = ET.Element("toklo")
    section = ET.SubElement(root, "settings")
    for key, value in values.items():
        ET.SubElement(section, "setting", name=key).text = value
    exclude = ET.SubElement(root, "exclude")
    for name in excludes:
        ET.SubElement(exclude, "tool").text = name
    ET.indent(root)
    return ET.ElementTree(root)


def _make_tool_folder(tools_dir, folder):
    """A small installed tool: <folder>/<tool>/ with a plug-in entry script and a logo."""
    tool = folder.split("_v", 1)[0]
    package = os.path.join(tools_dir, folder, tool)
    os.makedirs(os.path.join(package, "icons"), exist_ok=True)
    with open(os.path.join(tools_dir, folder, "init.py"), "w", encoding="utf-8") as handle:
        handle.write("# {} plug-in entry\n".format(folder))
    with open(os.path.join(package, "__init__.py"), "w", encoding="utf-8") as handle:
        handle.write('"""{}."""\n'.format(tool))
    shutil.copyfile(SAMPLE_TOOL_LOGO, os.path.join(package, "icons", "logo.png"))


def make_product(base_dir, version="2.3.0", mac="02:00:5e:10:00:01", settings=None,
                 web_host=DEFAULT_WEB_HOST, tools=(), excludes=()):
    """Build a fresh product tree under ``base_dir`` and return its paths.

    ``mac``: the address the MAC lookup reports ("none": it finds none; None: the
    machine's real address). ``settings``: values that replace or add to the
    defaults (a value of None leaves the key out). ``tools``: installed tool folder
    names to create in the tools directory. ``excludes``: folder names on the
    exclusion list. ``base_dir`` must not hold a product tree already.
    """
    tree = _paths(base_dir, version, web_host)
    if os.path.exists(tree.maker_root):
        raise FileExistsError("a product tree exists already under " + tree.base)

    os.makedirs(tree.python_dir)
    shutil.copytree(TEMPLATE_DIR, tree.product_root,
                    ignore=shutil.ignore_patterns("__pycache__", "*.pyc", CONFIG_NAME))
    with open(tree.loader_script, "w", encoding="utf-8") as handle:
        handle.write(LOADER_SCRIPT)
    with open(tree.changelog, "w", encoding="utf-8") as handle:
        handle.write(CHANGELOG.format(version=version))

    os.makedirs(tree.tools_dir)
    for folder in tools:
        _make_tool_folder(tree.tools_dir, folder)

    os.makedirs(os.path.dirname(tree.settings_xml))
    _settings_xml(settings, excludes).write(tree.settings_xml, encoding="utf-8", xml_declaration=True)
    with open(tree.log_file, "w", encoding="utf-8"):
        pass

    config = {
        "version": version,
        "web_host": web_host,
        "maker_root": tree.maker_root,
        "tools_dir": tree.tools_dir,
        "home_dir": tree.home_dir,
        "settings_xml": tree.settings_xml,
        "log_file": tree.log_file,
        "cache_dir": tree.cache_dir,
    }
    if mac is not None:
        config["mac"] = mac
    _write_json(tree.config_file, config)
    return tree


def open_product(base_dir):
    """The ProductTree of a tree that make_product() built under ``base_dir`` earlier."""
    maker_root = os.path.join(os.path.abspath(base_dir), "maker")
    for name in sorted(os.listdir(maker_root)):
        config_file = os.path.join(maker_root, name, "python", "toklo", CONFIG_NAME)
        if name.startswith("toklo_v") and os.path.isfile(config_file):
            with open(config_file, "r", encoding="utf-8") as handle:
                config = json.load(handle)
            return _paths(base_dir, config["version"], config.get("web_host", DEFAULT_WEB_HOST))
    raise FileNotFoundError("no product tree under " + os.path.abspath(base_dir))


def use_product(tree):
    """Point the ``toklo`` package, ``toklo.helper`` and ``getmac`` of this process at ``tree``.

    When ``toklo`` is not imported yet, the tree's python folder goes first on
    sys.path and the package is imported from there.
    """
    if "toklo" not in sys.modules:
        if tree.python_dir not in sys.path:
            sys.path.insert(0, tree.python_dir)
    import toklo
    import toklo.helper
    import toklo.pys  # noqa: F401
    import toklo.tooltips  # noqa: F401
    import toklo.video  # noqa: F401
    import toklo.ext.getmac.getmac

    toklo.set_root(tree.product_root)
    toklo.helper._reload()
    for name in ("toklo.ext.getmac.getmac", "getmac"):
        module = sys.modules.get(name)
        if module is not None and hasattr(module, "CONFIG_FILE"):
            module.CONFIG_FILE = tree.config_file
    return toklo
