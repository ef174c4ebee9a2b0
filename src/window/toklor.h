#pragma once
// The manager's main window.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QWidget>
#include <optional>

#include "core/lifetime.h"

#include "core/platform.h"

class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTextEdit;
class QVBoxLayout;

namespace toklo {

class FileLoader;
class PictureLabel;
class ToolDownloadStatus;
class ToolInformationDetail;
class ToolTable;

// The tool catalogue as the main window holds it: the list of tool records when the window was
// built online, nothing (an empty map to Python callers) when it was built offline.
using Catalogue = std::optional<QStringList>;

class Toklor : public QWidget {
    Q_OBJECT

public:
    explicit Toklor(const QString& show_tab = QStringLiteral("alltools"));
    ~Toklor() override;

    Catalogue& get_db_tool_data() { return db_tool_data; }
    void set_db_tool_data(const Catalogue& data) { db_tool_data = data; }
    QString get_search() const { return search; }
    void set_search(const QString& text) { search = text; }

    // State, read from its sources once, when the window is built.
    bool web_con = false;
    IconMap icons;
    QVariantList blog_entries;
    Catalogue db_tool_data;
    QString search;
    std::optional<QMap<QString, QString>> load_versions;  // online only
    QStringList versions_list;
    QString tools_dir;
    QStringList tools_dir_in_folder;
    QStringList exclude_list;
    SettingsMap settings;
    bool use_cache = false;
    bool tools_load_changed = false;

    // Widgets
    QTabWidget* master_table = nullptr;
    FileLoader* file_update_loader = nullptr;

    // "All tools" tab: the search field, the catalogue table and the detail page.
    QLineEdit* input_tool_search = nullptr;
    ToolTable* tool_table = nullptr;
    ToolInformationDetail* tool_information = nullptr;

    // "Installed tools" tab: the manager's own row, the installed tools, the update progress.
    QTableWidget* table_toklo = nullptr;
    QTableWidget* table_installed_tools = nullptr;
    ToolDownloadStatus* file_update_progress = nullptr;
    // The logo, name and version labels of the row built last (non-owning).
    QLabel* label_tool_logo = nullptr;
    QLabel* label_name = nullptr;
    QLabel* label_version = nullptr;

    // Installed tools and uninstall (installed/).
    // The other cells of the row built last (non-owning; the tables own the cells).
    QPointer<QLabel> label_load;
    QPointer<QLabel> label_update;
    QPointer<QPushButton> push_update;
    QPointer<QWidget> pWidget;
    QPointer<QCheckBox> checkbox_load;
    QPointer<QHBoxLayout> checkbox_layout;
    QPointer<QPushButton> push_uninstall;
    QPointer<QLabel> label_uninstall_web_required;
    void load_toklo_install_data();
    void load_installed_tools();
    void update_tools_load(QCheckBox* sender_widget);
    void uninstall_tool(QPushButton* sender_widget);

    // Downloads and updates (install/).
    void update_tool(const QString& version_data);

    // Catalogue search and the update's progress display (catalogue/, install/).
    // Stores the search field's text and refills the catalogue table.
    void search_tool_table();
    // [action, value]: "toggle_update_progress" shows or hides the update progress display.
    void execute_action_listener(const QVariantList& data);
    // "progress_show" or "progress_hide".
    void toggle_file_update_progress(const QString& mode);
    // [percent, status text] of the running update download.
    void update_download_status(const QVariantList& data);

    // ---- Main window frame (window/) and blog (settings/) ----

    // Builds the whole widget tree; the constructor calls it once.
    void build_ui();
    // Wires the controls and the window's own signals; the constructor calls it once, after
    // build_ui.
    void create_signals();
    // Gives the Settings tab its tool tips from the tool-tip table.
    void create_tooltips();

    // Handlers of the frame's controls.
    void close_toklor();
    void show_changelog();
    void go_web();
    void go_docs();

    // Settings tab handlers (settings/).
    void update_change_settings();
    bool validate_proxy_settings();
    void flush_cache();
    void toggle_show_log();
    void test_proxy_connection();
    void update_online_status();

    // Update download handlers (install/).
    void exec_upload_postprocess(const QVariantList& data);

    // Blog tab (settings/blog.cpp).
    void create_blog_tab();
    void populate_blog();
    void browse_blog_entry(const QString& timestamp_id);

    // Header row and window layout.
    PictureLabel* label_logo = nullptr;
    QList<PictureLabel*> badges;
    QPushButton* push_close = nullptr;
    QLabel* label_no_web = nullptr;
    QHBoxLayout* tools_layout_top = nullptr;
    QVBoxLayout* master_layout = nullptr;

    // "All tools" group.
    QGroupBox* group_alltools = nullptr;
    QVBoxLayout* layout_tools_table = nullptr;
    QHBoxLayout* layout_alltools_main = nullptr;
    QVBoxLayout* alltools_layout_main = nullptr;

    // "Installed tools" group.
    QGroupBox* group_installed_tools = nullptr;
    QVBoxLayout* layout_installedtools = nullptr;

    // "Settings" group: root, proxy and machine-id rows.
    QGroupBox* group_settings = nullptr;
    QLabel* label_toklo_root = nullptr;
    QTextEdit* input_toklo_root = nullptr;
    QLabel* label_http_proxy = nullptr;
    QLineEdit* input_http_proxy = nullptr;
    QLabel* label_http_proxy_port = nullptr;
    QLineEdit* input_http_proxy_port = nullptr;
    QPushButton* push_check_http_proxy = nullptr;
    // Filled from the settings and kept, but not shown on the tab.
    QLineEdit* input_https_proxy = nullptr;
    QLineEdit* input_https_proxy_port = nullptr;
    QLabel* label_machine_id = nullptr;
    QTextEdit* input_machine_id = nullptr;
    QHBoxLayout* layout_toklo_root = nullptr;
    QHBoxLayout* layout_http_proxy = nullptr;
    QHBoxLayout* layout_mid = nullptr;
    QVBoxLayout* layout_settings = nullptr;

    // "Settings" group: switches, log view and link buttons.
    QCheckBox* settings_checkbox_show_update = nullptr;
    QCheckBox* check_online_usage = nullptr;
    QCheckBox* check_send_statistics = nullptr;
    QCheckBox* check_cache = nullptr;
    QLabel* settings_label_cache = nullptr;
    QPushButton* push_flush_cache = nullptr;
    QPushButton* settings_push_show_log = nullptr;
    QTextEdit* textarea_log = nullptr;
    QLabel* stretch = nullptr;
    QPushButton* settings_push_website = nullptr;
    QPushButton* settings_push_docs = nullptr;
    QPushButton* settings_push_changelog = nullptr;
    QPushButton* settings_push_support = nullptr;
    QPushButton* settings_push_send_feedback = nullptr;
    QHBoxLayout* layout_settings_cache = nullptr;
    QHBoxLayout* layout_show_update_notifications = nullptr;
    QHBoxLayout* layout_settings_bottom = nullptr;
    QHBoxLayout* layout_settings_bottom_push = nullptr;

    // "Blog" tab.
    QTableWidget* table_blog_entries = nullptr;

    // ---- end of the frame's block ----

    // Qt handlers, public so that Python callers reach these overrides under their Qt names.
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

Q_SIGNALS:
    void sig_action_listener(const QVariantList& message);        // [action, value]
    void sig_update_download_status(const QVariantList& status);  // [percent, status text]
    void sig_exec_post_update(const QVariantList& data);          // [zip path, tool name, update data]

private:
    Published published_{this};
};

}  // namespace toklo
