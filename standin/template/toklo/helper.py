"""The product's support module: settings, folders, log, windows, icons, network, archives.

Where things live is read from ``standin.json`` in the product root (see
``toklo.root()``); it holds the maker's web host, the version and the folder paths.
Every operation looks the configuration up when it is called, so pointing
``toklo`` at another product root takes effect at once.
"""
import contextlib
import copy
import datetime
import json
import os
import re
import ssl
import stat
import tempfile
import threading
import time
import urllib.error
import urllib.parse
import urllib.request
import xml.etree.ElementTree as ET
import zipfile

import toklo
from .pys import QtCore, QtGui, QtWidgets
from .settings_defaults import DEFAULT_SETTINGS, INITIAL_SETTINGS
from .style_sheet import PALETTE, STYLE_SHEET  # noqa: F401 (PALETTE: part of the module's face)

CONFIG_NAME = "standin.json"

# Time-outs in seconds: every connect and every read of a download, and the web check.
URL_TIMEOUT = 30.0
WEB_CHECK_TIMEOUT = 4.0

USER_AGENT = "toklo-support/1.0"

SETTINGS_ROOT_TAG = "toklo"
SETTINGS_TAG = "settings"
SETTING_TAG = "setting"
EXCLUDE_TAG = "exclude"
EXCLUDE_ENTRY_TAG = "tool"


NO_WEB_VALUES = ("1", "True", "true")

# A folder whose name ends with this marker has been set aside (superseded or not
# removable); it is no longer an installed tool and waits to be deleted.
SET_ASIDE_SUFFIX = "--"

_TOOL_FOLDER_RE = re.compile(r"^(?P<tool>.+?)_v(?P<version>\d.*)$")

ICON_FILES = (
    ("icon_splashscreen", "splashscreen.png"),
    ("icon_logo", "toklo_logo.png"),
    ("icon_no_web", "no_web.png"),
    ("icon_morvek_logo", "morvek_logo.png"),
    ("icon_info", "info.png"),
)


# --------------------------------------------------------------------------
# Configuration
# --------------------------------------------------------------------------

_config_lock = threading.Lock()
_config_cache = {"key": None, "data": {}, "paths": {}}


def config_file():
    """Path of the stand-in configuration in the product root."""
    return os.path.join(toklo.root(), CONFIG_NAME)


def _config():
    path = config_file()
    try:
        info = os.stat(path)
    except OSError:
        return {}
    key = (path, info.st_mtime_ns, info.st_size)
    with _config_lock:
        if _config_cache["key"] == key:
            return _config_cache["data"]
        with open(path, "r", encoding="utf-8") as handle:
            data = json.load(handle)
        if not isinstance(data, dict):
            raise ValueError("{}: the configuration must be a JSON object".format(path))
        _config_cache["key"] = key
        _config_cache["data"] = data
        _config_cache["paths"] = {}
        return data


def _configured_path(name):
    data = _config()
    paths = _config_cache["paths"]
    # Keyed by the configuration the path came from: a root without one finds none of them.
    found = paths.get((id(data), name))
    if found is not None:
        return found
    value = data.get(name)
    if not value:
        raise RuntimeError(
            "no '{}' in {}: this product tree has no stand-in configuration".format(name, config_file()))
    if not os.path.isabs(value):
        value = os.path.join(toklo.root(), value)
    value = os.path.normpath(value)
    if data is _config_cache["data"]:  # remembered while this configuration holds
        paths[(id(data), name)] = value
    return value


def _reload():
    """Forget cached configuration and re-read the icon map (after the root moved)."""
    with _config_lock:
        _config_cache["key"] = None
        _config_cache["data"] = {}
        _config_cache["paths"] = {}
    ICONS.clear()
    ICONS.update(load_icons())


# --------------------------------------------------------------------------
# Resources
# --------------------------------------------------------------------------

def load_icons():
    """Icon name to absolute path of its PNG file."""
    folder = os.path.join(toklo.root(), "icons")
    return {name: os.path.join(folder, filename) for name, filename in ICON_FILES}


ICONS = load_icons()


