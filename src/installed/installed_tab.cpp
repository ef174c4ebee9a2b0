/*
 * Creates the tab's widgets under the window's frame widget, fills each table right after creating
 * it because the loaders fail on a missing table, and stacks everything in one group.
 */
#include "installed/installed_tab.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/window_frame.h"
#include "install/tool_download_status.h"

namespace toklo {

InstalledTab::InstalledTab(WindowFrame& window) : window_(window) {}

void InstalledTab::build() {
    QWidget* const w = &window_.frame_widget();
    // The display of a running update, hidden until the update flow shows it.
    file_update_progress = new ToolDownloadStatus();
    file_update_progress->setParent(w);
    file_update_progress->setVisible(false);

    group_installed_tools = new QGroupBox(w);
    table_toklo = new QTableWidget(w);
    table_toklo->setSelectionMode(QAbstractItemView::NoSelection);
    table_toklo->verticalHeader()->hide();
    table_toklo->setMaximumHeight(120);
    load_toklo_install_data();
    table_installed_tools = new QTableWidget(w);
    table_installed_tools->verticalHeader()->hide();
    table_installed_tools->setSelectionMode(QAbstractItemView::NoSelection);
    load_installed_tools();
    layout_installedtools = new QVBoxLayout();
    layout_installedtools->addWidget(table_toklo);
    // Stretch 5 against the default 0 of its neighbours gives the spare height to this table.
    layout_installedtools->addWidget(table_installed_tools, 5);
    layout_installedtools->addWidget(file_update_progress);
    // Setting the layout makes the group the parent of the three widgets, which until now sat
    // under the frame widget.
    group_installed_tools->setLayout(layout_installedtools);
}

}  // namespace toklo
