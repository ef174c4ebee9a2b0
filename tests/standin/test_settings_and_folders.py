import os
import threading
import xml.etree.ElementTree as ET

import pytest


def test_settings_round_trip_and_defaults(make_tree):
    make_tree(settings={"cache": None, "online": "False", "http_proxy": "10.1.2.3"})
    import toklo.helper as helper

    settings = helper.load_settings()
    assert "cache" not in settings
    assert settings["online"] == "False"
    assert settings["http_proxy"] == "10.1.2.3"

    helper.update_settings("show_update_notification", "False")
    helper.update_settings("http_proxy_port", "")
    helper.update_settings("cache", "True")
    settings = helper.load_settings()
    assert settings["show_update_notification"] == "False"
    assert settings["http_proxy_port"] == ""
    assert settings["cache"] == "True"

    # A file without any settings still gives the six keys every caller reads.
    root = ET.Element("toklo")
    ET.SubElement(root, "exclude")
    helper.write_xml(helper.get_settings_xml(), root, ET.ElementTree(root))
    assert helper.load_settings() == {
        "send_statistics": "True", "show_update_notification": "True", "http_proxy": "",
        "http_proxy_port": "", "https_proxy": "", "https_proxy_port": ""}


def test_update_keeps_exclusion_list_and_missing_file_is_created(tree, helper):
    helper.update_settings("online", "False")
    root = ET.parse(helper.get_settings_xml()).getroot()
    assert root.find("exclude") is not None

    os.remove(tree.settings_xml)
    assert helper.load_settings()["online"] == "True"
    assert helper.load_excludes() == []
    assert os.path.isfile(tree.settings_xml)


def test_settings_are_parsed_again_only_when_the_file_changed(helper, monkeypatch):
    parses = []
    parse = helper._parse_settings
    monkeypatch.setattr(helper, "_parse_settings", lambda raw: parses.append(raw) or parse(raw))
    for _ in range(3):
        assert not helper.use_proxy()
    assert len(parses) == 1

    helper.update_settings("http_proxy", "10.0.0.1")
    assert helper.get_proxy() == {"http": "http://10.0.0.1", "https": "http://10.0.0.1"}
    assert len(parses) == 2

    # Rewritten in place with the same size and the old time stamp: still seen.
    path = helper.get_settings_xml()
    before = os.stat(path)
    with open(path, "rb") as handle:
        data = handle.read().replace(b"10.0.0.1", b"10.0.0.2")
    with open(path, "r+b") as handle:
        handle.write(data)
    os.utime(path, ns=(before.st_atime_ns, before.st_mtime_ns))
    assert helper.get_proxy()["http"] == "http://10.0.0.2"

    # Callers get their own copies.
    helper.load_settings()["http_proxy"] = ""
    helper.load_excludes().append("Tool_v1.0")
    assert helper.use_proxy() and helper.load_excludes() == []


def test_exclusion_list_and_tools_to_load(make_tree):
    tree = make_tree(tools=["Beta_v2.0", "Alpha_v1.10", "Alpha_v1.9--", "Gamma_v0.3"],
                     excludes=["Gamma_v0.3", "NotInstalled_v1.0"])
    import toklo.helper as helper
    os.makedirs(os.path.join(tree.tools_dir, "no_version_here"))
    os.makedirs(os.path.join(tree.tools_dir, "Delta_vX"))
    open(os.path.join(tree.tools_dir, "Alpha_1.11.zip"), "wb").close()
    open(os.path.join(tree.tools_dir, "File_v1.0"), "wb").close()

    # An entry without text matches no folder.
    settings_xml = helper.get_settings_xml()
    xml_tree = ET.parse(settings_xml)
    ET.SubElement(xml_tree.getroot().find("exclude"), "tool")
    helper.write_xml(settings_xml, xml_tree.getroot(), xml_tree)

    assert helper.load_excludes() == ["Gamma_v0.3", "NotInstalled_v1.0"]
    assert helper.get_tools_to_load(use_exclude_list=False) == ["Alpha_v1.10", "Beta_v2.0", "Gamma_v0.3"]
    assert helper.get_tools_to_load() == ["Alpha_v1.10", "Beta_v2.0"]
    assert helper.is_tool_to_delete("Alpha_v1.9--")
    assert not helper.is_tool_to_delete("Alpha_v1.10")


def test_write_xml_leaves_the_old_file_whole_when_writing_fails(tree, helper):
    path = helper.get_settings_xml()
    before = open(path, "rb").read()
    root = ET.Element("toklo")
    ET.SubElement(root, "setting", name="broken").text = 12345  # not serialisable
    with pytest.raises(TypeError):
        helper.write_xml(path, root, ET.ElementTree(root))
    assert open(path, "rb").read() == before
    assert sorted(os.listdir(os.path.dirname(path))) == ["toklo.log", "toklo_settings.xml"]


def test_write_xml_replaces_the_file(tree, helper):
    path = helper.get_settings_xml()
    xml_tree = ET.parse(path)
    ET.SubElement(xml_tree.getroot().find("exclude"), "tool").text = "Alpha_v1.0"
    helper.write_xml(path, xml_tree.getroot(), xml_tree)
    assert helper.load_excludes() == ["Alpha_v1.0"]
    assert helper.load_settings()["send_statistics"] == "True"


def test_folders_and_version(tree, helper):
    assert helper.get_version() == "2.3.0"
    assert helper.get_morvek_root_dir() == tree.maker_root
    assert os.path.isfile(os.path.join(helper.get_morvek_root_dir(), "load_version.py"))
    # The loader script lies three levels above the product root.
    import toklo
    up = toklo.root()
    for _ in range(3):
        up = os.path.dirname(up)
    assert up == tree.maker_root
    assert helper.get_morvek_home_dir() == tree.home_dir
    assert helper.get_cache_dir() == tree.cache_dir and not os.path.exists(tree.cache_dir)
    os.rmdir(tree.tools_dir)
    assert helper.get_tools_dir() == tree.tools_dir and os.path.isdir(tree.tools_dir)


def test_log_session_and_records_from_many_threads(tree, helper):
    assert helper.get_log_file(macid="02:00:5e:10:00:01") == tree.log_file
    assert "machine id 02:00:5e:10:00:01" in open(tree.log_file, encoding="utf-8").read()

    def writer(number):
        for index in range(200):
            helper.write_log("thread {} record {} äö".format(number, index))
    threads = [threading.Thread(target=writer, args=(number,)) for number in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    lines = open(helper.get_log_file(), encoding="utf-8").read().splitlines()
    records = [line for line in lines if " thread " in line]
    assert len(records) == 800
    assert all(line.endswith("äö") for line in records)

    os.remove(tree.log_file)
    assert os.path.isfile(helper.get_log_file())
