import os
import stat
import zipfile

import pytest


def make_zip(path, entries):
    """entries: (name, data) or (name, data, unix mode)."""
    with zipfile.ZipFile(path, "w") as archive:
        for entry in entries:
            name, data = entry[0], entry[1]
            info = zipfile.ZipInfo(name)
            info.create_system = 3
            mode = entry[2] if len(entry) > 2 else stat.S_IFREG | 0o644
            info.external_attr = mode << 16
            archive.writestr(info, data)
    return path


def test_unzip_puts_top_level_entries_into_the_target(tmp_path, helper):
    archive = make_zip(tmp_path / "ToolA_1.2.zip", [
        ("ToolA_v1.2/", b""),
        ("ToolA_v1.2/init.py", b"# init\n"),
        ("ToolA_v1.2/ToolA/bin/run.sh", b"#!/bin/sh\n", stat.S_IFREG | 0o755),
        ("ToolA_v1.2/./ToolA/icons/logo.png", b"png"),
    ])
    target = tmp_path / "tools"
    helper.unzip(str(archive), str(target))
    assert (target / "ToolA_v1.2" / "init.py").read_bytes() == b"# init\n"
    assert (target / "ToolA_v1.2" / "ToolA" / "icons" / "logo.png").read_bytes() == b"png"
    assert os.access(target / "ToolA_v1.2" / "ToolA" / "bin" / "run.sh", os.X_OK)


ESCAPING = [
    ("absolute name", "/tmp/evil.txt", None),
    ("absolute with backslash", "\\evil.txt", None),
    ("drive letter", "C:/evil.txt", None),
    ("drive-relative", "c:evil.txt", None),
    ("parent folder", "../evil.txt", None),
    ("parent folder inside", "ToolA_v1.0/../../evil.txt", None),
    ("parent folder with backslashes", "ToolA_v1.0\\..\\..\\evil.txt", None),
    ("symbolic link", "ToolA_v1.0/link", stat.S_IFLNK | 0o777),
]


@pytest.mark.parametrize("label,name,mode", ESCAPING, ids=[case[0] for case in ESCAPING])
def test_unzip_refuses_escaping_entries_and_writes_nothing(tmp_path, helper, label, name, mode):
    bad = (name, b"/etc/passwd") if mode is None else (name, b"../../outside", mode)
    archive = make_zip(tmp_path / "bad.zip", [("ToolA_v1.0/init.py", b"ok"), bad])
    target = tmp_path / "work" / "tools"
    target.mkdir(parents=True)
    with pytest.raises(helper.UnsafeArchiveError):
        helper.unzip(str(archive), str(target))
    assert os.listdir(target) == []
    assert not (tmp_path / "work" / "evil.txt").exists()
    assert not (tmp_path / "evil.txt").exists()


def test_unzip_refuses_to_write_through_a_link_that_leaves_the_target(tmp_path, helper):
    outside = tmp_path / "outside"
    outside.mkdir()
    target = tmp_path / "tools"
    target.mkdir()
    os.symlink(str(outside), str(target / "ToolA_v1.0"))
    archive = make_zip(tmp_path / "a.zip", [("ToolA_v1.0/init.py", b"x")])
    with pytest.raises(helper.UnsafeArchiveError):
        helper.unzip(str(archive), str(target))
    assert os.listdir(outside) == []


def test_unzip_raises_on_a_damaged_archive(tmp_path, helper):
    broken = tmp_path / "broken.zip"
    broken.write_bytes(b"PK\x03\x04 not really a zip")
    with pytest.raises(Exception):
        helper.unzip(str(broken), str(tmp_path / "tools"))
