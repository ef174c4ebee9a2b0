import io
import re
import time
import zipfile

import pytest

from standin.webservice import MANAGER_NAME, make_catalogue

from .readers import exchange, extract_tool_data, get_keys, split_catalogue

KEYS = ("tool_name", "tool_public", "tool_bulletpoints", "tool_description", "tool_versions", "tool_morvek_url",
        "tool_buy_url", "tool_vimeo_link_nr")


def loose_version(text):
    return [int(part) if part.isdigit() else part.lower() for part in re.split(r"(\d+)", text)]


@pytest.fixture
def web(make_service):
    return make_service("http")


def ask(web, *pairs):
    status, _, body = exchange(web.url("/action.php"), list(pairs))
    assert status == 200
    return body.decode("utf-8")


def test_catalogue_records(web):
    records = split_catalogue(ask(web, ("a", "load_tools_data")))
    assert 5 <= len(records) <= 7
    for record in records:
        values = {key: extract_tool_data(record, key) for key in KEYS}
        assert all(values.values()), values
        versions = values["tool_versions"].split(",")
        assert all(v.startswith("v") for v in versions)
        assert versions == sorted(versions, key=loose_version) and len(versions) == len(set(versions))
        assert values["tool_morvek_url"] == "https://%s/%s" % (web.web_host, values["tool_name"])
        assert values["tool_buy_url"].startswith("https://%s/" % web.web_host)
        assert values["tool_vimeo_link_nr"].isdigit()
    assert [extract_tool_data(r, "tool_public") for r in records].count("0") == 1


def test_version_list_serves_every_reader(web):
    records = split_catalogue(ask(web, ("a", "load_tools_data")))
    names = [extract_tool_data(r, "tool_name") for r in records]
    entries = get_keys(ask(web, ("a", "load_all_tool_versions")))["versions_all_tools"].split("/")
    assert all(re.fullmatch(r"[^@/,]+@v[^@/,]+(,v[^@/,]+)*", entry) for entry in entries)
    assert [entry.split("@")[0] for entry in entries] == names + [MANAGER_NAME]
    for name in names + [MANAGER_NAME]:
        # the installed-tools table takes the last entry holding the name anywhere
        matching = [entry for entry in entries if name in entry]
        assert matching == [e for e in entries if e.split("@")[0] == name]
    newest_manager = entries[-1].split(",")[-1]
    assert loose_version(newest_manager) > loose_version("v2.3.0")


def test_public_tools_tool_info_and_small_answers(web):
    records = split_catalogue(ask(web, ("a", "load_tools_data")))
    public = [extract_tool_data(r, "tool_name") for r in records if extract_tool_data(r, "tool_public") == "1"]
    items = [i for i in get_keys(ask(web, ("a", "load_all_public_tools_and_headers")))["public_tools"].split("||") if i]
    assert [i.replace("toolname=", "").split("toolheader=")[0] for i in items] == public
    assert all(i.count("toolheader=") == 1 and i.split("toolheader=")[1].strip() for i in items)

    info = get_keys(ask(web, ("a", "tool_info"), ("tool", "Camjolt")))
    assert info["tool_version"] == "v1.10" and len(info["tool_changes"].split("__")) >= 2
    assert get_keys(ask(web, ("a", "tool_info"), ("tool", MANAGER_NAME)))["tool_version"] == "v2.3.1"
    assert get_keys(ask(web, ("a", "tool_info"), ("tool", "Unknown")))["tool_version"] == "-1"

    assert "agreement" in ask(web, ("a", "load_license_agreement"), ("version", "standard"))
    assert get_keys(ask(web, ("a", "send_log"), ("mid", "x"), ("log_content", ""), ("comment", ""))) == {
        "write_log": "1"}
    assert get_keys(ask(web, ("a", "send_statistics"), ("macid", "0200"), ("tool", "toklo"), ("os", "Linux"),
                         ("version_nuke", "15.1v3")))
    ask(web, ("a", "raise_downloads"), ("tool", "Keyvane"))
    assert get_keys(ask(web, ("a", "raise_downloads"), ("tool", "Keyvane"))) == {"downloads": "2"}
    assert web.downloads == {"Keyvane": 2}


def test_blog_entries(web):
    answer = ask(web, ("a", "get_blog_content"), ("number", 3))
    assert answer.count(":") == 1  # colons in the texts go as "[COLON]"
    data = get_keys(answer)["data"]
    entries = [piece.split("|") for piece in data.split("||")]
    assert len(entries) == 3 and all(len(fields) == 3 for fields in entries)
    times = [int(fields[0]) for fields in entries]
    assert times == sorted(times, reverse=True)
    assert "[COLON]" in data and "<a href=" in data
    assert len(get_keys(ask(web, ("a", "get_blog_content"), ("number", 10)))["data"].split("||")) == 5
    assert exchange(web.url("/action.php"), [("a", "get_blog_content"), ("number", "ten")])[0] == 400


def test_every_version_has_an_archive_holding_its_folder(web):
    catalogue = web.catalogue
    for tool in [t.name for t in catalogue.tools] + [MANAGER_NAME]:
        for version in catalogue.versions_of(tool):
            names = zipfile.ZipFile(io.BytesIO(catalogue.archive(tool, "%s_%s.zip" % (tool, version)))).namelist()
            assert {n.split("/")[0] for n in names} == {"%s_%s" % (tool, version)}


def test_generated_catalogue_for_benchmarks(make_service):
    web = make_service(catalogue=make_catalogue(5000))
    started = time.monotonic()
    records = split_catalogue(ask(web, ("a", "load_tools_data")))
    entries = get_keys(ask(web, ("a", "load_all_tool_versions")))["versions_all_tools"].split("/")
    assert time.monotonic() - started < 5
    assert (len(records), len(entries)) == (5000, 5001)
    assert extract_tool_data(records[4999], "tool_name") == "Tool04999"