def get_version():
    """The manager's version, without a leading "v"."""
    version = _config().get("version")
    if version:
        return str(version)
    # Installed layout: <maker root>/toklo_v<version>/python/toklo
    manager_dir = os.path.basename(os.path.dirname(os.path.dirname(toklo.root())))
    if manager_dir.startswith("toklo_v"):
        return manager_dir[len("toklo_v"):]
    raise RuntimeError("the manager's version is unknown (no 'version' in {})".format(config_file()))


# --------------------------------------------------------------------------
# Folders
# --------------------------------------------------------------------------

def get_morvek_root_dir():
    """The maker's root directory (the loader script and the manager's folders)."""
    return _configured_path("maker_root")


def get_tools_dir():
    """The tools directory; created when it is missing."""
    path = _configured_path("tools_dir")
    os.makedirs(path, exist_ok=True)
    return path


def get_morvek_home_dir():
    """The folder that holds the tools' settings folders (one per tool name)."""
    return _configured_path("home_dir")


def get_cache_dir():
    """The preview cache folder; it may be missing and holds nothing but previews."""
    return _configured_path("cache_dir")


def is_tool_to_delete(folder):
    """True for a folder set aside for removal: its name ends with "--"."""
    name = os.path.basename(os.path.normpath(str(folder)))
    return name.endswith(SET_ASIDE_SUFFIX)


def is_tool_folder_name(name):
    """Whether a name has the form of an installed tool folder: tool + "_v" + version."""
    return bool(_TOOL_FOLDER_RE.match(name)) and not is_tool_to_delete(name)


def get_tools_to_load(use_exclude_list=True):
    """Sorted names of the installed tool folders, without the excluded ones by default."""
    tools_dir = get_tools_dir()
    names = sorted(
        name for name in os.listdir(tools_dir)
        if is_tool_folder_name(name) and os.path.isdir(os.path.join(tools_dir, name)))
    if use_exclude_list:
        excluded = set(load_excludes())
        names = [name for name in names if name not in excluded]
    return names


# --------------------------------------------------------------------------
# Settings
# --------------------------------------------------------------------------

def _new_settings_tree():
    root = ET.Element(SETTINGS_ROOT_TAG)
    settings = ET.SubElement(root, SETTINGS_TAG)
    for key, value in INITIAL_SETTINGS:
        ET.SubElement(settings, SETTING_TAG, name=key).text = value
    ET.SubElement(root, EXCLUDE_TAG)
    return ET.ElementTree(root)


