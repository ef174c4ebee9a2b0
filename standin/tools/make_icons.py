#!/usr/bin/python3
"""Draw the product's icon pictures.

    QT_QPA_PLATFORM=offscreen /usr/bin/python3 standin/tools/make_icons.py

writes the PNGs into standin/template/toklo/icons/ and the sample tool logo into
standin/assets/. The results are committed; run this again after changing a drawing.
"""
import math
import os
import sys

from PySide2 import QtCore, QtGui

HERE = os.path.dirname(os.path.abspath(__file__))
STANDIN = os.path.dirname(HERE)
ICON_DIR = os.path.join(STANDIN, "template", "toklo", "icons")
ASSET_DIR = os.path.join(STANDIN, "assets")

ACCENT = QtGui.QColor("#2e9fd8")
ACCENT_LIGHT = QtGui.QColor("#56bcef")
ACCENT_DARK = QtGui.QColor("#1c6f9c")
FONT = "DejaVu Sans"


def new_image(width, height):
    image = QtGui.QImage(width, height, QtGui.QImage.Format_ARGB32_Premultiplied)
    image.fill(QtCore.Qt.transparent)
    painter = QtGui.QPainter(image)
    painter.setRenderHints(QtGui.QPainter.Antialiasing | QtGui.QPainter.TextAntialiasing
                           | QtGui.QPainter.SmoothPixmapTransform)
    return image, painter


def font(size, weight=QtGui.QFont.Normal, spacing=0.0):
    result = QtGui.QFont(FONT)
    result.setPixelSize(size)
    result.setWeight(weight)
    if spacing:
        result.setLetterSpacing(QtGui.QFont.AbsoluteSpacing, spacing)
    return result


def with_alpha(colour, alpha):
    result = QtGui.QColor(colour)
    result.setAlpha(alpha)
    return result


def draw_node(painter, rect, title_colour, label):
    """A compositing node: a rounded body with a coloured title strip and two sockets."""
    body = QtGui.QPainterPath()
    body.addRoundedRect(rect, 5, 5)
    painter.setPen(QtGui.QPen(QtGui.QColor("#0e0f11"), 1.2))
    painter.setBrush(QtGui.QColor("#33373d"))
    painter.drawPath(body)
    strip = QtCore.QRectF(rect.x(), rect.y(), rect.width(), 7)
    painter.save()
    painter.setClipPath(body)
    painter.fillRect(strip, title_colour)
    painter.restore()
    painter.setPen(QtGui.QColor("#b9c0c8"))
    painter.setFont(font(11, QtGui.QFont.DemiBold))
    painter.drawText(rect.adjusted(0, 6, 0, 0), QtCore.Qt.AlignCenter, label)
    painter.setPen(QtCore.Qt.NoPen)
    painter.setBrush(QtGui.QColor("#8d949c"))
    painter.drawEllipse(QtCore.QPointF(rect.center().x(), rect.top()), 3, 3)
    painter.drawEllipse(QtCore.QPointF(rect.center().x(), rect.bottom()), 3, 3)


def draw_wire(painter, start, end, colour, width=1.6):
    path = QtGui.QPainterPath(start)
    middle = (start.y() + end.y()) / 2.0
    path.cubicTo(QtCore.QPointF(start.x(), middle), QtCore.QPointF(end.x(), middle), end)
    painter.setPen(QtGui.QPen(colour, width))
    painter.setBrush(QtCore.Qt.NoBrush)
    painter.drawPath(path)


