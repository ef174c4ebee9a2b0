#pragma once
// The manager's main window.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QWidget>
#include <optional>

#include "core/platform.h"

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace toklo {

class FileLoader;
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

    // Qt handlers, public so that Python callers reach these overrides under their Qt names.
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

Q_SIGNALS:
    void sig_action_listener(const QVariantList& message);        // [action, value]
    void sig_update_download_status(const QVariantList& status);  // [percent, status text]
    void sig_exec_post_update(const QVariantList& data);          // [zip path, tool name, update data]
};

}  // namespace toklo
