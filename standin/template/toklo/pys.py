"""The product's Qt layer."""
from PySide2 import QtCore, QtGui, QtWidgets  # noqa: F401
