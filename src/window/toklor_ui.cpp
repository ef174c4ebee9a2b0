// The main window's widget tree: header row, the groups of the "All tools", "Installed tools" and
// "Settings" tabs, the tabs themselves and the window layout.

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "catalogue/tool_table.h"
#include "core/constants.h"
#include "core/lifetime.h"
#include "core/platform.h"
#include "detail/tool_information_detail.h"
#include "install/file_loader.h"
#include "install/tool_download_status.h"
#include "window/picture_label.h"
#include "window/settings_tab.h"
#include "window/tool_logo.h"
#include "window/toklor.h"
#include "window/window_util.h"

namespace toklo {

namespace {

// The maker's page of a tool: the home-page address followed directly by the tool name.
QString tool_page(const QString& tool) {
    QString base = home_page();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + tool;
}

// One page of the tab widget: a plain widget whose layout holds `content` alone.
QWidget* make_page(QWidget* content, QWidget* owner) {
    auto* layout = new QVBoxLayout();
    auto* page = new QWidget(owner);
    layout->addWidget(content);
    page->setLayout(layout);
    return page;
}

}  // namespace

void Toklor::build_ui() {
    // Header items.
    label_logo = new PictureLabel(value_at(icons, QStringLiteral("icon_morvek_logo")), home_page(), this);
    push_close = new QPushButton(QStringLiteral("Close"), this);

    // The worker of a tool update, idle until the update flow starts it. A child of the window,
    // which is released only once the worker has finished.
    file_update_loader = new FileLoader(this);
    file_update_loader->setParent(this);
    file_update_progress = new ToolDownloadStatus();
    file_update_progress->setParent(this);
    file_update_progress->setVisible(false);

    badges.clear();
    for (const QString& folder : tools_dir_in_folder) {
        auto* badge = new PictureLabel(tool_logo_path(tools_dir, folder), tool_page(tool_name_of_folder(folder)), this);
        badge->setAlignment(Qt::AlignCenter);
        badges.append(badge);
    }

    label_no_web = new QLabel(this);
    label_no_web->setPixmap(QPixmap(value_at(helper().load_icons(), QStringLiteral("icon_no_web"))));
    label_no_web->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);

    // "All tools" group.
    group_alltools = new QGroupBox(this);
    input_tool_search = new QLineEdit(this);
    input_tool_search->setObjectName(QStringLiteral("search"));
    // The table fills itself from the window's catalogue when online; the detail page is built
    // after it and sorts that same list.
    tool_table = new ToolTable(this);
    tool_table->setParent(this);
    tool_information = new ToolInformationDetail(this);
    tool_information->setParent(this);
    tool_information->setMaximumWidth(700);
    layout_tools_table = new QVBoxLayout();
    layout_tools_table->addWidget(input_tool_search);
    layout_tools_table->addWidget(tool_table);
    layout_alltools_main = new QHBoxLayout();
    layout_alltools_main->addLayout(layout_tools_table);
    layout_alltools_main->addWidget(tool_information);
    alltools_layout_main = new QVBoxLayout();
    alltools_layout_main->addLayout(layout_alltools_main, 5);
    group_alltools->setLayout(alltools_layout_main);

    // "Installed tools" group.
    group_installed_tools = new QGroupBox(this);
    table_toklo = new QTableWidget(this);
    table_toklo->setSelectionMode(QAbstractItemView::NoSelection);
    table_toklo->verticalHeader()->hide();
    table_toklo->setMaximumHeight(120);
    load_toklo_install_data();
    table_installed_tools = new QTableWidget(this);
    table_installed_tools->verticalHeader()->hide();
    table_installed_tools->setSelectionMode(QAbstractItemView::NoSelection);
    load_installed_tools();
    layout_installedtools = new QVBoxLayout();
    layout_installedtools->addWidget(table_toklo);
    layout_installedtools->addWidget(table_installed_tools, 5);
    layout_installedtools->addWidget(file_update_progress);
    group_installed_tools->setLayout(layout_installedtools);

    // "Settings" group.
    build_settings_group(*this);

    // Tab pages and tabs. The page that is not shown stays with the window all the same.
    QWidget* tab_no_web = make_page(label_no_web, this);
    QWidget* tab_alltools = make_page(group_alltools, this);
    QWidget* tab_installedtools = make_page(group_installed_tools, this);
    QWidget* tab_settings = make_page(group_settings, this);

    master_table = new QTabWidget(this);
    if (web_con) {
        master_table->addTab(tab_alltools, QStringLiteral("All tools"));
        tab_no_web->hide();
    } else {
        master_table->addTab(tab_no_web, QStringLiteral("All tools"));
        tab_alltools->hide();
    }
    master_table->addTab(tab_installedtools, QStringLiteral("Installed tools"));
    master_table->addTab(tab_settings, QStringLiteral("Settings"));
    create_blog_tab();

    tools_layout_top = new QHBoxLayout();
    for (PictureLabel* badge : badges)
        tools_layout_top->addWidget(badge);
    tools_layout_top->addStretch();
    tools_layout_top->addWidget(label_logo);

    master_layout = new QVBoxLayout();
    master_layout->addLayout(tools_layout_top);
    master_layout->addWidget(master_table);
    master_layout->addWidget(push_close);
    setLayout(master_layout);

    helper().set_style_sheet(this);

    if (web_con)
        tool_information->load_information(tool_information->tooldata);

    push_close->setFocus();
}

}  // namespace toklo
