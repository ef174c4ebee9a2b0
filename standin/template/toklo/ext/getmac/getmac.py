"""MAC address of the machine's primary network interface.

``get_mac_address()`` gives six pairs of lower-case hexadecimal digits joined by
":" or ``None``. The primary interface is the one that carries the default route
(``/proc/net/route``); without a default route it is the first interface, by name,
that is not the loopback and has a non-zero address (``/sys/class/net``).

The product's ``standin.json`` may fix the answer with the key ``mac``: an address
is returned as given (lower-cased), the text "none" makes the lookup find nothing.
The module works whether it is imported as ``getmac`` (its folder on ``sys.path``)
or as ``toklo.ext.getmac.getmac``.
"""
import json
import os
import re
import sys

# Configuration file to read. None: the one of the product root that the imported
# ``toklo`` package names, else the one two folders above this module.
CONFIG_FILE = None

ROUTE_FILE = "/proc/net/route"
NET_DIR = "/sys/class/net"

_MAC_RE = re.compile(r"^[0-9a-f]{2}(:[0-9a-f]{2}){5}$")
_NO_ADDRESS = "00:00:00:00:00:00"
_RTF_UP = 0x1


def _config_file():
    if CONFIG_FILE:
        return CONFIG_FILE
    product = sys.modules.get("toklo")
    if product is not None and hasattr(product, "root"):
        return os.path.join(product.root(), "standin.json")
    here = os.path.dirname(os.path.abspath(__file__))
    return os.path.normpath(os.path.join(here, "..", "..", "standin.json"))


def _configured():
    """(True, value) when the configuration fixes the answer, else (False, None)."""
    try:
        with open(_config_file(), "r", encoding="utf-8") as handle:
            config = json.load(handle)
    except (OSError, ValueError):
        return False, None
    if not isinstance(config, dict) or config.get("mac") is None:
        return False, None
    value = str(config["mac"]).strip()
    if value.lower() == "none" or not value:
        return True, None
    return True, value.lower()


def _read_address(net_dir, iface):
    try:
        with open(os.path.join(net_dir, iface, "address"), "r") as handle:
            address = handle.read().strip().lower()
    except OSError:
        return None
    if _MAC_RE.match(address) and address != _NO_ADDRESS:
        return address
    return None


def _default_route_interfaces(route_file):
    """Interfaces that carry a default route, lowest metric first."""
    found = []
    try:
        with open(route_file, "r") as handle:
            lines = handle.read().splitlines()[1:]
    except OSError:
        return []
    for line in lines:
        fields = line.split()
        if len(fields) < 7:
            continue
        iface, destination, flags, metric = fields[0], fields[1], fields[3], fields[6]
        try:
            up = int(flags, 16) & _RTF_UP
            metric = int(metric)
        except ValueError:
            continue
        if destination == "00000000" and up:
            found.append((metric, iface))
    return [iface for _, iface in sorted(found)]


def find_primary_mac(route_file=ROUTE_FILE, net_dir=NET_DIR):
    """Look the address up in the system files; ``None`` when none is found."""
    for iface in _default_route_interfaces(route_file):
        address = _read_address(net_dir, iface)
        if address:
            return address
    try:
        names = sorted(os.listdir(net_dir))
    except OSError:
        return None
    for iface in names:
        if iface == "lo":
            continue
        address = _read_address(net_dir, iface)
        if address:
            return address
    return None


def get_mac_address():
    """The primary interface's MAC address as "xx:xx:xx:xx:xx:xx", or ``None``."""
    fixed, value = _configured()
    if fixed:
        return value
    return find_primary_mac()
