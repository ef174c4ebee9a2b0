#pragma once
// The "Settings" tab: the root, proxy and machine-id rows, the switches, the cache and log
// controls and the link buttons, with their handlers. Its widgets belong to the main window's
// widget tree.

#include <QPointer>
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
    // The texts of the buttons whose texts change.
    static inline const QString FLUSH_CACHE = QStringLiteral("flush cache");
    static inline const QString FLUSHED_CACHE = QStringLiteral("flushed cache!");
    static inline const QString SHOW_LOG = QStringLiteral("show log");
    static inline const QString HIDE_LOG = QStringLiteral("hide log");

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
    QPointer<QGroupBox> group_settings;
    QPointer<QLabel> label_toklo_root;
    QPointer<QTextEdit> input_toklo_root;
    QPointer<QLabel> label_http_proxy;
    QPointer<QLineEdit> input_http_proxy;
    QPointer<QLabel> label_http_proxy_port;
    QPointer<QLineEdit> input_http_proxy_port;
    QPointer<QPushButton> push_check_http_proxy;
    // Filled from the settings and kept, but not shown on the tab.
    QPointer<QLineEdit> input_https_proxy;
    QPointer<QLineEdit> input_https_proxy_port;
    QPointer<QLabel> label_machine_id;
    QPointer<QTextEdit> input_machine_id;
    QPointer<QHBoxLayout> layout_toklo_root;
    QPointer<QHBoxLayout> layout_http_proxy;
    QPointer<QHBoxLayout> layout_machine_id;
    QPointer<QVBoxLayout> layout_settings;

    // Switches, log view and link buttons.
    QPointer<QCheckBox> settings_checkbox_show_update;
    QPointer<QCheckBox> check_online_usage;
    QPointer<QCheckBox> check_send_statistics;
    QPointer<QCheckBox> check_cache;
    QPointer<QLabel> settings_label_cache;
    QPointer<QPushButton> push_flush_cache;
    QPointer<QPushButton> settings_push_show_log;
    QPointer<QTextEdit> textarea_log;
    QPointer<QLabel> log_filler;  // takes the log view's place while the log is hidden
    QPointer<QPushButton> settings_push_website;
    QPointer<QPushButton> settings_push_docs;
    QPointer<QPushButton> settings_push_changelog;
    QPointer<QPushButton> settings_push_support;
    QPointer<QPushButton> settings_push_send_feedback;
    QPointer<QHBoxLayout> layout_settings_cache;
    QPointer<QHBoxLayout> layout_show_update_notifications;
    QPointer<QHBoxLayout> layout_settings_bottom;
    QPointer<QHBoxLayout> layout_settings_bottom_push;

    WindowFrame& window() const { return window_; }

private:
    WindowFrame& window_;
    bool log_shown_ = false;  // the log view is shown in place of its filler
};

// Whether MORVEK_NO_WEB holds one of the texts that switch the "online" box off ("1", "True",
// "true", compared exactly).
bool online_switched_off_by_environment();

}  // namespace toklo
