#include "window/settings_tab.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "core/errors.h"
#include "core/machine_id.h"
#include "core/platform.h"
#include "settings/settings_actions.h"
#include "window/toklor.h"
#include "window/window_util.h"

namespace toklo {

namespace {

const QString TRUE_TEXT = QStringLiteral("True");

bool flag(const Toklor& w, const char* key) { return w.settings.value(QLatin1String(key)) == TRUE_TEXT; }

// A one-line, read-only text box: no scroll bars, no wrapping.
void one_line(QTextEdit* box) {
    box->setReadOnly(true);
    box->setLineWrapMode(QTextEdit::NoWrap);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

QLabel* settings_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("style", QStringLiteral("settings_label"));
    return label;
}

// The machine identifier with ":" between the pairs; the empty text when no address can be found
// (an unreadable identifier must not keep the settings from opening).
QString machine_id_text() {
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
void build_upper_widgets(Toklor& w) {
    w.label_toklo_root = settings_label(QStringLiteral("toklo root: "), &w);
    w.input_toklo_root = new QTextEdit(&w);
    w.input_toklo_root->setPlainText(helper().get_morvek_root_dir());
    w.input_toklo_root->setFixedHeight(30);
    one_line(w.input_toklo_root);

    w.label_http_proxy = settings_label(QStringLiteral("HTTP proxy: "), &w);
    // A stored proxy text with a password shows the password masked; the save keeps the stored
    // text while the field still shows that masked form (update_change_settings).
    w.input_http_proxy = new QLineEdit(mask_proxy_credentials(value_at(w.settings, QStringLiteral("http_proxy"))), &w);
    w.input_http_proxy->setObjectName(QStringLiteral("input_search"));
    w.label_http_proxy_port = settings_label(QStringLiteral("port: "), &w);
    w.input_http_proxy_port = new QLineEdit(value_at(w.settings, QStringLiteral("http_proxy_port")), &w);
    w.input_http_proxy_port->setObjectName(QStringLiteral("input_search"));
    w.push_check_http_proxy = new QPushButton(QStringLiteral("test"), &w);

    w.input_https_proxy = new QLineEdit(value_at(w.settings, QStringLiteral("https_proxy")), &w);
    w.input_https_proxy_port = new QLineEdit(value_at(w.settings, QStringLiteral("https_proxy_port")), &w);
    // Owned by the window but placed nowhere: they carry the stored texts to the settings save.
    w.input_https_proxy->hide();
    w.input_https_proxy_port->hide();

    w.label_machine_id = settings_label(QStringLiteral("machine id: "), &w);
    w.label_machine_id->setMaximumHeight(30);
    w.input_machine_id = new QTextEdit(&w);
    w.input_machine_id->setPlainText(machine_id_text());
    w.input_machine_id->setMaximumHeight(30);
    one_line(w.input_machine_id);
}

// Widgets of the switches, the cache controls, "show log", the log view, the filler label and the
// link buttons, with their initial states.
void build_lower_widgets(Toklor& w) {
    w.settings_checkbox_show_update = new QCheckBox(QStringLiteral("show update notifications"), &w);
    w.check_online_usage = new QCheckBox(QStringLiteral("online"), &w);
    w.check_send_statistics = new QCheckBox(QStringLiteral("send statistics"), &w);
    w.check_cache = new QCheckBox(&w);
    w.check_cache->hide();
    w.settings_label_cache = new QLabel(QStringLiteral("enable cache"), &w);
    w.settings_label_cache->setProperty("style", QStringLiteral("transparent"));
    w.settings_label_cache->hide();
    w.push_flush_cache = new QPushButton(QStringLiteral("flush cache"), &w);
    w.push_flush_cache->setProperty("style", QStringLiteral("medium_push"));
    w.settings_push_show_log = new QPushButton(QStringLiteral("show log"), &w);
    w.settings_push_show_log->setStyleSheet(QStringLiteral("QPushButton { width: 80px; }"));
    w.settings_push_send_feedback = new QPushButton(QStringLiteral("Send some feedback"), &w);

    // Initial states, before any handler is wired.
    w.check_cache->setChecked(flag(w, "cache"));
    w.check_online_usage->setChecked(flag(w, "online"));
    if (online_switched_off_by_environment()) {
        // The stored setting is left as it is.
        w.check_online_usage->setChecked(false);
        w.check_online_usage->setEnabled(false);
        w.check_online_usage->setStyleSheet(QStringLiteral("QCheckBox { color: #444444; }"));
    }
    w.check_send_statistics->setChecked(flag(w, "send_statistics"));

    // The log as it is now, shown as plain text so that no line of it can change how it reads.
    w.textarea_log = new QTextEdit(&w);
    w.textarea_log->setPlainText(read_log_text(helper().get_log_file()));
    w.textarea_log->setReadOnly(true);
    w.textarea_log->hide();
    w.stretch = new QLabel(&w);
    w.stretch->setObjectName(QStringLiteral("stretch"));

    w.settings_checkbox_show_update->setChecked(flag(w, "show_update_notification"));

    w.settings_push_website = new QPushButton(QStringLiteral("Visit morvek website"), &w);
    w.settings_push_website->setObjectName(QStringLiteral("actionButton"));
    w.settings_push_docs = new QPushButton(QStringLiteral("Documentation"), &w);
    w.settings_push_changelog = new QPushButton(QStringLiteral("Show changelog"), &w);
    w.settings_push_support = new QPushButton(QStringLiteral("Support"), &w);
}

// The row layouts, made once every widget exists: nothing fails from here on.
void build_row_layouts(Toklor& w) {
    w.layout_toklo_root = new QHBoxLayout();
    w.layout_toklo_root->addWidget(w.label_toklo_root);
    w.layout_toklo_root->addWidget(w.input_toklo_root);

    w.layout_http_proxy = new QHBoxLayout();
    w.layout_http_proxy->addWidget(w.label_http_proxy, 1);
    w.layout_http_proxy->addWidget(w.input_http_proxy, 10);
    w.layout_http_proxy->addWidget(w.label_http_proxy_port, 1);
    w.layout_http_proxy->addWidget(w.input_http_proxy_port, 1);
    w.layout_http_proxy->addWidget(w.push_check_http_proxy);

    w.layout_mid = new QHBoxLayout();
    w.layout_mid->addWidget(w.label_machine_id);
    w.layout_mid->addWidget(w.input_machine_id);

    w.layout_settings_cache = new QHBoxLayout();
    w.layout_settings_cache->addWidget(w.check_cache);
    w.layout_settings_cache->addWidget(w.settings_label_cache);
    w.layout_settings_cache->addWidget(w.push_flush_cache);

    w.layout_show_update_notifications = new QHBoxLayout();
    w.layout_show_update_notifications->addWidget(w.settings_checkbox_show_update);
    w.layout_show_update_notifications->addWidget(w.check_online_usage);
    w.layout_show_update_notifications->addWidget(w.check_send_statistics);
    w.layout_show_update_notifications->addStretch(0);

    w.layout_settings_bottom = new QHBoxLayout();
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

bool online_switched_off_by_environment() {
    const QString value = qEnvironmentVariable("MORVEK_NO_WEB");
    return value == QLatin1String("1") || value == QLatin1String("True") || value == QLatin1String("true");
}

QString read_log_text(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(ErrorKind::OS, QStringLiteral("cannot open the log file %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        fail(ErrorKind::OS, QStringLiteral("cannot read the log file %1: %2").arg(path, file.errorString()));
    QString text = QString::fromUtf8(bytes);  // bad bytes become U+FFFD
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

void build_settings_group(Toklor& w) {
    w.group_settings = new QGroupBox(&w);
    build_upper_widgets(w);
    build_lower_widgets(w);
    build_row_layouts(w);

    w.layout_settings = new QVBoxLayout();
    w.layout_settings->addLayout(w.layout_toklo_root);
    w.layout_settings->addLayout(w.layout_http_proxy);
    w.layout_settings->addLayout(w.layout_mid);
    w.layout_settings->addLayout(w.layout_settings_bottom);
    w.layout_settings->addWidget(w.textarea_log);
    w.layout_settings->addWidget(w.stretch);
    w.layout_settings->addLayout(w.layout_settings_bottom_push);
    w.group_settings->setLayout(w.layout_settings);
}

}  // namespace toklo
