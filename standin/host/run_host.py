#!/usr/bin/python3
"""Start the tool manager the way the host application does.

    /usr/bin/python3 standin/host/run_host.py --module-dir build/module [--product DIR]
        [--screenshot-dir DIR --quit-after SECONDS]

Creates the Qt application (QT_QPA_PLATFORM=offscreen works too), makes the host's
``nuke`` module and the product's ``toklo`` package importable, imports the
plug-in module ``toklo_l`` from --module-dir (build/module after scripts/setup.sh)
and calls its start-up entries ``init()`` and ``load()``. With --screenshot-dir
every visible top-level window is saved as a PNG after --quit-after seconds and
the program quits; otherwise it runs until the last window is closed. On the
offscreen platform Qt's notes about what that platform cannot do are not printed.
"""
import argparse
import atexit
import os
import re
import sys
import tempfile
import traceback

HOST_DIR = os.path.dirname(os.path.abspath(__file__))
STANDIN_DIR = os.path.dirname(HOST_DIR)
REPO_DIR = os.path.dirname(STANDIN_DIR)

# Installed tools of a new demo tree: tools of the sample catalogue, two of them behind its newest.
DEMO_TOOLS = ("Keyvane_v1.1", "Camjolt_v1.9", "Edgeweave_v1.0")


# What Qt says on the offscreen platform at every call that it cannot carry out (raise a window,
# set its opacity ...), and on a machine without a session's runtime folder.
OFFSCREEN_NOTES = ("This plugin does not support ", "QStandardPaths: XDG_RUNTIME_DIR not set")


def quiet_offscreen_notes():
    """On the offscreen platform, keep OFFSCREEN_NOTES out of the output; every other Qt message is
    printed as Qt prints it. The filter is taken away at exit, before the application is torn down."""
    if os.environ.get("QT_QPA_PLATFORM") != "offscreen":
        return
    from PySide2 import QtCore

    def handler(_type, context, message):
        if message.startswith(OFFSCREEN_NOTES):
            return
        category = context.category if isinstance(context.category, str) else None
        prefix = category + ": " if category and category != "default" else ""
        sys.stderr.write(prefix + message + "\n")

    QtCore.qInstallMessageHandler(handler)
    atexit.register(QtCore.qInstallMessageHandler, None)


def parse_args(argv):
    parser = argparse.ArgumentParser(description="Start the tool manager as the host application does.")
    parser.add_argument("--module-dir", default=None,
                        help="folder that holds the built plug-in module toklo_l")
    parser.add_argument("--product", default=None,
                        help="base folder of a product tree; made there when it holds none "
                             "(default: a new tree in a temporary folder)")
    parser.add_argument("--screenshot-dir", default=None,
                        help="save a PNG of every visible top-level window here, then quit")
    parser.add_argument("--quit-after", type=float, default=None,
                        help="seconds after start-up at which to take the screenshots and quit")
    args = parser.parse_args(argv)
    if args.screenshot_dir and args.quit_after is None:
        parser.error("--screenshot-dir needs --quit-after")
    if args.quit_after is not None and args.quit_after < 0:
        parser.error("--quit-after must not be negative")
    return args


def prepare_product(base):
    sys.path.insert(0, REPO_DIR)
    from standin import product

    if base is None:
        base = tempfile.mkdtemp(prefix="toklo-host-")
        print("product tree: new, in {}".format(base))
        return product.make_product(base, tools=DEMO_TOOLS)
    if os.path.isdir(os.path.join(base, "maker")):
        print("product tree: using {}".format(os.path.abspath(base)))
        return product.open_product(base)
    print("product tree: new, in {}".format(os.path.abspath(base)))
    return product.make_product(base, tools=DEMO_TOOLS)


def window_file_name(index, widget):
    label = widget.objectName() or widget.windowTitle() or type(widget).__name__
    label = re.sub(r"[^A-Za-z0-9_.-]+", "_", label).strip("_") or "window"
    return "{:02d}_{}.png".format(index, label)


def save_screenshots(app, folder):
    os.makedirs(folder, exist_ok=True)
    index = 0
    for widget in app.topLevelWidgets():
        if not widget.isVisible():
            continue
        index += 1
        path = os.path.join(folder, window_file_name(index, widget))
        if widget.grab().save(path, "PNG"):
            print("screenshot: {}".format(path))
        else:
            print("screenshot failed: {}".format(path))
    if not index:
        print("screenshot: no visible window")


def start_module(module):
    """Call the start-up entries that the module has; say what is missing."""
    called = []
    for name in ("init", "load"):
        entry = getattr(module, name, None)
        if callable(entry):
            entry()
            called.append(name)
        else:
            print("toklo_l has no {}(): skipped".format(name))
    if "load" not in called:
        show = getattr(module, "show", None)
        if callable(show):
            show()
            called.append("show")
        else:
            print("toklo_l has no show(): skipped")
    return called


def main(argv=None):
    args = parse_args(sys.argv[1:] if argv is None else argv)

    from PySide2 import QtCore, QtWidgets
    quiet_offscreen_notes()
    app = QtWidgets.QApplication.instance() or QtWidgets.QApplication([sys.argv[0]])

    sys.path.insert(0, HOST_DIR)
    import nuke
    nuke.SHOW_MESSAGES = True

    tree = prepare_product(args.product)
    sys.path.insert(0, tree.python_dir)
    if args.module_dir:
        sys.path.insert(0, os.path.abspath(args.module_dir))

    try:
        import toklo_l
    except ImportError as error:
        print("cannot import toklo_l: {}".format(error))
        print("give the folder of the built module with --module-dir")
        return 2

    try:
        called = start_module(toklo_l)
    except Exception:
        traceback.print_exc()
        return 1

    if args.quit_after is not None:
        def finish():
            if args.screenshot_dir:
                save_screenshots(app, args.screenshot_dir)
            app.quit()
        QtCore.QTimer.singleShot(int(args.quit_after * 1000), finish)
    elif not called:
        print("nothing was started")
        return 0
    elif "load" not in called and "show" not in called:
        # Only init() ran: give its delayed update check time to open a pop-up.
        def stop_when_idle():
            if not any(widget.isVisible() for widget in app.topLevelWidgets()):
                print("no window is open: stopping")
                app.quit()
        QtCore.QTimer.singleShot(10000, stop_when_idle)
    return app.exec_()


if __name__ == "__main__":
    sys.exit(main())
