// The "Installed tools" tab: the manager's own row and the table of installed tool folders.

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>

#include "core/constants.h"
#include "core/errors.h"
#include "core/guard.h"
#include "core/version_key.h"
#include "core/tool_records.h"
#include "core/window_frame.h"
#include "core/folder_names.h"
#include "installed/installed_tab.h"

namespace toklo {

namespace {

const int ROW_HEIGHT = 80;
const int NAME_WIDTH = 380;
const int VERSION_WIDTH = 100;
const int MANAGER_LOAD_WIDTH = 200;
const int TOOL_LOAD_WIDTH = 80;
const int UPDATE_BUTTON_WIDTH = 230;
const int UPDATE_LABEL_WIDTH = 200;
const int UNINSTALL_WIDTH = 120;

enum Column { Logo = 0, Name, Version, Load, Update, Uninstall };

QTableWidget* table_of(QTableWidget* table, const char* name) {
    if (!table)
        fail(ErrorKind::Runtime, QStringLiteral("%1 has not been built").arg(QLatin1String(name)));
    return table;
}

void set_header(QTableWidget* table, const QStringList& texts) {
    for (int i = 0; i < texts.size(); ++i)
        table->setHorizontalHeaderItem(i, new QTableWidgetItem(texts[i]));
    table->horizontalHeader()->setStretchLastSection(true);
}

QLabel* centred_label(const QString& text, Qt::TextFormat format = Qt::AutoText) {
    auto* label = new QLabel(text);
    label->setTextFormat(format);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// A logo at its own size; no path, or one that names no readable picture, leaves the cell blank.
QLabel* logo_label(const QString& path) {
    auto* label = new QLabel();
    if (!path.isEmpty())  // Qt would try to open the empty name and warn on every row
        label->setPixmap(QPixmap::fromImage(QImage(path)));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLabel* grey_hint(const QString& text) {
    auto* label = new QLabel(text);
    label->setProperty("style", QStringLiteral("grey"));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// An "update available" button that hands its update descriptor to update_tool when clicked.
QPushButton* update_button(InstalledTab* tab, const QString& descriptor) {
    auto* button = new QPushButton(QStringLiteral("update available"));
    button->setProperty("actionButton", QStringLiteral("true"));
    button->setObjectName(descriptor);
    const QString bound = button->objectName();
    QObject::connect(button, &QPushButton::clicked, &tab->window().frame_widget(),
                     guarded_slot("Toklor.update_tool", [tab, bound](auto&&...) { tab->update_tool(bound); }));
    return button;
}

void place_update_cell(InstalledTab* tab, QTableWidget* table, int row, QWidget* cell, bool is_button) {
    if (is_button)
        tab->push_update = static_cast<QPushButton*>(cell);
    else
        tab->label_update = static_cast<QLabel*>(cell);
    table->setColumnWidth(Update, is_button ? UPDATE_BUTTON_WIDTH : UPDATE_LABEL_WIDTH);
    table->setCellWidget(row, Update, cell);
}

// The logo, name and version cells of a row.
void place_identity_cells(InstalledTab* tab, QTableWidget* table, int row, const QString& logo, const QString& name,
                          const QString& version) {
    tab->label_tool_logo = logo_label(logo);
    table->setCellWidget(row, Logo, tab->label_tool_logo);

    tab->label_name = centred_label(name, Qt::PlainText);
    table->setColumnWidth(Name, NAME_WIDTH);
    table->setCellWidget(row, Name, tab->label_name);

    tab->label_version = centred_label(version, Qt::PlainText);
    table->setColumnWidth(Version, VERSION_WIDTH);
    table->setCellWidget(row, Version, tab->label_version);
}

// The table's own version list: fetched afresh for every fill when online, empty offline.
QStringList fetch_version_list(bool online) {
    return online ? get_versions_all_tools().split(QLatin1Char('/')) : QStringList();
}

// A tool row's load cell: a check box named after the folder, ticked unless the folder is on the
// exclusion list. The box is returned unwired (load_installed_tools wires it last).
QCheckBox* place_load_cell(InstalledTab* tab, QTableWidget* table, int row, const QString& folder, bool excluded) {
    tab->load_cell = new QWidget();
    auto* box = new QCheckBox();
    tab->checkbox_load = box;
    box->setObjectName(folder);
    box->setStyleSheet(QStringLiteral("QCheckBox:indicator { width: 20px; height: 20px; }"));
    box->setChecked(!excluded);
    tab->checkbox_layout = new QHBoxLayout(tab->load_cell);
    tab->checkbox_layout->addWidget(box);
    tab->checkbox_layout->setAlignment(Qt::AlignCenter);
    tab->checkbox_layout->setContentsMargins(0, 0, 0, 0);
    table->setColumnWidth(Load, TOOL_LOAD_WIDTH);
    table->setCellWidget(row, Load, tab->load_cell);
    return box;
}

// A tool row's update cell: a button when the version list names a newer folder of the tool.
void place_tool_update_cell(InstalledTab* tab, QTableWidget* table, int row, const QString& folder,
                            const QString& tool, bool online, const QStringList& version_list) {
    if (!online) {
        QLabel* hint = grey_hint(QStringLiteral("please connect to the web to update or download manually"));
        hint->setWordWrap(true);
        place_update_cell(tab, table, row, hint, false);
        return;
    }
    const QString latest = latest_tool_folder(version_list, tool);
    if (loose_version(folder) < loose_version(latest))
        place_update_cell(tab, table, row, update_button(tab, QStringLiteral("old:%1/new:%2").arg(folder, latest)), true);
    else
        place_update_cell(tab, table, row, centred_label(LATEST_VERSION_INSTALLED), false);
}

// A tool row's uninstall cell: the button only with the web service reachable.
void place_uninstall_cell(InstalledTab* tab, QTableWidget* table, int row, const QString& folder,
                          const QString& tool, bool online) {
    table->setColumnWidth(Uninstall, UNINSTALL_WIDTH);
    if (!online) {
        tab->label_uninstall_web_required = grey_hint(QStringLiteral("please connect to the web to uninstall"));
        table->setCellWidget(row, Uninstall, tab->label_uninstall_web_required);
        return;
    }
    auto* button = new QPushButton(QStringLiteral("uninstall %1").arg(tool));
    tab->push_uninstall = button;
    button->setObjectName(folder);
    QObject::connect(button, &QPushButton::clicked, &tab->window().frame_widget(),
                     guarded_slot("Toklor.uninstall_tool", [tab, button](auto&&...) { tab->uninstall_tool(button); }));
    table->setCellWidget(row, Uninstall, button);
}

// The installed folders that get a row, the last folder of the list first. A folder that waits to
// be deleted gets no row; the folders after it keep theirs.
QStringList folders_in_rows(const QStringList& installed_folders) {
    QStringList folders;
    for (auto it = installed_folders.crbegin(); it != installed_folders.crend(); ++it)
        if (!helper().is_tool_to_delete(*it))
            folders << *it;
    return folders;
}

}  // namespace

void InstalledTab::load_toklo_install_data() {
    QTableWidget* table = table_of(table_toklo, "table_toklo");
    table->setColumnCount(5);
    table->setRowCount(1);
    set_header(table, {QString(), QStringLiteral("tool"), QStringLiteral("version"), QStringLiteral("load"),
                       QStringLiteral("update")});
    table->setRowHeight(0, ROW_HEIGHT);

    const IconMap icon_map = helper().load_icons();
    const auto logo = icon_map.constFind(QStringLiteral("icon_logo"));
    if (logo == icon_map.constEnd())
        fail(ErrorKind::Key, QStringLiteral("icon_logo"));
    place_identity_cells(this, table, 0, logo.value(), MANAGER_NAME, helper().get_version());

    label_load = centred_label(ALWAYS_LOAD);
    table->setColumnWidth(Load, MANAGER_LOAD_WIDTH);
    table->setCellWidget(0, Load, label_load);

    // The manager's update cell compares the newest "toklo" version of the window's list with the
    // installed one; it never offers a downgrade.
    const QString latest = latest_manager_version(window_.window_state().versions_list);
    const QString current = QLatin1Char('v') + helper().get_version();
    if (!window_.window_state().online) {
        QLabel* hint = grey_hint(QStringLiteral("please connect to the web to\nupdate or download manually"));
        hint->setWordWrap(true);
        place_update_cell(this, table, 0, hint, false);
    } else if (loose_version(latest) > loose_version(current)) {
        place_update_cell(this, table, 0,
                          update_button(this, QStringLiteral("old:%1_%2/new:%1_%3").arg(MANAGER_NAME, current, latest)), true);
    } else {
        place_update_cell(this, table, 0, centred_label(LATEST_VERSION_INSTALLED), false);
    }
}

void InstalledTab::load_installed_tools() {
    QTableWidget* table = table_of(table_installed_tools, "table_installed_tools");
    const WindowState& shared = window_.window_state();
    const QStringList version_list = fetch_version_list(shared.online);
    const QStringList folders = folders_in_rows(shared.installed_folders);
    table->setColumnCount(6);
    table->setRowCount(folders.size());
    set_header(table, {QString(), QStringLiteral("tool"), QStringLiteral("version"), QStringLiteral("load"),
                       QStringLiteral("update"), QStringLiteral("uninstall")});

    const QString tools_directory = helper().get_tools_dir();
    const InterpreterVersion interpreter = platform().interpreter;
    for (int row = 0; row < folders.size(); ++row) {
        const QString& folder = folders[row];
        const QString tool = tool_name_of(folder);
        place_identity_cells(this, table, row, tool_logo_path(tools_directory, folder, tool, interpreter), tool,
                             version_text_of(folder));
        QCheckBox* box = place_load_cell(this, table, row, folder, shared.excluded_folders.contains(folder));
        place_tool_update_cell(this, table, row, folder, tool, shared.online, version_list);
        place_uninstall_cell(this, table, row, folder, tool, shared.online);
        table->setRowHeight(row, ROW_HEIGHT);
        // Wired last, after the tick is set, so that building the table changes nothing.
        QObject::connect(box, &QCheckBox::stateChanged, &window_.frame_widget(),
                         guarded_slot("Toklor.update_tools_load", [this, box](auto&&...) { update_tools_load(box); }));
    }
}

}  // namespace toklo
