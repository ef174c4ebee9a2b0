"""The product's look: the style sheet that ``helper.set_style_sheet`` and the message boxes use,
made from a template whose @TOKENS@ the palette fills in."""

# A dark compositing-application look: neutral greys, one cool accent.
PALETTE = {
    "@WINDOW@": "#2d2d2d",
    "@PANEL@": "#262626",
    "@BASE@": "#1c1c1c",
    "@RAISED@": "#3a3a3a",
    "@BUTTON@": "#444444",
    "@BUTTON_HOVER@": "#505050",
    "@BUTTON_PRESSED@": "#2a2a2a",
    "@BORDER@": "#161616",
    "@DIVIDER@": "#3f3f3f",
    "@TEXT@": "#d8d8d8",
    "@TEXT_BRIGHT@": "#f2f2f2",
    "@TEXT_DIM@": "#9b9b9b",
    "@TEXT_GREY@": "#767676",
    "@ACCENT@": "#2e9fd8",
    "@ACCENT_HOVER@": "#4bb3e8",
    "@ACCENT_PRESSED@": "#2384b6",
    "@ACCENT_TEXT@": "#0f1a21",
    "@OK@": "#6fbf73",
}

_STYLE_TEMPLATE = """
QWidget {
    background-color: @WINDOW@;
    color: @TEXT@;
    font-family: "DejaVu Sans", "Segoe UI", "Helvetica Neue", Arial, sans-serif;
    font-size: 12px;
    selection-background-color: @ACCENT@;
    selection-color: @ACCENT_TEXT@;
}
QLabel { background-color: transparent; }
QToolTip {
    background-color: @BASE@;
    color: @TEXT_BRIGHT@;
    border: 1px solid @ACCENT@;
    padding: 4px 6px;
}
QGroupBox {
    border: 1px solid @BORDER@;
    border-radius: 3px;
    margin-top: 2px;
    padding: 6px;
}

QTabWidget::pane {
    border: 1px solid @BORDER@;
    border-radius: 3px;
    top: -1px;
}
QTabBar::tab {
    background-color: @PANEL@;
    color: @TEXT_DIM@;
    border: 1px solid @BORDER@;
    border-bottom: none;
    border-top-left-radius: 3px;
    border-top-right-radius: 3px;
    padding: 7px 20px;
    margin-right: 2px;
}
QTabBar::tab:selected {
    background-color: @RAISED@;
    color: @TEXT_BRIGHT@;
    border-top: 2px solid @ACCENT@;
}
QTabBar::tab:hover:!selected { background-color: #333333; color: @TEXT@; }

QPushButton {
    background-color: @BUTTON@;
    color: @TEXT@;
    border: 1px solid @BORDER@;
    border-radius: 3px;
    padding: 5px 14px;
    min-height: 18px;
}
QPushButton:hover { background-color: @BUTTON_HOVER@; color: @TEXT_BRIGHT@; }
QPushButton:pressed { background-color: @BUTTON_PRESSED@; }
QPushButton:focus { border: 1px solid @ACCENT_PRESSED@; }
QPushButton:disabled { background-color: #363636; color: #666666; }

QLineEdit, QTextEdit, QPlainTextEdit {
    background-color: @BASE@;
    color: @TEXT@;
    border: 1px solid @BORDER@;
    border-radius: 2px;
    padding: 3px 5px;
}
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus { border: 1px solid @ACCENT@; }
QLineEdit:read-only { background-color: @PANEL@; color: @TEXT_DIM@; }

QCheckBox { background-color: transparent; spacing: 6px; }
QCheckBox::indicator {
    width: 14px;
    height: 14px;
    background-color: @BASE@;
    border: 1px solid #4a4a4a;
    border-radius: 2px;
}
QCheckBox::indicator:hover { border: 1px solid @ACCENT@; }
QCheckBox::indicator:checked { background-color: @ACCENT@; border: 1px solid @ACCENT_PRESSED@; }
QCheckBox:disabled { color: #5c5c5c; }
QCheckBox::indicator:disabled { background-color: #303030; border: 1px solid #383838; }

QTableWidget, QTableView, QListView {
    background-color: @WINDOW@;
    alternate-background-color: #303030;
    gridline-color: @BORDER@;
    border: 1px solid @BORDER@;
}
QTableView::item:selected, QListView::item:selected { background-color: #2b4a5c; color: @TEXT_BRIGHT@; }
QHeaderView { background-color: @RAISED@; }
QHeaderView::section {
    background-color: @RAISED@;
    color: @TEXT_DIM@;
    border: none;
    border-right: 1px solid @BORDER@;
    border-bottom: 1px solid @BORDER@;
    padding: 5px 8px;
    font-weight: bold;
}
QTableCornerButton::section { background-color: @RAISED@; border: none; }

QScrollBar:vertical { background-color: @PANEL@; width: 12px; margin: 0; }
QScrollBar:horizontal { background-color: @PANEL@; height: 12px; margin: 0; }
QScrollBar::handle:vertical { background-color: #4d4d4d; min-height: 28px; border-radius: 4px; margin: 2px; }
QScrollBar::handle:horizontal { background-color: #4d4d4d; min-width: 28px; border-radius: 4px; margin: 2px; }
QScrollBar::handle:vertical:hover, QScrollBar::handle:horizontal:hover { background-color: #5f5f5f; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }

QProgressBar {
    background-color: @BASE@;
    border: 1px solid @BORDER@;
    border-radius: 3px;
    color: @TEXT@;
    text-align: center;
}
QProgressBar::chunk { background-color: @ACCENT@; border-radius: 2px; }

QMessageBox { background-color: @WINDOW@; }
QMessageBox QLabel { color: @TEXT@; min-width: 260px; }
QDialog { background-color: @WINDOW@; }

/* Call to action: install, update, visit the website. */
QPushButton#actionButton, QPushButton[actionButton="true"] {
    background-color: @ACCENT@;
    color: @ACCENT_TEXT@;
    border: 1px solid @ACCENT_PRESSED@;
    font-weight: bold;
}
QPushButton#actionButton:hover, QPushButton[actionButton="true"]:hover { background-color: @ACCENT_HOVER@; }
QPushButton#actionButton:pressed, QPushButton[actionButton="true"]:pressed { background-color: @ACCENT_PRESSED@; }
QPushButton#actionButton_disabled {
    background-color: #353535;
    color: @TEXT_GREY@;
    border: 1px solid #2a2a2a;
    font-weight: bold;
}

/* The tool search field above the catalogue. */
QLineEdit#search {
    font-size: 13px;
    padding: 6px 10px;
    border-radius: 4px;
    border: 1px solid #3c3c3c;
}
QLineEdit#search:focus { border: 1px solid @ACCENT@; }

/* Proxy fields on the Settings tab. */
#input_search { min-width: 140px; padding: 4px 6px; }

/* Filler under the settings while the log view is hidden. */
#stretch { background-color: transparent; border: none; }

/* Tool detail page. */
#tool_info {
    background-color: @PANEL@;
    border: none;
    color: @TEXT@;
    font-size: 13px;
    padding: 8px;
}
#info_installed {
    color: @OK@;
    font-weight: bold;
    border: 1px solid #3d5c3f;
    border-radius: 3px;
    padding: 5px 10px;
}
#line {
    background-color: @BORDER@;
    border-bottom: 1px solid @DIVIDER@;
    min-height: 2px;
    max-height: 2px;
}

/* Update pop-up. */
QWidget#Notification_Window { background-color: #262626; border: 1px solid @ACCENT@; }
QPushButton#not_x {
    background-color: transparent;
    border: none;
    color: @TEXT_DIM@;
    font-weight: bold;
    padding: 0 4px;
    min-height: 0;
}
QPushButton#not_x:hover { color: @ACCENT@; }
#blue { color: @ACCENT@; }
#UpdateNotificationLogo { background-color: transparent; padding: 4px; }

QDialog#DownloadToolChooser { background-color: @WINDOW@; }

/* Values of the dynamic property "style". */
*[style="transparent"] { background-color: transparent; border: none; }
QLabel[style="settings_label"] { color: @TEXT_DIM@; font-weight: bold; min-width: 90px; }
QPushButton[style="medium_push"] { min-width: 110px; padding: 4px 12px; }
QLabel[style="grey"] { color: @TEXT_GREY@; font-style: italic; }
QWidget[style="blog_wrapper"] {
    background-color: @PANEL@;
    border: 1px solid @BORDER@;
    border-left: 3px solid @ACCENT@;
    border-radius: 3px;
    margin: 4px;
}
QLabel[style="blog_entry_title"] { color: @TEXT_BRIGHT@; font-size: 15px; font-weight: bold; }
QLabel[style="blog_date"] { color: @TEXT_GREY@; }
QTextEdit[style="blog_entry_body"] { background-color: @PANEL@; border: none; color: @TEXT@; }
QPushButton[style="blog_entry_browse"] {
    background-color: transparent;
    color: @ACCENT@;
    border: 1px solid @ACCENT_PRESSED@;
    padding: 4px 12px;
}
QPushButton[style="blog_entry_browse"]:hover { background-color: #233a47; color: @ACCENT_HOVER@; }
"""


def _build_style_sheet():
    sheet = _STYLE_TEMPLATE
    for token, colour in PALETTE.items():
        sheet = sheet.replace(token, colour)
    return sheet.strip() + "\n"


STYLE_SHEET = _build_style_sheet()
