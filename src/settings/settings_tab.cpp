// The Settings tab's widgets with their initial states, its wiring and its tool tips; its handlers
// are in settings_actions.cpp.

#include "settings/settings_tab.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "core/browser.h"
#include "core/constants.h"
#include "core/errors.h"
#include "core/guard.h"
#include "core/helpers.h"
#include "core/machine_id.h"
#include "core/platform.h"
#include "core/settings_keys.h"
#include "core/window_frame.h"
#include "settings/feedback.h"
#include "settings/settings_actions.h"

namespace toklo {

namespace {

// The window the tab's widgets belong to, and the settings it read when it was built.
QWidget* parent_of(const SettingsTab& w) { return &w.window().frame_widget(); }

// Returns a reference into the window's state, not a copy, so it must not be kept longer than the
// window.
const SettingsMap& settings_of(const SettingsTab& w) { return w.window().window_state().settings; }

// A one-line, read-only text box: no scroll bars, no wrapping.
void make_read_only_line(QTextEdit* box) {
    box->setReadOnly(true);
    box->setLineWrapMode(QTextEdit::NoWrap);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// The "style" property is a dynamic one that style sheet selectors can match. It is set at
// creation because Qt does not restyle a widget by itself when such a property changes later.
QLabel* settings_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("style", QStringLiteral("settings_label"));
    return label;
}

// The machine identifier with ":" between the pairs; the empty text when no address can be found
// (an unreadable identifier must not keep the settings from opening).
QString machine_id_text() {
    // Dashes become colons, so "01-23" is shown as "01:23". Only an error of kind Value is turned
    // into the empty text; other kinds go on to the caller and stop the build.
    try {
        return get_mac_dotted().replace(QLatin1Char('-'), QLatin1Char(':'));
    } catch (const Error& e) {
        if (e.kind() != ErrorKind::Value)
            throw;
        return QString();
    }
}

// Widgets of the root, HTTP proxy and machine-id rows, and the two HTTPS fields that are kept but
// not shown.
void build_upper_widgets(SettingsTab& w) {
    QWidget* const p = parent_of(w);
    // These values fill the fields once, here. Later edits travel the other way, from the fields
    // to the stored settings, through update_change_settings.
    const SettingsMap& settings = settings_of(w);
    w.label_toklo_root = settings_label(QStringLiteral("toklo root: "), p);
    w.input_toklo_root = new QTextEdit(p);
    w.input_toklo_root->setPlainText(helper().get_morvek_root_dir());
    w.input_toklo_root->setFixedHeight(30);
    make_read_only_line(w.input_toklo_root);

    w.label_http_proxy = settings_label(QStringLiteral("HTTP proxy: "), p);
    // A stored proxy text with a password shows the password masked; the save keeps the stored
    // text while the field still shows that masked form (update_change_settings).
    w.input_http_proxy = new QLineEdit(mask_proxy_credentials(value_at(settings, setting::HTTP_PROXY)), p);
    w.input_http_proxy->setObjectName(QStringLiteral("input_search"));
    w.label_http_proxy_port = settings_label(QStringLiteral("port: "), p);
    w.input_http_proxy_port = new QLineEdit(value_at(settings, setting::HTTP_PROXY_PORT), p);
    w.input_http_proxy_port->setObjectName(QStringLiteral("input_search"));
    w.push_check_http_proxy = new QPushButton(QStringLiteral("test"), p);

    // Unlike the HTTP address, these two texts are put in unmasked, and update_change_settings
    // writes them back exactly as the fields hold them.
    w.input_https_proxy = new QLineEdit(value_at(settings, setting::HTTPS_PROXY), p);
    w.input_https_proxy_port = new QLineEdit(value_at(settings, setting::HTTPS_PROXY_PORT), p);
    // Owned by the window but placed nowhere: they carry the stored texts to the settings save.
    w.input_https_proxy->hide();
    // The explicit hide() matters: a child created before its parent is shown would otherwise
    // appear with it, and without a layout it would lie over the window's top left corner.
    w.input_https_proxy_port->hide();

    w.label_machine_id = settings_label(QStringLiteral("machine id: "), p);
    w.label_machine_id->setMaximumHeight(30);
    w.input_machine_id = new QTextEdit(p);
    w.input_machine_id->setPlainText(machine_id_text());
    w.input_machine_id->setMaximumHeight(30);
    make_read_only_line(w.input_machine_id);
}

// Widgets of the switches, the cache controls, "show log", the log view, the filler label and the
// link buttons, with their initial states.
void build_lower_widgets(SettingsTab& w) {
    QWidget* const p = parent_of(w);
    const SettingsMap& settings = settings_of(w);
    w.settings_checkbox_show_update = new QCheckBox(QStringLiteral("show update notifications"), p);
    w.check_online_usage = new QCheckBox(QStringLiteral("online"), p);
    w.check_send_statistics = new QCheckBox(QStringLiteral("send statistics"), p);
    // The cache box and its label stay hidden but are not idle: update_change_settings reads the
    // box on each save, so it must hold the stored value or a save would overwrite that value with
    // "off".
    w.check_cache = new QCheckBox(p);
    w.check_cache->hide();
    w.settings_label_cache = new QLabel(QStringLiteral("enable cache"), p);
    w.settings_label_cache->setProperty("style", QStringLiteral("transparent"));
    w.settings_label_cache->hide();
    w.push_flush_cache = new QPushButton(SettingsTab::FLUSH_CACHE, p);
    w.push_flush_cache->setProperty("style", QStringLiteral("medium_push"));
    // The text is not fixed: toggle_show_log switches it between SHOW_LOG and HIDE_LOG.
    w.settings_push_show_log = new QPushButton(SettingsTab::SHOW_LOG, p);
    w.settings_push_show_log->setStyleSheet(QStringLiteral("QPushButton { width: 80px; }"));
    w.settings_push_send_feedback = new QPushButton(QStringLiteral("Send some feedback"), p);

    // Initial states, before any handler is wired.
    w.check_cache->setChecked(is_true(settings, setting::CACHE));
    // Setting a box emits stateChanged. Once wired, this one would run update_online_status, which
    // writes the setting, opens a new main window and closes this one; that is why create_signals
    // must come after these lines.
    w.check_online_usage->setChecked(is_true(settings, setting::ONLINE));
    // The variable wins over the stored value. With ONLINE stored as true and MORVEK_NO_WEB=1, the
    // box is first ticked, then cleared, and disabled so that a click cannot write the setting.
    if (online_switched_off_by_environment()) {
        // The stored setting is left as it is.
        w.check_online_usage->setChecked(false);
        w.check_online_usage->setEnabled(false);
        w.check_online_usage->setStyleSheet(QStringLiteral("QCheckBox { color: #444444; }"));
    }
    w.check_send_statistics->setChecked(is_true(settings, setting::SEND_STATISTICS));

    // The end of the log as it is now, shown as plain text so that no line of it can change how it
    // reads.
    w.textarea_log = new QTextEdit(p);
    // Read once, while the tab is built. Showing and hiding the log later does not read it again,
    // so newer records appear only in a newly built tab. A log that cannot be read puts the reason
    // here instead of failing the build.
    w.textarea_log->setPlainText(log_view_text());
    w.textarea_log->setReadOnly(true);
    // The log starts hidden and the filler label visible. toggle_show_log swaps them, hiding one
    // before it shows the other, so they take turns in the same part of the tab.
    w.textarea_log->hide();
    w.log_filler = new QLabel(p);
    w.log_filler->setObjectName(QStringLiteral("stretch"));

    w.settings_checkbox_show_update->setChecked(is_true(settings, setting::SHOW_UPDATE_NOTIFICATION));

    w.settings_push_website = new QPushButton(QStringLiteral("Visit morvek website"), p);
    w.settings_push_website->setObjectName(QStringLiteral("actionButton"));
    w.settings_push_docs = new QPushButton(QStringLiteral("Documentation"), p);
    w.settings_push_changelog = new QPushButton(QStringLiteral("Show changelog"), p);
    w.settings_push_support = new QPushButton(QStringLiteral("Support"), p);
}

// The row layouts, made once every widget exists: nothing fails from here on.
void build_row_layouts(SettingsTab& w) {
    // The row layouts have no parent when created. They get their owner when build() or an
    // enclosing row adds them, so an exception before that would leave them unowned.
    w.layout_toklo_root = new QHBoxLayout();
    w.layout_toklo_root->addWidget(w.label_toklo_root);
    w.layout_toklo_root->addWidget(w.input_toklo_root);

    w.layout_http_proxy = new QHBoxLayout();
    // The stretch factors 1, 10, 1 and 1 share out the width left beside the "test" button, which
    // has none and keeps about its preferred width. Of 1300 pixels the address field gets roughly
    // 1000, as far as the minimum widths allow.
    w.layout_http_proxy->addWidget(w.label_http_proxy, 1);
    w.layout_http_proxy->addWidget(w.input_http_proxy, 10);
    w.layout_http_proxy->addWidget(w.label_http_proxy_port, 1);
    w.layout_http_proxy->addWidget(w.input_http_proxy_port, 1);
    w.layout_http_proxy->addWidget(w.push_check_http_proxy);

    w.layout_machine_id = new QHBoxLayout();
    w.layout_machine_id->addWidget(w.label_machine_id);
    w.layout_machine_id->addWidget(w.input_machine_id);

    w.layout_settings_cache = new QHBoxLayout();
    w.layout_settings_cache->addWidget(w.check_cache);
    w.layout_settings_cache->addWidget(w.settings_label_cache);
    w.layout_settings_cache->addWidget(w.push_flush_cache);

    w.layout_show_update_notifications = new QHBoxLayout();
    w.layout_show_update_notifications->addWidget(w.settings_checkbox_show_update);
    w.layout_show_update_notifications->addWidget(w.check_online_usage);
    w.layout_show_update_notifications->addWidget(w.check_send_statistics);
    // The spacer takes up spare width, which keeps the three boxes together at the left of their
    // row.
    w.layout_show_update_notifications->addStretch(0);

    w.layout_settings_bottom = new QHBoxLayout();
    // Two finished rows are nested here, so the bottom row reads from left to right: cache
    // controls, switches, log button. The hidden cache box and label take no space in it.
    w.layout_settings_bottom->addLayout(w.layout_settings_cache);
    w.layout_settings_bottom->addLayout(w.layout_show_update_notifications);
    w.layout_settings_bottom->addWidget(w.settings_push_show_log);

    w.layout_settings_bottom_push = new QHBoxLayout();
    w.layout_settings_bottom_push->addWidget(w.settings_push_website);
    w.layout_settings_bottom_push->addWidget(w.settings_push_docs);
    w.layout_settings_bottom_push->addWidget(w.settings_push_changelog);
    w.layout_settings_bottom_push->addWidget(w.settings_push_support);
    w.layout_settings_bottom_push->addWidget(w.settings_push_send_feedback);
}

}  // namespace

// The comparison is exact: "1", "True" and "true" switch online use off, while "TRUE", "yes", "0"
// or an unset variable do not. The environment is read on each call, once for the box's state and
// once for its tool tip.
bool online_switched_off_by_environment() {
    const QString value = qEnvironmentVariable("MORVEK_NO_WEB");
    return value == QLatin1String("1") || value == QLatin1String("True") || value == QLatin1String("true");
}

// Only keeps the reference, so the window must outlive the tab. The widgets come from build(),
// which has to run before create_signals() and create_tooltips(), as both use them without a
// check.
SettingsTab::SettingsTab(WindowFrame& window) : window_(window) {}

void SettingsTab::build() {
    group_settings = new QGroupBox(&window_.frame_widget());
    // The order is fixed: the row layouts take the widget pointers that the two calls before them
    // fill in.
    build_upper_widgets(*this);
    build_lower_widgets(*this);
    build_row_layouts(*this);

    layout_settings = new QVBoxLayout();
    layout_settings->addLayout(layout_toklo_root);
    layout_settings->addLayout(layout_http_proxy);
    layout_settings->addLayout(layout_machine_id);
    layout_settings->addLayout(layout_settings_bottom);
    layout_settings->addWidget(textarea_log);
    layout_settings->addWidget(log_filler);
    layout_settings->addLayout(layout_settings_bottom_push);
    // Installing the layout makes the group box the parent of the widgets placed in it, nested
    // rows included. They were created as children of the window, and the two HTTPS fields, which
    // are in no layout, remain so.
    group_settings->setLayout(layout_settings);
}

void SettingsTab::create_signals() {
    // The window is the context object of every connection, so Qt drops them when it is destroyed.
    // Most slots capture this, so the tab must live as long as the window can still emit.
    QWidget* const w = &window_.frame_widget();
    // The three boxes share one slot that saves the whole tab, so ticking any of them also stores
    // the proxy texts as they stand. The proxy fields have no connection of their own here.
    for (QCheckBox* box : {settings_checkbox_show_update, check_send_statistics, check_cache})
        QObject::connect(box, &QCheckBox::stateChanged, w,
                         guarded_slot("Toklor.update_change_settings", [this](auto&&...) { update_change_settings(); }));
    QObject::connect(push_flush_cache, &QPushButton::clicked, w,
                     guarded_slot("Toklor.flush_cache", [this](auto&&...) { flush_cache(); }));
    QObject::connect(settings_push_website, &QPushButton::clicked, w,
                     guarded_slot("Toklor.go_web", [this](auto&&...) { go_web(); }));
    QObject::connect(settings_push_docs, &QPushButton::clicked, w,
                     guarded_slot("Toklor.go_docs", [this](auto&&...) { go_docs(); }));
    QObject::connect(settings_push_send_feedback, &QPushButton::clicked, w,
                     guarded_slot("show_log_comment", [this](auto&&...) { show_log_comment(&window_); }));
    QObject::connect(settings_push_show_log, &QPushButton::clicked, w,
                     guarded_slot("Toklor.toggle_show_log", [this](auto&&...) { toggle_show_log(); }));
    // The test saves the tab before it connects, so it checks the proxy typed in the fields now,
    // and those values stay stored even when the connection fails.
    QObject::connect(push_check_http_proxy, &QPushButton::clicked, w,
                     guarded_slot("Toklor.test_proxy_connection", [this](auto&&...) { test_proxy_connection(); }));
    // Kept apart from the shared save above because a change here replaces the main window: the
    // handler stores only ONLINE, opens a new window on the settings tab at the same position and
    // closes this one.
    QObject::connect(check_online_usage, &QCheckBox::stateChanged, w,
                     guarded_slot("Toklor.update_online_status", [this](auto&&...) { update_online_status(); }));
    QObject::connect(settings_push_changelog, &QPushButton::clicked, w,
                     guarded_slot("Toklor.show_changelog", [this](auto&&...) { show_changelog(); }));
    // The address is put together at the click, from the host that web_host() gives then. This
    // slot uses nothing of the tab, so it captures nothing.
    QObject::connect(settings_push_support, &QPushButton::clicked, w, guarded_slot("support", [](auto&&...) {
                         open_web_page(QStringLiteral("https://%1/support").arg(web_host()));
                     }));
}

// Texts are looked up by key. A label and its field share one key where both have a tip, so
// pointing at either shows the same text.
void SettingsTab::create_tooltips() {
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
    // Replaces the tip set just before, under the same condition that disables the box in
    // build_lower_widgets, so a greyed-out box explains itself.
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