def splashscreen():
    """900 x 346: the start-up picture. The splash window writes the version at (90, 55),
    the web address at (405, 250), the legal notice at (10, 290) and "loading data..." at
    (795, 315) over it, so those places stay quiet."""
    width, height = 900, 346
    image, p = new_image(width, height)

    background = QtGui.QLinearGradient(0, 0, width, height)
    background.setColorAt(0.0, QtGui.QColor("#1d2024"))
    background.setColorAt(1.0, QtGui.QColor("#131416"))
    p.fillRect(0, 0, width, height, background)

    glow = QtGui.QRadialGradient(QtCore.QPointF(700, 120), 360)
    glow.setColorAt(0.0, with_alpha(ACCENT, 46))
    glow.setColorAt(1.0, with_alpha(ACCENT, 0))
    p.fillRect(0, 0, width, height, glow)

    # A faint node-graph canvas grid.
    p.setPen(QtGui.QPen(QtGui.QColor(255, 255, 255, 9), 1))
    for x in range(0, width, 24):
        p.drawLine(x, 0, x, height)
    for y in range(0, height, 24):
        p.drawLine(0, y, width, y)

    # A small node tree on the right.
    nodes = {
        "Read": QtCore.QRectF(560, 34, 92, 34),
        "Grade": QtCore.QRectF(560, 104, 92, 34),
        "Roto": QtCore.QRectF(720, 56, 92, 34),
        "Merge": QtCore.QRectF(640, 168, 92, 34),
        "Write": QtCore.QRectF(640, 226, 92, 30),
    }
    wire = QtGui.QColor("#6b737c")
    draw_wire(p, QtCore.QPointF(606, 68), QtCore.QPointF(606, 104), wire)
    draw_wire(p, QtCore.QPointF(606, 138), QtCore.QPointF(686, 168), wire)
    draw_wire(p, QtCore.QPointF(766, 90), QtCore.QPointF(686, 168), ACCENT, 2.0)
    draw_wire(p, QtCore.QPointF(686, 202), QtCore.QPointF(686, 226), wire)
    colours = {"Read": QtGui.QColor("#8f8f8f"), "Grade": QtGui.QColor("#7aa36f"),
               "Roto": ACCENT, "Merge": QtGui.QColor("#4f6fa3"), "Write": QtGui.QColor("#a36f6f")}
    for name, rect in nodes.items():
        draw_node(p, rect, colours[name], name)

    # Word mark and tag line.
    p.setPen(QtGui.QColor("#ececec"))
    p.setFont(font(92, QtGui.QFont.Bold, -3.0))
    p.drawText(QtCore.QPointF(84, 168), "toklo")
    metrics = QtGui.QFontMetricsF(font(92, QtGui.QFont.Bold, -3.0))
    dot_x = 84 + metrics.horizontalAdvance("toklo") + 6
    p.setPen(QtCore.Qt.NoPen)
    p.setBrush(ACCENT)
    p.drawEllipse(QtCore.QPointF(dot_x + 7, 160), 8, 8)

    p.setPen(QtGui.QColor("#97a1ab"))
    p.setFont(font(18, QtGui.QFont.Normal, 0.5))
    p.drawText(QtCore.QPointF(90, 204), "the tool manager for your compositing pipeline")
    p.fillRect(QtCore.QRectF(90, 220, 64, 3), ACCENT)

    # Quiet band at the bottom for the legal notice and the loading text.
    band = QtGui.QLinearGradient(0, 276, 0, height)
    band.setColorAt(0.0, QtGui.QColor(0, 0, 0, 0))
    band.setColorAt(1.0, QtGui.QColor(0, 0, 0, 90))
    p.fillRect(QtCore.QRectF(0, 276, width, height - 276), band)
    p.setPen(QtGui.QPen(QtGui.QColor(255, 255, 255, 18), 1))
    p.drawLine(0, 280, width, 280)

    p.setPen(QtGui.QPen(QtGui.QColor("#2a2e33"), 2))
    p.setBrush(QtCore.Qt.NoBrush)
    p.drawRect(QtCore.QRectF(1, 1, width - 2, height - 2))
    p.end()
    return image


def manager_logo():
    """64 x 64: the manager's own logo (window icon, installed-tools row)."""
    image, p = new_image(64, 64)
    rect = QtCore.QRectF(4, 4, 56, 56)
    gradient = QtGui.QLinearGradient(rect.topLeft(), rect.bottomRight())
    gradient.setColorAt(0.0, ACCENT_LIGHT)
    gradient.setColorAt(1.0, ACCENT_DARK)
    p.setPen(QtGui.QPen(QtGui.QColor("#0f3a52"), 1.5))
    p.setBrush(gradient)
    p.drawRoundedRect(rect, 13, 13)
    highlight = QtGui.QLinearGradient(0, 4, 0, 34)
    highlight.setColorAt(0.0, QtGui.QColor(255, 255, 255, 60))
    highlight.setColorAt(1.0, QtGui.QColor(255, 255, 255, 0))
    p.setPen(QtCore.Qt.NoPen)
    p.setBrush(highlight)
    p.drawRoundedRect(QtCore.QRectF(6, 6, 52, 28), 11, 11)
    # Lower-case t with a socket dot, like a node.
    p.setPen(QtGui.QPen(QtGui.QColor("#ffffff"), 7, QtCore.Qt.SolidLine, QtCore.Qt.RoundCap))
    p.drawLine(QtCore.QPointF(29, 15), QtCore.QPointF(29, 41))
    path = QtGui.QPainterPath(QtCore.QPointF(29, 41))
    path.quadTo(QtCore.QPointF(29, 49), QtCore.QPointF(38, 48))
    p.setBrush(QtCore.Qt.NoBrush)
    p.drawPath(path)
    p.drawLine(QtCore.QPointF(20, 25), QtCore.QPointF(40, 25))
    p.setPen(QtCore.Qt.NoPen)
    p.setBrush(QtGui.QColor("#ffffff"))
    p.drawEllipse(QtCore.QPointF(45, 47), 3.5, 3.5)
    p.end()
    return image


