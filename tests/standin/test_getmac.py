import importlib
import os
import sys

import pytest


def both_getmacs(tree):
    """The package as the plug-in module finds it and as a sub-module of toklo."""
    folder = os.path.join(tree.product_root, "ext", "getmac")
    sys.path.append(folder)
    try:
        plain = importlib.import_module("getmac")
    finally:
        sys.path.remove(folder)
    nested = importlib.import_module("toklo.ext.getmac.getmac")
    return plain, nested


@pytest.mark.parametrize("configured,expected", [
    ("02:00:5E:10:00:01", "02:00:5e:10:00:01"),
    ("none", None),
    ("None", None),
])
def test_configured_address_overrides_the_lookup(make_tree, configured, expected):
    tree = make_tree(mac=configured)
    for module in both_getmacs(tree):
        assert module.get_mac_address() == expected


def test_lookup_without_override_reads_the_system(make_tree, monkeypatch):
    tree = make_tree(mac=None)
    _, getmac = both_getmacs(tree)
    monkeypatch.setattr(getmac, "find_primary_mac", lambda: "0a:0b:0c:0d:0e:0f")
    assert getmac.get_mac_address() == "0a:0b:0c:0d:0e:0f"


def fake_system(tmp_path, routes, interfaces):
    route_file = tmp_path / "route"
    header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
    route_file.write_text(header + "".join(
        "{}\t{}\t010200C0\t{}\t0\t0\t{}\t00000000\t0\t0\t0\n".format(*route) for route in routes))
    net = tmp_path / "net"
    for name, address in interfaces.items():
        (net / name).mkdir(parents=True)
        (net / name / "address").write_text(address + "\n")
    return str(route_file), str(net)


@pytest.mark.parametrize("routes,interfaces,expected", [
    # default route on eth1 (the lower metric wins), not the first interface by name
    ([("eth0", "00000000", "0003", 100), ("eth1", "00000000", "0003", 10), ("eth0", "000200C0", "0001", 0)],
     {"eth0": "02:AA:00:00:00:01", "eth1": "02:bb:00:00:00:02"}, "02:bb:00:00:00:02"),
    # a default route that is down does not count: first non-loopback with an address
    ([("eth1", "00000000", "0002", 0)],
     {"lo": "00:00:00:00:00:00", "dummy0": "00:00:00:00:00:00", "eth0": "02:aa:00:00:00:01",
      "eth1": "02:bb:00:00:00:02"}, "02:aa:00:00:00:01"),
    # nothing but the loopback
    ([], {"lo": "00:00:00:00:00:00"}, None),
])
def test_primary_interface_lookup(helper, tmp_path, routes, interfaces, expected):
    from toklo.ext.getmac import getmac
    route_file, net_dir = fake_system(tmp_path, routes, interfaces)
    assert getmac.find_primary_mac(route_file, net_dir) == expected
