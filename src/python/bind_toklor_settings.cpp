// The main window's "Settings" tab.

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "python/binders.h"
#include "python/pyclass.h"
#include "settings/settings_tab.h"
#include "window/toklor.h"

namespace toklo::py {

// Puts the tab's actions and widgets on the flat Toklor class. The settings values are not among
// them: bind_toklor binds those as settings, from the window's state. Like the other tab binders,
// this one adds to a class that is still open and must run before done().
void bind_toklor_settings(PyClass& toklor) {
    using Tab = SettingsTab;
    // The tab is given as a pointer to a member, so each entry takes two steps: from the Python
    // object's window to its settings_tab, then to the method or field named. Renaming
    // settings_tab in C++ therefore touches this line and no Python name.
    constexpr auto tab = &Toklor::settings_tab;
    // None of these methods names an argument for Python. All but create_tooltips carry
    // extra_args_ignored, so that a signal can be connected to them directly even when it sends a
    // value, as a button's clicked signal sends its checked state. The fields are all bound
    // without write access: a script can change a widget in place, for example with setText on
    // input_http_proxy, but cannot put another widget there. Two Python names differ from the C++
    // members: layout_mid reads layout_machine_id, and stretch reads log_filler. Changing the
    // quoted names would break scripts that use them.
    toklor.method("create_tooltips", tab, &Tab::create_tooltips)
        .method("show_changelog", tab, &Tab::show_changelog, extra_args_ignored)
        .method("go_web", tab, &Tab::go_web, extra_args_ignored)
        .method("go_docs", tab, &Tab::go_docs, extra_args_ignored)
        .method("update_online_status", tab, &Tab::update_online_status, extra_args_ignored)
        .method("test_proxy_connection", tab, &Tab::test_proxy_connection, extra_args_ignored)
        .method("flush_cache", tab, &Tab::flush_cache, extra_args_ignored)
        .method("toggle_show_log", tab, &Tab::toggle_show_log, extra_args_ignored)
        .method("update_change_settings", tab, &Tab::update_change_settings, extra_args_ignored)
        .method("validate_proxy_settings", tab, &Tab::validate_proxy_settings, extra_args_ignored)
        // Root, proxy and machine-id rows.
        .field("group_settings", tab, &Tab::group_settings)
        .field("label_toklo_root", tab, &Tab::label_toklo_root)
        .field("input_toklo_root", tab, &Tab::input_toklo_root)
        .field("label_http_proxy", tab, &Tab::label_http_proxy)
        .field("input_http_proxy", tab, &Tab::input_http_proxy)
        .field("label_http_proxy_port", tab, &Tab::label_http_proxy_port)
        .field("input_http_proxy_port", tab, &Tab::input_http_proxy_port)
        .field("push_check_http_proxy", tab, &Tab::push_check_http_proxy)
        .field("input_https_proxy", tab, &Tab::input_https_proxy)
        .field("input_https_proxy_port", tab, &Tab::input_https_proxy_port)
        .field("label_machine_id", tab, &Tab::label_machine_id)
        .field("input_machine_id", tab, &Tab::input_machine_id)
        .field("layout_toklo_root", tab, &Tab::layout_toklo_root)
        .field("layout_http_proxy", tab, &Tab::layout_http_proxy)
        .field("layout_mid", tab, &Tab::layout_machine_id)
        .field("layout_settings", tab, &Tab::layout_settings)
        // Switches, log view and link buttons.
        .field("settings_checkbox_show_update", tab, &Tab::settings_checkbox_show_update)
        .field("check_online_usage", tab, &Tab::check_online_usage)
        .field("check_send_statistics", tab, &Tab::check_send_statistics)
        .field("check_cache", tab, &Tab::check_cache)
        .field("settings_label_cache", tab, &Tab::settings_label_cache)
        .field("push_flush_cache", tab, &Tab::push_flush_cache)
        .field("settings_push_show_log", tab, &Tab::settings_push_show_log)
        .field("textarea_log", tab, &Tab::textarea_log)
        .field("stretch", tab, &Tab::log_filler)
        .field("settings_push_website", tab, &Tab::settings_push_website)
        .field("settings_push_docs", tab, &Tab::settings_push_docs)
        .field("settings_push_changelog", tab, &Tab::settings_push_changelog)
        .field("settings_push_support", tab, &Tab::settings_push_support)
        .field("settings_push_send_feedback", tab, &Tab::settings_push_send_feedback)
        .field("layout_settings_cache", tab, &Tab::layout_settings_cache)
        .field("layout_show_update_notifications", tab, &Tab::layout_show_update_notifications)
        .field("layout_settings_bottom", tab, &Tab::layout_settings_bottom)
        .field("layout_settings_bottom_push", tab, &Tab::layout_settings_bottom_push);
}

}  // namespace toklo::py