def morvek_logo():
    """64 x 64: the maker's logo (header, dialogs, update pop-up): a ringed "m" over the name."""
    image, p = new_image(64, 64)
    centre = QtCore.QPointF(32, 24)
    p.setPen(QtCore.Qt.NoPen)
    p.setBrush(QtGui.QColor("#1b1d20"))
    p.drawEllipse(centre, 21, 21)
    p.setPen(QtGui.QPen(ACCENT, 3))
    p.setBrush(QtCore.Qt.NoBrush)
    p.drawArc(QtCore.QRectF(12.5, 4.5, 39, 39), 40 * 16, 280 * 16)
    # "m" drawn as two arches.
    pen = QtGui.QPen(QtGui.QColor("#f0f0f0"), 3.4, QtCore.Qt.SolidLine, QtCore.Qt.RoundCap, QtCore.Qt.RoundJoin)
    p.setPen(pen)
    path = QtGui.QPainterPath(QtCore.QPointF(22, 32))
    path.lineTo(22, 21)
    path.cubicTo(22, 14, 32, 14, 32, 21)
    path.lineTo(32, 32)
    path.moveTo(32, 21)
    path.cubicTo(32, 14, 42, 14, 42, 21)
    path.lineTo(42, 32)
    p.drawPath(path)
    p.setPen(QtGui.QColor("#e2e2e2"))
    p.setFont(font(12, QtGui.QFont.Bold, 0.3))
    p.drawText(QtCore.QRectF(0, 46, 64, 18), QtCore.Qt.AlignHCenter | QtCore.Qt.AlignVCenter, "morvek")
    p.end()
    return image


def no_web():
    """420 x 280: shown on the "All tools" tab while the web service is out of reach."""
    width, height = 420, 280
    image, p = new_image(width, height)
    line = QtGui.QColor("#7c848d")

    halo = QtGui.QRadialGradient(QtCore.QPointF(210, 92), 120)
    halo.setColorAt(0.0, QtGui.QColor(255, 255, 255, 14))
    halo.setColorAt(1.0, QtGui.QColor(255, 255, 255, 0))
    p.fillRect(0, 0, width, 190, halo)

    cloud = QtGui.QPainterPath()
    cloud.moveTo(150, 122)
    cloud.cubicTo(122, 122, 118, 88, 146, 84)
    cloud.cubicTo(148, 58, 184, 48, 200, 68)
    cloud.cubicTo(214, 40, 262, 46, 262, 80)
    cloud.cubicTo(292, 80, 296, 122, 268, 122)
    cloud.closeSubpath()
    p.setPen(QtGui.QPen(line, 3, QtCore.Qt.SolidLine, QtCore.Qt.RoundCap, QtCore.Qt.RoundJoin))
    p.setBrush(QtGui.QColor(255, 255, 255, 10))
    p.drawPath(cloud)

    # Two cable ends that do not meet.
    p.setBrush(QtCore.Qt.NoBrush)
    p.drawLine(QtCore.QPointF(209, 122), QtCore.QPointF(209, 138))
    p.setBrush(QtGui.QColor("#3a3f45"))
    p.drawRoundedRect(QtCore.QRectF(199, 138, 20, 14), 3, 3)
    p.setPen(QtGui.QPen(line, 2.5, QtCore.Qt.SolidLine, QtCore.Qt.RoundCap))
    p.drawLine(QtCore.QPointF(204, 152), QtCore.QPointF(204, 157))
    p.drawLine(QtCore.QPointF(214, 152), QtCore.QPointF(214, 157))
    p.setPen(QtGui.QPen(line, 3, QtCore.Qt.SolidLine, QtCore.Qt.RoundCap))
    p.setBrush(QtGui.QColor("#3a3f45"))
    p.drawRoundedRect(QtCore.QRectF(199, 170, 20, 12), 3, 3)
    p.setBrush(QtCore.Qt.NoBrush)
    p.drawLine(QtCore.QPointF(209, 182), QtCore.QPointF(209, 194))
    p.setPen(QtGui.QPen(with_alpha(ACCENT, 200), 2, QtCore.Qt.DotLine, QtCore.Qt.RoundCap))
    for dx in (-10, 0, 10):
        p.drawLine(QtCore.QPointF(209 + dx * 1.6, 160), QtCore.QPointF(209 + dx * 2.0, 167))

    p.setPen(QtGui.QColor("#d2d2d2"))
    p.setFont(font(20, QtGui.QFont.DemiBold))
    p.drawText(QtCore.QRectF(0, 206, width, 28), QtCore.Qt.AlignHCenter | QtCore.Qt.AlignVCenter, "no connection")
    p.setPen(QtGui.QColor("#8b9096"))
    p.setFont(font(12))
    p.drawText(QtCore.QRectF(20, 236, width - 40, 40), QtCore.Qt.AlignHCenter | QtCore.Qt.TextWordWrap,
               "The morvek web service can't be reached right now.\nYour installed tools keep working.")
    p.end()
    return image


