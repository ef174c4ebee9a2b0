#pragma once
// The "Settings" tab: the root, proxy and machine-id rows, the switches, the cache and log
// controls and the link buttons, with their handlers. Its widgets belong to the main window's
// widget tree.

#include <QString>

class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QVBoxLayout;
class QWidget;

namespace toklo {

class WindowFrame;

class SettingsTab {
public:
    explicit SettingsTab(WindowFrame& window);

    // Builds `group_settings` with its seven rows from the window's settings map, the support
    // module and the environment (part of the window's build_ui; settings_tab.cpp).
    void build();
    // Wires the tab's controls (part of the window's create_signals).
    void create_signals();
    // Gives the tab its tool tips from the tool-tip table.
    void create_tooltips();

    // Handlers (settings_actions.cpp).
    void update_change_settings();
    bool validate_proxy_settings();
    void flush_cache();
    void toggle_show_log();
    void test_proxy_connection();
    void update_online_status();
    void show_changelog();
    void go_web();
    void go_docs();

    // Root, proxy and machine-id rows.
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
    QHBoxLayout* layout_machine_id = nullptr;
    QVBoxLayout* layout_settings = nullptr;

    // Switches, log view and link buttons.
    QCheckBox* settings_checkbox_show_update = nullptr;
    QCheckBox* check_online_usage = nullptr;
    QCheckBox* check_send_statistics = nullptr;
    QCheckBox* check_cache = nullptr;
    QLabel* settings_label_cache = nullptr;
    QPushButton* push_flush_cache = nullptr;
    QPushButton* settings_push_show_log = nullptr;
    QTextEdit* textarea_log = nullptr;
    QLabel* log_filler = nullptr;  // takes the log view's place while the log is hidden
    QPushButton* settings_push_website = nullptr;
    QPushButton* settings_push_docs = nullptr;
    QPushButton* settings_push_changelog = nullptr;
    QPushButton* settings_push_support = nullptr;
    QPushButton* settings_push_send_feedback = nullptr;
    QHBoxLayout* layout_settings_cache = nullptr;
    QHBoxLayout* layout_show_update_notifications = nullptr;
    QHBoxLayout* layout_settings_bottom = nullptr;
    QHBoxLayout* layout_settings_bottom_push = nullptr;

    WindowFrame& window() const { return window_; }

private:
    WindowFrame& window_;
};

// Whether MORVEK_NO_WEB holds one of the texts that switch the "online" box off ("1", "True",
// "true", compared exactly).
bool online_switched_off_by_environment();

}  // namespace toklo
