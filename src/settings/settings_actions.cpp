// The Settings tab's handlers: saving the tab, checking the proxy fields, the online switch, the
// proxy test, the cache flush, the log view and the link buttons.

#include "settings/settings_actions.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPoint>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <QTimer>

#include <utility>

#include "core/browser.h"
#include "core/constants.h"
#include "core/errors.h"
#include "core/file_tree.h"
#include "core/guard.h"
#include "core/helpers.h"
#include "core/platform.h"
#include "core/proxy_text.h"
#include "core/settings_keys.h"
#include "core/text_file.h"
#include "core/web_limits.h"
#include "core/window_frame.h"
#include "settings/settings_tab.h"

namespace toklo {

namespace {

QString checked_text(const QCheckBox* box) { return flag_text(box->isChecked()); }

}  // namespace

bool valid_proxy_address(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("\\A(?:[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3})?\\z"));
    return pattern.match(text).hasMatch();
}

bool valid_proxy_port(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9]*\\z"));
    return pattern.match(text).hasMatch();
}

QString mask_proxy_credentials(const QString& text) {
    // The password runs to the address's last "@", whatever it holds ("/", blanks, "@", ":").
    return mask_proxy_text(text, {split_proxy_address(text).password});
}

namespace {

#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
const Qt::CaseSensitivity PATH_CASE = Qt::CaseInsensitive;
#else
const Qt::CaseSensitivity PATH_CASE = Qt::CaseSensitive;
#endif

// A folder as the file system names it: links resolved while the path exists, else made
// absolute and cleaned.
QString resolved_path(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// Whether `folder` is `other` or holds it at any depth (both resolved).
bool is_or_holds(const QString& folder, const QString& other) {
    if (other.compare(folder, PATH_CASE) == 0)
        return true;
    const QString inside = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return other.startsWith(inside, PATH_CASE);
}

// Fails when the cache folder is, or holds, a folder that a flush must never empty.
void refuse_kept_folders(const QString& cache) {
    SupportModule& support = helper();
    const std::pair<QString, QString> kept[] = {
        {QStringLiteral("the home folder"), QDir::homePath()},
        {QStringLiteral("the tools directory"), support.get_tools_dir()},
        {QStringLiteral("the maker's root folder"), support.get_morvek_root_dir()},
        {QStringLiteral("the maker's home folder"), support.get_morvek_home_dir()},
    };
    const QString folder = resolved_path(cache);
    for (const auto& [what, path] : kept) {
        if (!path.isEmpty() && is_or_holds(folder, resolved_path(path)))
            fail(ErrorKind::Value, QStringLiteral("the preview cache folder %1 is not flushed: it is or holds %2 (%3)")
                                       .arg(QDir::toNativeSeparators(cache), what, QDir::toNativeSeparators(path)));
    }
}

}  // namespace

void empty_cache_folder(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || info.isSymLink() || !info.isDir())
        fail(ErrorKind::OS, QStringLiteral("the preview cache folder %1 does not exist as a folder").arg(path));
    refuse_kept_folders(path);
    // Never follows a link and never changes a permission: nothing outside the folder is touched.
    remove_tree(path);
    if (QFileInfo::exists(path))
        fail(ErrorKind::OS, QStringLiteral("the preview cache folder %1 could not be removed whole").arg(path));
    if (!QDir().mkpath(path) || !QFileInfo(path).isDir())
        fail(ErrorKind::OS, QStringLiteral("the preview cache folder %1 could not be created again").arg(path));
}

QString log_view_text() {
    try {
        return log_end(helper().get_log_file(), LOG_VIEW_BYTES, QStringLiteral("shown"));
    } catch (...) {
        const QString reason = failure_text(std::current_exception());
        write_log_quietly(QStringLiteral("the log view cannot show the log: %1").arg(reason));
        return QStringLiteral("The log cannot be shown: %1").arg(reason);
    }
}

namespace {
// The text to save for a proxy field: the stored text while the field still shows its masked form.
QString shown_or_stored(const QString& shown, const QString& stored) {
    return shown != stored && shown == mask_proxy_credentials(stored) ? stored : shown;
}
}  // namespace