def info_icon():
    """32 x 32: the "more info" button's icon."""
    image, p = new_image(32, 32)
    gradient = QtGui.QLinearGradient(0, 2, 0, 30)
    gradient.setColorAt(0.0, ACCENT_LIGHT)
    gradient.setColorAt(1.0, ACCENT_DARK)
    p.setPen(QtGui.QPen(QtGui.QColor("#0f3a52"), 1))
    p.setBrush(gradient)
    p.drawEllipse(QtCore.QRectF(2, 2, 28, 28))
    p.setPen(QtCore.Qt.NoPen)
    p.setBrush(QtGui.QColor("#ffffff"))
    p.drawEllipse(QtCore.QPointF(16, 9.5), 2.4, 2.4)
    p.drawRoundedRect(QtCore.QRectF(13.8, 13.5, 4.4, 11.5), 1.6, 1.6)
    p.end()
    return image


def tool_logo():
    """64 x 64: a neutral logo for the sample tools of demo product trees."""
    image, p = new_image(64, 64)
    p.setPen(QtGui.QPen(QtGui.QColor("#15171a"), 1.5))
    p.setBrush(QtGui.QColor("#3b4047"))
    p.drawRoundedRect(QtCore.QRectF(4, 4, 56, 56), 12, 12)
    hexagon = QtGui.QPolygonF([
        QtCore.QPointF(32 + 17 * math.cos(math.radians(60 * i - 90)), 32 + 17 * math.sin(math.radians(60 * i - 90)))
        for i in range(6)])
    p.setPen(QtGui.QPen(ACCENT_LIGHT, 3, QtCore.Qt.SolidLine, QtCore.Qt.RoundCap, QtCore.Qt.RoundJoin))
    p.setBrush(with_alpha(ACCENT, 50))
    p.drawPolygon(hexagon)
    p.setPen(QtCore.Qt.NoPen)
    p.setBrush(QtGui.QColor("#e8e8e8"))
    p.drawEllipse(QtCore.QPointF(32, 32), 5, 5)
    p.end()
    return image


PICTURES = (
    (ICON_DIR, "splashscreen.png", splashscreen),
    (ICON_DIR, "toklo_logo.png", manager_logo),
    (ICON_DIR, "morvek_logo.png", morvek_logo),
    (ICON_DIR, "no_web.png", no_web),
    (ICON_DIR, "info.png", info_icon),
    (ASSET_DIR, "tool_logo.png", tool_logo),
)


def main():
    app = QtGui.QGuiApplication.instance() or QtGui.QGuiApplication(sys.argv[:1])
    for folder, name, draw in PICTURES:
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, name)
        if not draw().save(path, "PNG"):
            raise SystemExit("could not write " + path)
        print(path)
    del app


if __name__ == "__main__":
    main()
