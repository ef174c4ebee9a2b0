#!/usr/bin/python3
"""Saves a picture of every tab of the main window, for a look at the finished window.

    /usr/bin/python3 scripts/screenshot_tabs.py --module-dir build/module --product DIR --out DIR

Run by scripts/screenshot-tabs.sh, which starts the stand-in web service first. Opens the main
window through show() on the offscreen platform and saves one PNG per tab, named after the tab,
then one of the change-log and the feedback windows that the Settings tab opens.
"""
import argparse
import os
import re
import sys

REPO_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HOST_DIR = os.path.join(REPO_DIR, "standin", "host")


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--module-dir", required=True)
    parser.add_argument("--product", required=True, help="base folder of a product tree (made when missing)")
    parser.add_argument("--out", required=True, help="folder for the pictures")
    args = parser.parse_args(argv)

    os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
    sys.path[:0] = [HOST_DIR, REPO_DIR]
    import run_host
    run_host.quiet_offscreen_notes()
    from PySide2 import QtWidgets
    app = QtWidgets.QApplication.instance() or QtWidgets.QApplication([sys.argv[0]])

    tree = run_host.prepare_product(args.product)
    sys.path.insert(0, tree.python_dir)
    sys.path.insert(0, os.path.abspath(args.module_dir))
    import toklo_l

    window = toklo_l.show()
    os.makedirs(args.out, exist_ok=True)
    tabs = window.master_table
    for index in range(tabs.count()):
        tabs.setCurrentIndex(index)
        for _ in range(3):
            app.processEvents()
        name = re.sub(r"[^A-Za-z0-9]+", "_", tabs.tabText(index)).strip("_").lower()
        path = os.path.join(args.out, "{:02d}_{}.png".format(index, name))
        window.grab().save(path, "PNG")
        print("screenshot: {}".format(path))
    # The windows that the Settings tab opens (feedback only online: offline it says why not).
    opens = [("settings_push_changelog", "CHANGELOGWINDOW")]
    if window.web_con:
        opens.append(("settings_push_send_feedback", "lc"))
    for index, (button, holder) in enumerate(opens, start=tabs.count()):
        getattr(window, button).click()
        opened = getattr(toklo_l, holder)
        for _ in range(3):
            app.processEvents()
        path = os.path.join(args.out, "{:02d}_{}.png".format(index, button[len("settings_push_"):]))
        opened.grab().save(path, "PNG")
        print("screenshot: {}".format(path))
        opened.close()
    window.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
