"""The host's scripting module ``nuke``, as far as the tool manager uses it.

Calls are recorded so that tests can look at them: ``pluginAddPath`` appends to
``PLUGIN_PATHS``, ``message`` appends to ``MESSAGES`` and, while ``SHOW_MESSAGES``
is true, also shows the text in a modal message box. ``reset()`` clears both lists
and restores the defaults.
"""

PLUGIN_PATHS = []
MESSAGES = []
SHOW_MESSAGES = False

_DEFAULT_ENV = {
    "NukeVersionString": "15.1v3",
    "NukeVersionMajor": 15,
    "NukeVersionMinor": 1,
    "NukeVersionRelease": 3,
    "NukeVersionDate": "Mar 12 2024",
    "ExecutablePath": "/usr/local/Nuke15.1v3/Nuke15.1",
    "PluginExtension": "so",
    "gui": True,
    "64bit": True,
    "nukex": False,
    "studio": False,
    "LINUX": True,
    "MACOS": False,
    "WIN32": False,
}

env = dict(_DEFAULT_ENV)


def pluginAddPath(path, addToSysPath=True):
    """Add a folder (or a list of folders) to the plug-in path."""
    PLUGIN_PATHS.append(path)


def pluginPath():
    """The folders added so far, in the order they were added."""
    return list(PLUGIN_PATHS)


def message(text):
    """Tell the user something."""
    MESSAGES.append(text)
    if SHOW_MESSAGES:
        from PySide2 import QtWidgets
        if QtWidgets.QApplication.instance() is None:
            raise RuntimeError("nuke.message needs a running Qt application: {}".format(text))
        box = QtWidgets.QMessageBox()
        box.setWindowTitle("Nuke")
        box.setIcon(QtWidgets.QMessageBox.Information)
        box.setText(text if isinstance(text, str) else str(text))
        box.exec_()


def reset():
    """Forget recorded calls and restore the default environment (for tests)."""
    global SHOW_MESSAGES
    del PLUGIN_PATHS[:]
    del MESSAGES[:]
    SHOW_MESSAGES = False
    env.clear()
    env.update(_DEFAULT_ENV)
