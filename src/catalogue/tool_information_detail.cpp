/*
 * Builds the page that shows one tool record and reacts to its buttons and to drags. Construction
 * picks a starting record, then makes the widgets, their layouts and the connections.
 * load_information takes a record apart into the page's fields and widgets, and a drag entering
 * the page calls it. The link buttons read those fields only when clicked, so they open the
 * addresses of the record loaded last.
 */
#include "catalogue/tool_information_detail.h"

#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include "catalogue/catalogue_panel.h"
#include "core/errors.h"
#include "core/folder_names.h"
#include "core/guard.h"
#include "core/helpers.h"
#include "core/sealed_text.h"
#include "core/tool_records.h"
#include "install/tool_download_status.h"

namespace toklo {

ToolInformationDetail::ToolInformationDetail(CataloguePanel* owner) : QWidget(nullptr) {
    // Throws before anything is built, and the destructor with its stop_workers does not run for a
    // page whose constructor threw.
    if (!owner)
        fail(ErrorKind::Type, QStringLiteral("ToolInformationDetail needs the main window as its owner"));
    toklo_panel = &owner->frame_widget();
    // A reference, so last() reads the list in the order sort_catalogue() leaves it. With no list
    // or an empty one, tooldata stays empty.
    const Catalogue& catalogue = owner->window_state().catalogue;
    if (catalogue && !catalogue->isEmpty()) {
        owner->sort_catalogue();
        tooldata = catalogue->last();
    }
    setAcceptDrops(true);
    build_ui();
}

// An install worker still running stops before any part of the page goes.
ToolInformationDetail::~ToolInformationDetail() { stop_workers(this); }

// Null once the main window is gone, since toklo_panel is a QPointer.
QWidget* ToolInformationDetail::toklo_panel_widget() const { return toklo_panel.data(); }

// The order is fixed: the layouts and connections use the pointers that create_widgets sets.
void ToolInformationDetail::build_ui() {
    create_widgets();
    create_layouts();
    create_signals();
    toggle_download_info(QStringLiteral("show_title"));
}

void ToolInformationDetail::create_widgets() {
    tool_download_status = new ToolDownloadStatus();
    // The qualified name is needed because the member video hides the function inside the class.
    video = toklo::video().create_player(this);

    info = new QTextEdit();
    // The description is rich text from the web: it loads nothing from outside itself.
    info->setDocument(new SealedDocument(info));
    info->setReadOnly(true);
    info->setObjectName(QStringLiteral("tool_info"));
    info->setAlignment(Qt::AlignTop);
    // 235 px high, less only while the download display needs the room: then the description,
    // the one part of the page that can give way, is shorter rather than drawn over the video.
    info->setMaximumHeight(235);

    push_buy = new QPushButton(QStringLiteral("buy"));
    push_buy->setObjectName(QStringLiteral("actionButton"));
    push_install = new QPushButton(QStringLiteral("install"));
    push_install->setObjectName(QStringLiteral("actionButton"));

    label_installed_info = new QLabel(QStringLiteral("installed"));
    label_installed_info->setObjectName(QStringLiteral("info_installed"));
    label_installed_info->setAlignment(Qt::AlignCenter);
    label_installed_info->setMinimumHeight(30);

    push_more_info = new QPushButton(QStringLiteral("more info"));
}

void ToolInformationDetail::create_layouts() {
    // The layouts start without a parent; setLayout at the end makes the page own them and the
    // widgets in them.
    layout_push = new QVBoxLayout();
    layout_push->setContentsMargins(0, 3, 0, 0);
    layout_push->addWidget(push_buy);
    layout_push->addWidget(push_install);
    layout_push->addWidget(push_more_info);
    layout_push->addWidget(label_installed_info);
    layout_push->addStretch();

    layout_view = new QHBoxLayout();
    layout_view->addWidget(video->widget());

    layout_info = new QHBoxLayout();
    // Stretch 5 to 1: of 600 px to share, the description gets about 500 and the button column
    // 100, as far as their size limits allow.
    layout_info->addWidget(info, 5);
    layout_info->addLayout(layout_push, 1);

    layout_main = new QVBoxLayout();
    layout_main->setContentsMargins(0, 0, 0, 0);
    layout_main->addWidget(tool_download_status);
    layout_main->addLayout(layout_view, 10);
    layout_main->addLayout(layout_info, 1);

    helper().set_style_sheet(this);
    setLayout(layout_main);
}

void ToolInformationDetail::create_signals() {
    connect(push_buy, &QPushButton::clicked, this,
            guarded_slot("ToolInformationDetail.push_buy", [this](bool) { launch_browser(get_buy_url()); }));
    connect(push_more_info, &QPushButton::clicked, this,
            guarded_slot("ToolInformationDetail.push_more_info", [this](bool) { launch_browser(get_morvek_url()); }));
    connect(push_install, &QPushButton::clicked, this,
            guarded_slot("ToolInformationDetail.process_install", [this](bool) { process_install(); }));
    // With the page as context, an emit from another thread is queued and the method runs in the
    // page's thread, where widgets may be touched.
    connect(this, &ToolInformationDetail::sig_update_download_status, this,
            guarded_slot("ToolInformationDetail.update_download_status",
                         [this](const QVariantList& data) { update_download_status(data); }));
    connect(this, &ToolInformationDetail::sig_exec_post_download, this,
            guarded_slot("ToolInformationDetail.exec_download_postprocess",
                         [this](const QVariantList& data) { exec_download_postprocess(data); }));
    connect(this, &ToolInformationDetail::sig_action_listener, this,
            guarded_slot("ToolInformationDetail.execute_action_listener",
                         [this](const QVariantList& data) { execute_action_listener(data); }));
}

void ToolInformationDetail::launch_browser(const QString& url) {
    // The addresses come from the catalogue: only web pages are opened, never a local file or
    // another program's scheme.
    const QUrl address(url);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        address.host().isEmpty()) {
        write_log_quietly(QStringLiteral("link not opened, it is not an http or https address: %1")
                              .arg(QString(url).replace(QLatin1Char('\n'), QLatin1Char(' '))));
        return;
    }
    QDesktopServices::openUrl(address);
}

void ToolInformationDetail::load_information(const QString& data) {
    set_tooldata(data);
    set_tool_name(extract_tool_data(data, QStringLiteral("tool_name")));
    set_tool_vimeo_link_nr(extract_tool_data(data, QStringLiteral("tool_vimeo_link_nr")));
    video->set(tool_name);
    info->setText(extract_tool_data(data, QStringLiteral("tool_description")));
    set_morvek_url(extract_tool_data(data, QStringLiteral("tool_morvek_url")));
    set_buy_url(extract_tool_data(data, QStringLiteral("tool_buy_url")));

    // Asked again at each load, so a tool installed since the last one counts. Folder entries
    // become tool names in place before the comparison, which is exact and case-sensitive.
    installed_tools = helper().get_tools_to_load();
    for (QString& folder : *installed_tools)
        folder = tool_name_of(folder);
    if (installed_tools->contains(tool_name)) {
        label_installed_info->setVisible(true);
    } else {
        push_buy->setVisible(true);
        label_installed_info->setVisible(false);
    }
}

// The record loads as the drag enters, without waiting for a drop. A drag without text passes on
// an empty string, which replaces the current record.
void ToolInformationDetail::dragEnterEvent(QDragEnterEvent* event) {
    guarded("ToolInformationDetail.dragEnterEvent", [&] {
        QWidget::dragEnterEvent(event);
        const QMimeData* data = event->mimeData();
        load_information(data ? data->text() : QString());
    });
}

}  // namespace toklo
