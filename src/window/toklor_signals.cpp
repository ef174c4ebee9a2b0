// The main window's wiring and tool tips.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

#include "core/constants.h"
#include "core/guard.h"
#include "core/platform.h"
#include "settings/feedback.h"
#include "window/browser.h"
#include "window/settings_tab.h"
#include "window/toklor.h"

namespace toklo {

void Toklor::create_signals() {
    connect(push_close, &QPushButton::clicked, this,
            guarded_slot("Toklor.close_toklor", [this](auto&&...) { close_toklor(); }));
    for (QCheckBox* box : {settings_checkbox_show_update, check_send_statistics, check_cache})
        connect(box, &QCheckBox::stateChanged, this,
                guarded_slot("Toklor.update_change_settings", [this](auto&&...) { update_change_settings(); }));
    connect(push_flush_cache, &QPushButton::clicked, this,
            guarded_slot("Toklor.flush_cache", [this](auto&&...) { flush_cache(); }));
    connect(settings_push_website, &QPushButton::clicked, this,
            guarded_slot("Toklor.go_web", [this](auto&&...) { go_web(); }));
    connect(settings_push_docs, &QPushButton::clicked, this,
            guarded_slot("Toklor.go_docs", [this](auto&&...) { go_docs(); }));
    connect(settings_push_send_feedback, &QPushButton::clicked, this,
            guarded_slot("show_log_comment", [this](auto&&...) { show_log_comment(this); }));
    connect(settings_push_show_log, &QPushButton::clicked, this,
            guarded_slot("Toklor.toggle_show_log", [this](auto&&...) { toggle_show_log(); }));
    // The window's own signals; a worker thread's emissions reach these on the window's thread.
    connect(this, &Toklor::sig_action_listener, this,
            guarded_slot("Toklor.execute_action_listener",
                         [this](const QVariantList& data) { execute_action_listener(data); }));
    connect(this, &Toklor::sig_update_download_status, this,
            guarded_slot("Toklor.update_download_status",
                         [this](const QVariantList& data) { update_download_status(data); }));
    connect(this, &Toklor::sig_exec_post_update, this,
            guarded_slot("Toklor.exec_upload_postprocess",
                         [this](const QVariantList& data) { exec_upload_postprocess(data); }));
    if (web_con)
        connect(input_tool_search, &QLineEdit::textChanged, this,
                guarded_slot("Toklor.search_tool_table", [this](auto&&...) { search_tool_table(); }));
    connect(push_check_http_proxy, &QPushButton::clicked, this,
            guarded_slot("Toklor.test_proxy_connection", [this](auto&&...) { test_proxy_connection(); }));
    connect(check_online_usage, &QCheckBox::stateChanged, this,
            guarded_slot("Toklor.update_online_status", [this](auto&&...) { update_online_status(); }));
    connect(settings_push_changelog, &QPushButton::clicked, this,
            guarded_slot("Toklor.show_changelog", [this](auto&&...) { show_changelog(); }));
    connect(settings_push_support, &QPushButton::clicked, this, guarded_slot("support", [](auto&&...) {
                open_web_page(QStringLiteral("https://%1/support").arg(web_host()));
            }));
}

void Toklor::create_tooltips() {
    ToolTips& tips = tooltips();
    label_toklo_root->setToolTip(tips.text(QStringLiteral("toklo_root")));
    input_toklo_root->setToolTip(tips.text(QStringLiteral("toklo_root")));
    label_http_proxy->setToolTip(tips.text(QStringLiteral("http_proxy")));
    input_http_proxy->setToolTip(tips.text(QStringLiteral("http_proxy")));
    input_http_proxy_port->setToolTip(tips.text(QStringLiteral("http_proxy_port")));
    push_check_http_proxy->setToolTip(tips.text(QStringLiteral("http_proxy_test")));
    label_machine_id->setToolTip(tips.text(QStringLiteral("machine_id")));
    input_machine_id->setToolTip(tips.text(QStringLiteral("machine_id")));
    check_cache->setToolTip(tips.text(QStringLiteral("enable_cache")));
    push_flush_cache->setToolTip(tips.text(QStringLiteral("flush_cache")));
    settings_checkbox_show_update->setToolTip(tips.text(QStringLiteral("show_update_notifications")));
    check_online_usage->setToolTip(tips.text(QStringLiteral("use_online")));
    if (online_switched_off_by_environment())
        check_online_usage->setToolTip(
            QStringLiteral("Currently disabled on your machine via environment variable MORVEK_NO_WEB"));
    check_send_statistics->setToolTip(tips.text(QStringLiteral("send_statistics")));
    settings_push_show_log->setToolTip(tips.text(QStringLiteral("show_log")));
    settings_push_website->setToolTip(tips.text(QStringLiteral("visit_morvek_website")));
    settings_push_docs->setToolTip(tips.text(QStringLiteral("visit_docs")));
    settings_push_send_feedback->setToolTip(tips.text(QStringLiteral("feedback")));
}

}  // namespace toklo