void SettingsTab::update_change_settings() {
    // Each value is read right before it is written; a failed write ends the save there.
    SupportModule& support = helper();
    const SettingsMap& settings = window_.window_state().settings;
    support.update_settings(setting::SHOW_UPDATE_NOTIFICATION, checked_text(settings_checkbox_show_update));
    support.update_settings(setting::CACHE, checked_text(check_cache));
    support.update_settings(setting::SEND_STATISTICS, checked_text(check_send_statistics));
    support.update_settings(setting::HTTP_PROXY, shown_or_stored(input_http_proxy->text(), settings.value(setting::HTTP_PROXY)));
    support.update_settings(setting::HTTP_PROXY_PORT, input_http_proxy_port->text());
    support.update_settings(setting::HTTPS_PROXY, input_https_proxy->text());
    support.update_settings(setting::HTTPS_PROXY_PORT, input_https_proxy_port->text());
    support.proxy_set_environment_variables();
}

bool SettingsTab::validate_proxy_settings() {
    struct Check {
        const QLineEdit* field;
        bool (*valid)(const QString&);
        const char* message;
    };
    const Check checks[] = {
        {input_http_proxy, valid_proxy_address, "Invalid http proxy. Please use the format XXX.XXX.XXX.XXX"},
        {input_http_proxy_port, valid_proxy_port, "Invalid port number. Only numbers are allowed here."},
        {input_https_proxy, valid_proxy_address, "Invalid https proxy. Please use the format XXX.XXX.XXX.XXX"},
        {input_https_proxy_port, valid_proxy_port, "Invalid port number. Only numbers are allowed here."},
    };
    for (const Check& check : checks) {
        if (!check.valid(check.field->text())) {
            helper().show_message_box(&window_.frame_widget(), QString::fromLatin1(check.message));
            return false;
        }
    }
    return true;
}

void SettingsTab::update_online_status() {
    helper().update_settings(setting::ONLINE, checked_text(check_online_usage));
    QWidget& window = window_.frame_widget();
    const QPoint position(window.x(), window.y());
    // The new window closes this one (it is the one held) and releases it once this handler is over.
    window_.open_main_window(QStringLiteral("settings"), position);
    window.close();
}

void SettingsTab::test_proxy_connection() {
    update_change_settings();
    bool connected = false;
    // The check waits on the network: the host's interpreter goes on meanwhile.
    run_blocking([&] { connected = helper().check_web_connection(); });
    // Masked with every password the settings hold, so that none shows, whatever it holds.
    QStringList passwords;
    try {
        const SettingsMap stored = helper().load_settings();
        for (const QString& key : {setting::HTTP_PROXY, setting::HTTPS_PROXY})
            passwords << split_proxy_address(stored.value(key)).password;
        const QMap<QString, QString> proxies = helper().get_proxy();
        for (const QString& address : proxies)
            passwords << split_proxy_address(address).password;
    } catch (const std::exception&) {
        // What could be gathered is masked; every "user:password@" part is masked anyway.
    }
    const QString proxy = mask_proxy_text(helper().get_proxy_human_readable(), passwords);
    if (!connected)
        write_log_quietly(QStringLiteral("proxy test: no connection to the web service using proxy %1").arg(proxy));
    const QString text =
        connected ? QStringLiteral("Connected using proxy %1").arg(proxy)
                  : QStringLiteral("An error occurred using proxy\n%1.\nConnection not successful. Please choose a "
                                   "different proxy and/ or port.")
                        .arg(proxy);
    helper().show_message_box(&window_.frame_widget(), text);
}

void SettingsTab::flush_cache() {
    empty_cache_folder(helper().get_cache_dir());
    // Only a cache that really was emptied is confirmed on the button.
    push_flush_cache->setText(FLUSHED_CACHE);
    // Every press restores the text 2000 ms after itself; a closed window is left alone, and a
    // window that is gone takes its timer with it.
    QTimer::singleShot(2000, &window_.frame_widget(), [this] {
        guarded("Toklor.flush_cache.revert_text", [&] { push_flush_cache->setText(FLUSH_CACHE); });
    });
}

void SettingsTab::toggle_show_log() {
    log_shown_ = !log_shown_;
    settings_push_show_log->setText(log_shown_ ? HIDE_LOG : SHOW_LOG);
    if (log_shown_) {
        log_filler->hide();
        textarea_log->show();
    } else {
        textarea_log->hide();
        log_filler->show();
    }
}

void SettingsTab::go_web() { open_web_page(home_page()); }

void SettingsTab::go_docs() { open_web_page(QStringLiteral("http://%1/tokloTut").arg(web_host())); }

void SettingsTab::show_changelog() { window_.open_change_log(); }

}  // namespace toklo
