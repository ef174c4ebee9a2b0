#pragma once
// The tool detail page beside the catalogue table: the install's download display, the tool's
// video, its description and a column with the buttons "buy", "install", "more info" and the
// label "installed".

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QWidget>
#include <memory>
#include <optional>

#include "core/lifetime.h"

#include "core/platform.h"

class QDragEnterEvent;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTextEdit;
class QVBoxLayout;

namespace toklo {

class CataloguePanel;
class ToolDownloadStatus;

class ToolInformationDetail : public QWidget {
    Q_OBJECT
    // The main window, for code that only knows the page as a QObject (the download worker shows
    // its message over it).
    Q_PROPERTY(QWidget* toklo_panel READ toklo_panel_widget)

public:
    // Has the main window sort its catalogue list in place and starts on its last record.
    explicit ToolInformationDetail(CataloguePanel* toklo_panel);
    ~ToolInformationDetail() override;

    void build_ui();
    void create_widgets();
    void create_layouts();
    void create_signals();
    // Opens an http or https address in the web browser; any other address is refused and logged.
    void launch_browser(const QString& url);

    // Install (detail_download.cpp).
    void process_install();
    void free_install(bool debug = false);
    void execute_action_listener(const QVariantList& data);
    void toggle_download_info(const QString& mode);
    void update_download_status(const QVariantList& data);
    void exec_download_postprocess(const QVariantList& data);

    // Shows one tool record: name, video, description, links and whether Nuke loads the tool.
    void load_information(const QString& tooldata);
    void set_buy_url(const QString& url) { buy_url = url; }
    QString get_buy_url() const { return buy_url; }
    void set_morvek_url(const QString& url) { url_morvek = url; }
    QString get_morvek_url() const { return url_morvek; }
    void set_tool_name(const QString& name) { tool_name = name; }
    QString get_tool_name() const { return tool_name; }
    QString get_tool_data() const { return tooldata; }
    void set_tooldata(const QString& data) { tooldata = data; }
    void set_tool_vimeo_link_nr(const QString& nr) { vimeo_link_nr = nr; }
    QString get_tool_vimeo_link_nr() const { return vimeo_link_nr; }

    // Loads the dragged text as a record and refuses the drop.
    void dragEnterEvent(QDragEnterEvent* event) override;

    QWidget* toklo_panel_widget() const;

    // The main window.
    QPointer<QWidget> toklo_panel;
    QString tooldata;
    QString tool_name;
    QString buy_url;
    QString url_morvek;
    QString vimeo_link_nr;
    std::optional<QStringList> installed_tools;  // set by the first load

    QPointer<ToolDownloadStatus> tool_download_status;
    std::unique_ptr<VideoPlayer> video;
    QPointer<QTextEdit> info;
    QPointer<QPushButton> push_buy;
    QPointer<QPushButton> push_install;
    QPointer<QLabel> label_installed_info;
    QPointer<QPushButton> push_more_info;

    QPointer<QVBoxLayout> layout_push;
    QPointer<QHBoxLayout> layout_view;
    QPointer<QHBoxLayout> layout_info;
    QPointer<QVBoxLayout> layout_main;

Q_SIGNALS:
    void sig_update_download_status(const QVariantList& status);  // [percent, status text]
    void sig_exec_post_download(const QVariantList& data);        // [zip path, tool name, last download]
    void sig_action_listener(const QVariantList& message);        // [action, value]

private:
    Published published_{this};
};

}  // namespace toklo
