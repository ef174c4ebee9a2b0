"""The product package ``toklo``.

Its folder is the product root. ``root()`` gives that folder; a test harness may
point it at another product tree with ``set_root()``.
"""
import os

_root_override = None


def root():
    """The product root directory, absolute, without a trailing separator."""
    if _root_override:
        return _root_override
    return os.path.dirname(os.path.abspath(__file__))


def set_root(path):
    """Point the package at another product root (``None`` restores its own folder)."""
    global _root_override
    _root_override = os.path.normpath(os.path.abspath(path)) if path else None


def set_env(name, value):
    """Set a variable of the process environment."""
    os.environ[name] = value
