// The main window's widget tree: the header row, the groups of the tabs (each built by its tab),
// the tab widget and the window layout.

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "catalogue/tool_information_detail.h"
#include "core/constants.h"
#include "core/folder_names.h"
#include "core/helpers.h"
#include "core/lifetime.h"
#include "core/platform.h"
#include "install/file_loader.h"
#include "window/picture_label.h"
#include "window/toklor.h"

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
    label_logo = new PictureLabel(value_at(values.icons, QStringLiteral("icon_morvek_logo")), home_page(), this);
    push_close = new QPushButton(QStringLiteral("Close"), this);

    // The worker of a tool update, idle until the update flow starts it. A child of the window,
    // which is released only once the worker has finished.
    file_update_loader = new FileLoader(this);
    file_update_loader->setParent(this);
    installed_tab.update_loader = file_update_loader;

    build_badges();
    // The tabs' groups, in the order of the tabs.
    catalogue_tab.build();
    installed_tab.build();
    settings_tab.build();
    build_tabs();
    build_layout();

    helper().set_style_sheet(this);
    if (values.online)
        catalogue_tab.tool_information->load_information(catalogue_tab.tool_information->tooldata);
    push_close->setFocus();
}

void Toklor::build_badges() {
    badges.clear();
    for (const QString& folder : values.installed_folders) {
        const QString tool = tool_name_of(folder);
        auto* badge = new PictureLabel(tool_logo_path(values.tools_dir, folder, tool, platform().interpreter),
                                       tool_page(tool), this);
        badge->setAlignment(Qt::AlignCenter);
        badges.append(badge);
    }
}

void Toklor::build_tabs() {
    // The page that is not shown stays with the window all the same.
    QWidget* tab_no_web = make_page(catalogue_tab.label_no_web, this);
    QWidget* tab_alltools = make_page(catalogue_tab.group_alltools, this);
    QWidget* tab_installedtools = make_page(installed_tab.group_installed_tools, this);
    QWidget* tab_settings = make_page(settings_tab.group_settings, this);

    tabs = new QTabWidget(this);
    if (values.online) {
        tabs->addTab(tab_alltools, QStringLiteral("All tools"));
        tab_no_web->hide();
    } else {
        tabs->addTab(tab_no_web, QStringLiteral("All tools"));
        tab_alltools->hide();
    }
    tabs->addTab(tab_installedtools, QStringLiteral("Installed tools"));
    tabs->addTab(tab_settings, QStringLiteral("Settings"));
    blog_tab.create_blog_tab();
}

void Toklor::build_layout() {
    tools_layout_top = new QHBoxLayout();
    for (PictureLabel* badge : badges)
        tools_layout_top->addWidget(badge);
    tools_layout_top->addStretch();
    tools_layout_top->addWidget(label_logo);

    master_layout = new QVBoxLayout();
    master_layout->addLayout(tools_layout_top);
    master_layout->addWidget(tabs);
    master_layout->addWidget(push_close);
    setLayout(master_layout);
}

}  // namespace toklo