def get_settings_xml():
    """Path of the settings file; a missing file is created with the initial settings."""
    path = _configured_path("settings_xml")
    if not os.path.exists(path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        tree = _new_settings_tree()
        write_xml(path, tree.getroot(), tree)
    return path


@contextlib.contextmanager
def _replaced_atomically(path, suffix, mode):
    """A binary file that replaces ``path`` in one rename when the block ends without error.

    It is written under a temporary name in the same folder; on any failure the temporary file
    is removed and ``path`` stays as it was.
    """
    handle, temporary = tempfile.mkstemp(prefix="." + os.path.basename(path) + ".", suffix=suffix,
                                         dir=os.path.dirname(path))
    try:
        with os.fdopen(handle, "wb") as out:
            yield out
        os.chmod(temporary, mode)
        os.replace(temporary, path)
    except BaseException:
        try:
            os.unlink(temporary)
        except OSError:
            pass
        raise


def write_xml(path, root, tree=None):
    """Write the element tree to ``path`` atomically.

    The XML goes to a temporary file in the same folder, which then replaces the
    old file in one rename; when anything fails the old file stays as it was.
    ``tree`` is an ``xml.etree.ElementTree.ElementTree``; without it ``root`` is written.
    """
    if tree is None:
        tree = ET.ElementTree(root)
    element = tree.getroot() if tree.getroot() is not None else root
    if element is None:
        raise ValueError("write_xml: nothing to write")
    element = copy.deepcopy(element)
    ET.indent(element)
    path = os.path.abspath(path)
    try:
        mode = stat.S_IMODE(os.stat(path).st_mode)
    except FileNotFoundError:
        mode = 0o644
    with _replaced_atomically(path, ".tmp", mode) as out:
        ET.ElementTree(element).write(out, encoding="utf-8", xml_declaration=True)
        out.write(b"\n")
        out.flush()
        os.fsync(out.fileno())
    return path


def _read_settings_tree():
    path = get_settings_xml()
    return path, ET.parse(path)


# The settings file parsed last: asked at every request, so it is parsed again only when the file
# changed. A file whose time stamp is too recent to tell a later rewrite of the same size apart
# (time stamps are coarse) is compared by its bytes until it is older.
_SETTLED_NS = 2 * 10**9
_settings_lock = threading.Lock()
_settings_cache = {"key": None, "raw": None, "settled": False, "values": None, "excludes": None}


def _parse_settings(raw):
    root = ET.fromstring(raw)
    values = dict(DEFAULT_SETTINGS)
    section = root.find(SETTINGS_TAG)
    if section is not None:
        for element in section.findall(SETTING_TAG):
            name = element.get("name")
            if name:
                values[name] = element.text or ""
    section = root.find(EXCLUDE_TAG)
    excludes = [] if section is None else [
        element.text for element in section.findall(EXCLUDE_ENTRY_TAG) if element.text]
    return values, excludes


def _settings_content():
    """(settings map, exclusion list) of the settings file as it is now."""
    path = _configured_path("settings_xml")
    try:
        info = os.stat(path)
    except FileNotFoundError:
        path = get_settings_xml()  # made with the initial settings
        info = os.stat(path)
    key = (path, info.st_dev, info.st_ino, info.st_size, info.st_mtime_ns, info.st_ctime_ns)
    cache = _settings_cache
    with _settings_lock:
        if cache["key"] == key and cache["settled"]:
            return cache["values"], cache["excludes"]
    with open(path, "rb") as handle:
        raw = handle.read()
    with _settings_lock:
        if cache["raw"] == raw:
            values, excludes = cache["values"], cache["excludes"]
        else:
            values, excludes = _parse_settings(raw)
        settled = time.time_ns() - max(info.st_mtime_ns, info.st_ctime_ns) > _SETTLED_NS
        cache.update(key=key, raw=raw, settled=settled, values=values, excludes=excludes)
        return values, excludes


def load_settings():
    """All settings, name to text; the six always-present keys filled with their defaults."""
    return dict(_settings_content()[0])


def update_settings(key, value):
    """Store one setting as text; the next load_settings() gives it back."""
    if not isinstance(key, str) or not key:
        raise ValueError("update_settings: the key must be a non-empty text")
    if value is None:
        raise ValueError("update_settings: no value for '{}'".format(key))
    value = value if isinstance(value, str) else str(value)
    path, tree = _read_settings_tree()
    root = tree.getroot()
    section = root.find(SETTINGS_TAG)
    if section is None:
        section = ET.Element(SETTINGS_TAG)
        root.insert(0, section)
    matches = [element for element in section.findall(SETTING_TAG) if element.get("name") == key]
    if matches:
        for extra in matches[1:]:
            section.remove(extra)
        element = matches[0]
    else:
        element = ET.SubElement(section, SETTING_TAG, name=key)
    element.text = value
    write_xml(path, root, tree)


def load_excludes():
    """The folder names listed under ``exclude`` (entries without text are skipped)."""
    return list(_settings_content()[1])


# --------------------------------------------------------------------------
# Log
# --------------------------------------------------------------------------

_log_lock = threading.Lock()


def _timestamp():
    return datetime.datetime.now().strftime("%Y-%m-%d %H:%M:%S")


def _append_log(path, line):
    with _log_lock:
        with open(path, "a", encoding="utf-8", errors="replace") as handle:
            handle.write(line)


def get_log_file(macid=None):
    """Path of the log file (created when missing); with ``macid`` a new log session starts."""
    path = _configured_path("log_file")
    if not os.path.exists(path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        _append_log(path, "")
    if macid is not None:
        _append_log(path, "{}  ==== toklo {} session started, machine id {} ====\n".format(
            _timestamp(), get_version(), macid))
    return path


def write_log(text):
    """Append one record with a timestamp. Safe to call from any thread."""
    text = text if isinstance(text, str) else str(text)
    _append_log(get_log_file(), "{}  {}\n".format(_timestamp(), text.rstrip("\n")))


# --------------------------------------------------------------------------
# Windows
# --------------------------------------------------------------------------

MESSAGE_BOXES = []
_record_message_boxes = False

MESSAGE_BOX_TITLE = "morvek toklo"


def record_message_boxes(enabled=True):
    """Record (parent, text) in MESSAGE_BOXES instead of showing a box (for tests)."""
    global _record_message_boxes
    _record_message_boxes = bool(enabled)


def _as_widget(window):
    """A PySide2 widget for ``window``: a widget, None, or the address of a C++ QWidget."""
    if window is None:
        return None
    if isinstance(window, int):
        import shiboken2
        return shiboken2.wrapInstance(window, QtWidgets.QWidget)
    return window


def _valid_widget(window):
    widget = _as_widget(window)
    if widget is None:
        return None
    import shiboken2
    return widget if shiboken2.isValid(widget) else None


def show_message_box(parent, text):
    """Show ``text`` in a modal message box over ``parent`` (which may be None or hidden)."""
    if _record_message_boxes:
        MESSAGE_BOXES.append((parent, text))
        return
    if QtWidgets.QApplication.instance() is None:
        raise RuntimeError("show_message_box needs a running Qt application: {}".format(text))
    box = QtWidgets.QMessageBox(_valid_widget(parent))
    box.setWindowTitle(MESSAGE_BOX_TITLE)
    box.setIcon(QtWidgets.QMessageBox.Information)
    box.setText(text if isinstance(text, str) else str(text))
    box.setStandardButtons(QtWidgets.QMessageBox.Ok)
    box.setWindowModality(QtCore.Qt.ApplicationModal)
    box.setStyleSheet(STYLE_SHEET)
    box.exec_()


def _primary_available_geometry():
    app = QtWidgets.QApplication.instance()
    screen = QtGui.QGuiApplication.primaryScreen() if app is not None else None
    if screen is None:
        return QtCore.QRect(0, 0, 1920, 1080)
    return screen.availableGeometry()


def _centre_on(widget, geometry):
    frame = widget.frameGeometry()
    frame.moveCenter(geometry.center())
    widget.move(frame.topLeft())


def center_window(window):
    """Centre the window on the screen it is on (the primary screen by default)."""
    widget = _as_widget(window)
    screen = widget.screen() if hasattr(widget, "screen") else None
    geometry = screen.availableGeometry() if screen is not None else _primary_available_geometry()
    _centre_on(widget, geometry)


def position_window(window):
    """Place the start-up splash in the middle of the primary screen."""
    _centre_on(_as_widget(window), _primary_available_geometry())


def nuke_window_coordinates():
    """[x, y, right, bottom] of the host's main window: the primary screen's work area."""
    geometry = _primary_available_geometry()
    return [geometry.x(), geometry.y(), geometry.x() + geometry.width(), geometry.y() + geometry.height()]


def set_style_sheet(window):
    """Give a built window the shared look."""
    _as_widget(window).setStyleSheet(STYLE_SHEET)


def force_update_view():
    """Carry out pending layout and painting now (user input stays queued)."""
    app = QtWidgets.QApplication.instance()
    if app is None:
        return
    for _ in range(2):
        app.processEvents(QtCore.QEventLoop.ExcludeUserInputEvents)


# --------------------------------------------------------------------------
# Network
# --------------------------------------------------------------------------

def _setting(settings, key):
    return (settings.get(key) or "").strip()


def _proxy_address(host, port):
    if not host:
        return None
    address = host if "://" in host else "http://" + host
    if port:
        address = "{}:{}".format(address.rstrip("/"), port)
    return address


def use_proxy():
    """Whether a proxy is stored (the HTTP proxy setting is not empty)."""
    return bool(_setting(_settings_content()[0], "http_proxy"))


def _proxy_map():
    settings = load_settings()
    http = _proxy_address(_setting(settings, "http_proxy"), _setting(settings, "http_proxy_port"))
    https = _proxy_address(_setting(settings, "https_proxy"), _setting(settings, "https_proxy_port")) or http
    proxies = {}
    if http:
        proxies["http"] = http
    if https:
        proxies["https"] = https
    return proxies


def _mask_credentials(address):
    parts = urllib.parse.urlsplit(address)
    if parts.password is None and parts.username is None:
        return address
    host = parts.hostname or ""
    if parts.port is not None:
        host = "{}:{}".format(host, parts.port)
    user = parts.username or ""
    userinfo = "{}:****".format(user) if parts.password is not None else user
    return urllib.parse.urlunsplit((parts.scheme, "{}@{}".format(userinfo, host), parts.path, parts.query, parts.fragment))


def get_proxy(human_readable=False):
    """The stored proxy: {"http": ..., "https": ...}, or with ``human_readable`` a printable text.

    The HTTPS proxy falls back to the HTTP proxy when only that is stored. The
    printable text never shows a password.
    """
    proxies = _proxy_map()
    if not human_readable:
        return proxies
    if not proxies:
        return "none (direct connection)"
    http, https = proxies.get("http"), proxies.get("https")
    if http == https:
        return _mask_credentials(http)
    return ", ".join("{}: {}".format(scheme, _mask_credentials(proxies[scheme]))
                     for scheme in ("http", "https") if scheme in proxies)


_PROXY_VARIABLES = {"http": ("http_proxy", "HTTP_PROXY"), "https": ("https_proxy", "HTTPS_PROXY")}


def proxy_set_environment_variables():
    """Put the stored proxy into the process environment, or remove it when none is stored."""
    proxies = _proxy_map()
    for scheme, names in _PROXY_VARIABLES.items():
        for name in names:
            if scheme in proxies:
                os.environ[name] = proxies[scheme]
            else:
                os.environ.pop(name, None)


class _RedirectHandler(urllib.request.HTTPRedirectHandler):
    """Follows redirects within http and https, never from https down to http."""

    def redirect_request(self, req, fp, code, msg, headers, newurl):
        old_scheme = urllib.parse.urlsplit(req.full_url).scheme.lower()
        new_scheme = urllib.parse.urlsplit(newurl).scheme.lower()
        if new_scheme not in ("http", "https") or (old_scheme == "https" and new_scheme != "https"):
            raise urllib.error.HTTPError(
                newurl, code, "refused redirect from {} to {}".format(req.full_url, newurl), headers, fp)
        return urllib.request.HTTPRedirectHandler.redirect_request(self, req, fp, code, msg, headers, newurl)


def _opener():
    # A fresh default context per opener so that SSL_CERT_FILE / SSL_CERT_DIR are honoured.
    context = ssl.create_default_context()
    return urllib.request.build_opener(
        urllib.request.ProxyHandler(_proxy_map()),
        urllib.request.HTTPSHandler(context=context),
        _RedirectHandler())


def _request(url, data=None):
    if not isinstance(url, str):
        raise TypeError("the address must be a text")
    scheme = urllib.parse.urlsplit(url).scheme.lower()
    if scheme not in ("http", "https"):
        raise ValueError("only http and https addresses can be opened: {!r}".format(url))
    return urllib.request.Request(url, data=data, headers={"User-Agent": USER_AGENT})


def urlopen(url, return_content=True):
    """Open an http(s) address through the stored proxy, verifying certificates.

    With ``return_content`` the body bytes are returned; otherwise the open
    response (``read(n)``, ``getheader(name)``), which the caller closes. An
    error status, a refused connection or a time-out raises.
    """
    response = _opener().open(_request(url), timeout=URL_TIMEOUT)
    if not return_content:
        return response
    with response:
        return response.read()


def retrieve(path, url):
    """Download ``url`` into the file ``path`` (complete or not at all); returns ``path``."""
    path = os.path.abspath(path)
    response = urlopen(url, return_content=False)
    with response, _replaced_atomically(path, ".part", 0o644) as out:
        expected = response.getheader("Content-Length")
        received = 0
        while True:
            block = response.read(64 * 1024)
            if not block:
                break
            out.write(block)
            received += len(block)
        if expected is not None and expected.strip().isdigit() and received != int(expected):
            raise IOError("download of {} ended after {} of {} bytes".format(url, received, expected))
    return path


def check_web_connection():
    """Whether the maker's web service answers. Never raises.

    False while the setting ``online`` is "False" or MORVEK_NO_WEB is "1", "True"
    or "true"; otherwise the route address of the web host is asked (https first,
    then http) through the stored proxy, with a short time-out.
    """
    try:
        if os.environ.get("MORVEK_NO_WEB") in NO_WEB_VALUES:
            return False
        if load_settings().get("online") == "False":
            return False
        host = _config().get("web_host")
        if not host:
            return False
        opener = _opener()
        for scheme in ("https", "http"):
            request = _request("{}://{}/route.php".format(scheme, host), data=b"a=route")
            request.add_header("Content-Type", "application/x-www-form-urlencoded")
            try:
                with opener.open(request, timeout=WEB_CHECK_TIMEOUT) as response:
                    if 200 <= response.status < 300:
                        return True
            except Exception:
                continue
        return False
    except Exception:
        return False


# --------------------------------------------------------------------------
# Archives
# --------------------------------------------------------------------------

class UnsafeArchiveError(ValueError):
    """An archive entry would land outside the target folder."""


_DRIVE_RE = re.compile(r"^[A-Za-z]:")


def _entry_parts(name):
    """The path segments of a zip entry name, or raise UnsafeArchiveError."""
    if not name or "\x00" in name:
        raise UnsafeArchiveError("archive entry with an empty or invalid name: {!r}".format(name))
    unified = name.replace("\\", "/")
    if unified.startswith("/"):
        raise UnsafeArchiveError("archive entry with an absolute name: {!r}".format(name))
    if _DRIVE_RE.match(unified):
        raise UnsafeArchiveError("archive entry with a drive letter: {!r}".format(name))
    parts = [part for part in unified.split("/") if part not in ("", ".")]
    if ".." in parts:
        raise UnsafeArchiveError("archive entry that climbs out with '..': {!r}".format(name))
    if not parts:
        raise UnsafeArchiveError("archive entry with an empty name: {!r}".format(name))
    return parts


def _is_symlink(info):
    return info.create_system == 3 and stat.S_ISLNK(info.external_attr >> 16)


def unzip(zip_path, target_dir):
    """Unpack the archive so that its top-level entries land directly in ``target_dir``.

    Every entry is checked before anything is written: absolute names, drive
    letters, ".." and symbolic links are refused with UnsafeArchiveError, as is an
    entry that an existing link inside the target would lead outside.
    """
    target = os.path.realpath(target_dir)
    with zipfile.ZipFile(zip_path) as archive:
        plan = []
        for info in archive.infolist():
            parts = _entry_parts(info.filename)
            if _is_symlink(info):
                raise UnsafeArchiveError("archive entry is a symbolic link: {!r}".format(info.filename))
            destination = os.path.join(target, *parts)
            resolved = os.path.realpath(destination)
            if os.path.commonpath([target, resolved]) != target:
                raise UnsafeArchiveError("archive entry would land outside the target: {!r}".format(info.filename))
            plan.append((info, destination))

        os.makedirs(target, exist_ok=True)
        for info, destination in plan:
            if info.is_dir():
                os.makedirs(destination, exist_ok=True)
                continue
            os.makedirs(os.path.dirname(destination), exist_ok=True)
            with archive.open(info) as source, open(destination, "wb") as out:
                while True:
                    block = source.read(64 * 1024)
                    if not block:
                        break
                    out.write(block)
            mode = (info.external_attr >> 16) & 0o777 if info.create_system == 3 else 0
            if mode:
                os.chmod(destination, mode | 0o600)
    return target_dir
