#pragma once
// The "Installed tools" tab: the manager's own row, the table of installed tool folders with their
// load, update and uninstall cells, and the progress display of a running update. Its widgets
// belong to the main window's widget tree.

#include <QPointer>
#include <QString>
#include <QVariantList>

class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableWidget;
class QVBoxLayout;
class QWidget;

namespace toklo {

class FileLoader;
class ToolDownloadStatus;
class WindowFrame;

class InstalledTab {
public:
    explicit InstalledTab(WindowFrame& window);

    // Builds the "Installed tools" group and fills its two tables (part of the window's
    // build_ui).
    void build();

    // The two tables (installed_tables.cpp).
    void load_toklo_install_data();
    void load_installed_tools();
    // A load check box changed: edits the exclusion list (load_selection.cpp).
    void update_tools_load(QCheckBox* sender_widget);
    // An uninstall button was clicked: confirms and uninstalls (uninstall.cpp).
    void uninstall_tool(QPushButton* sender_widget);

    // The update of a tool or of the manager and its end (update_tool.cpp), and its progress
    // display (update_progress.cpp): the slots of the window's update signals.
    void update_tool(const QString& version_data);
    // [action, value]: "toggle_update_progress" shows or hides the update progress display.
    void execute_action_listener(const QVariantList& data);
    // "progress_show" or "progress_hide".
    void toggle_file_update_progress(const QString& mode);
    // [percent, status text] of the running update download.
    void update_download_status(const QVariantList& data);
    // [zip path, tool name, update data] at the end of an update download: installs the update
    // (Python calls it exec_upload_postprocess).
    void finish_update(const QVariantList& data);

    // Whether a load check box changed since the window was built (Nuke must restart).
    bool tools_load_changed = false;

    QPointer<QGroupBox> group_installed_tools;
    QPointer<QTableWidget> table_toklo;
    QPointer<QTableWidget> table_installed_tools;
    QPointer<ToolDownloadStatus> file_update_progress;
    // The main window's update worker (it owns it); set by the window's build.
    QPointer<FileLoader> update_loader;
    QPointer<QVBoxLayout> layout_installedtools;

    // The cells of the row built last (non-owning; the tables own the cells).
    QPointer<QLabel> label_tool_logo;
    QPointer<QLabel> label_name;
    QPointer<QLabel> label_version;
    QPointer<QLabel> label_load;
    QPointer<QLabel> label_update;
    QPointer<QPushButton> push_update;
    QPointer<QWidget> load_cell;  // the load column's cell, holding the check box
    QPointer<QCheckBox> checkbox_load;
    QPointer<QHBoxLayout> checkbox_layout;
    QPointer<QPushButton> push_uninstall;
    QPointer<QLabel> label_uninstall_web_required;

    WindowFrame& window() const { return window_; }

private:
    WindowFrame& window_;
};

}  // namespace toklo
