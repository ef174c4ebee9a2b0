"""The video area of the tool detail page.

``VIDEO_PLAYER_WIDGET`` shows a 16:9 placeholder panel with the name of the tool
being shown. Every call of ``set`` and ``stop`` is recorded in ``CALLS`` as
("set", name) or ("stop",).
"""
from .pys import QtCore, QtGui, QtWidgets

CALLS = []

_BACKGROUND_TOP = QtGui.QColor("#26292e")
_BACKGROUND_BOTTOM = QtGui.QColor("#141518")
_ACCENT = QtGui.QColor("#2e9fd8")


class VIDEO_PLAYER_WIDGET(QtWidgets.QWidget):
    """Placeholder player: a dark panel, a play mark and the tool's name."""

    def __init__(self):
        super(VIDEO_PLAYER_WIDGET, self).__init__()
        self.tool_name = ""
        self.playing = False
        self.setMinimumSize(384, 216)
        self.setMaximumSize(640, 360)
        self.setSizePolicy(QtWidgets.QSizePolicy.Expanding, QtWidgets.QSizePolicy.Fixed)
        self.setFixedHeight(360)

        self.label_title = QtWidgets.QLabel("")
        self.label_title.setTextFormat(QtCore.Qt.PlainText)  # a tool name, never markup
        self.label_title.setAlignment(QtCore.Qt.AlignCenter)
        self.label_title.setStyleSheet(
            "QLabel { color: #e6e6e6; background: transparent; font-size: 20px; font-weight: bold; }")
        self.label_status = QtWidgets.QLabel("no video")
        self.label_status.setAlignment(QtCore.Qt.AlignCenter)
        self.label_status.setStyleSheet(
            "QLabel { color: #8a8f98; background: transparent; font-size: 11px; }")

        layout = QtWidgets.QVBoxLayout(self)
        layout.addStretch(3)
        layout.addWidget(self.label_title)
        layout.addWidget(self.label_status)
        layout.addStretch(1)

    def sizeHint(self):
        return QtCore.QSize(640, 360)

    def set(self, tool_name):
        """Show the video of the given tool."""
        CALLS.append(("set", tool_name))
        self.tool_name = tool_name or ""
        self.playing = bool(self.tool_name)
        self.label_title.setText(self.tool_name)
        self.label_status.setText("video preview" if self.playing else "no video")
        self.update()

    def stop(self):
        """Stop playing; the panel keeps showing the tool's name."""
        CALLS.append(("stop",))
        self.playing = False
        self.label_status.setText("stopped" if self.tool_name else "no video")
        self.update()

    def paintEvent(self, event):
        painter = QtGui.QPainter(self)
        painter.setRenderHint(QtGui.QPainter.Antialiasing)
        rect = QtCore.QRectF(self.rect())
        gradient = QtGui.QLinearGradient(rect.topLeft(), rect.bottomLeft())
        gradient.setColorAt(0.0, _BACKGROUND_TOP)
        gradient.setColorAt(1.0, _BACKGROUND_BOTTOM)
        painter.fillRect(rect, gradient)

        # A round play mark above the centre, where the title sits below it.
        radius = min(rect.width(), rect.height()) * 0.12
        centre = QtCore.QPointF(rect.center().x(), rect.height() * 0.40)
        ring = QtGui.QColor(_ACCENT if self.playing else QtGui.QColor("#5b6068"))
        painter.setPen(QtGui.QPen(ring, 2.0))
        painter.setBrush(QtGui.QColor(0, 0, 0, 90))
        painter.drawEllipse(centre, radius, radius)
        triangle = QtGui.QPolygonF([
            QtCore.QPointF(centre.x() - radius * 0.30, centre.y() - radius * 0.45),
            QtCore.QPointF(centre.x() - radius * 0.30, centre.y() + radius * 0.45),
            QtCore.QPointF(centre.x() + radius * 0.50, centre.y()),
        ])
        painter.setPen(QtCore.Qt.NoPen)
        painter.setBrush(ring)
        painter.drawPolygon(triangle)

        painter.setPen(QtGui.QPen(QtGui.QColor("#3a3d43"), 1.0))
        painter.setBrush(QtCore.Qt.NoBrush)
        painter.drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5))
        painter.end()
