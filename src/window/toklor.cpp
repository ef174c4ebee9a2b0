#include "window/toklor.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QTabWidget>
#include <algorithm>

#include "catalogue/tool_information_detail.h"
#include "core/errors.h"
#include "core/folder_names.h"
#include "core/guard.h"
#include "core/helpers.h"
#include "core/lifetime.h"
#include "core/settings_keys.h"
#include "core/state.h"
#include "core/statistics.h"
#include "core/tool_records.h"
#include "core/web_client.h"
#include "notices/changelog_window.h"
#include "window/show.h"

namespace toklo {

namespace {

// Creates `path` with every missing parent; a file in the way, or a folder that cannot be made,
// fails.
void make_cache_dir(const QString& path) {
    if (QFileInfo(path).isDir())
        return;
    if (!QDir().mkpath(path) || !QFileInfo(path).isDir())
        fail(ErrorKind::OS, QStringLiteral("cannot create the preview cache folder %1").arg(path));
}

}  // namespace

Toklor::Toklor(const QString& show_tab)
    : QWidget(nullptr), catalogue_tab(*this), installed_tab(*this), settings_tab(*this), blog_tab(*this) {
    setWindowTitle(QStringLiteral("morvek toklo"));
    setWindowIcon(QIcon(value_at(helper().load_icons(), QStringLiteral("icon_logo"))));
    setFixedSize(1400, 860);

    values.online = helper().check_web_connection();
    values.icons = helper().load_icons();
    blog_tab.blog_entries = QVariantList();

    // A failed catalogue or version request ends the build, the error reaching the caller; its
    // cause goes to the log as well.
    const auto log_failure = [](const QString& what) {
        write_log_quietly(QStringLiteral("%1 could not be loaded: %2").arg(what, failure_text(std::current_exception())));
    };
    if (values.online) {
        try {
            set_db_tool_data(get_tools_data());
        } catch (const std::exception&) {
            log_failure(QStringLiteral("the tool catalogue"));
            throw;
        }
    } else {
        set_db_tool_data(std::nullopt);
    }

    catalogue_tab.search = QString();
    catalogue_tab.set_search(QString());

    if (values.online) {
        try {
            values.version_answer = request_to_db({{QStringLiteral("a"), QStringLiteral("load_all_tool_versions")}});
            values.versions_list =
                value_at(*values.version_answer, QStringLiteral("versions_all_tools")).split(QLatin1Char('/'));
        } catch (const std::exception&) {
            log_failure(QStringLiteral("the version list"));
            throw;
        }
    } else {
        values.versions_list = QStringList();
    }

    values.tools_dir = helper().get_tools_dir();
    values.installed_folders = helper().get_tools_to_load(false);
    values.excluded_folders = helper().load_excludes();
    values.settings = helper().load_settings();
    values.use_cache = is_true(values.settings, setting::CACHE);

    const QString cache_dir = helper().get_cache_dir();
    if (values.use_cache) {
        make_cache_dir(cache_dir);
        values.cache_dir = cache_dir;
    }

    installed_tab.tools_load_changed = false;

    build_ui();
    create_signals();

    const QString wanted = show_tab.toLower();
    if (wanted != QLatin1String("alltools")) {
        // Every tab whose text matches becomes current in turn; the walk does not stop early.
        for (int index = 0; index < tabs->count(); ++index)
            if (tabs->tabText(index).toLower() == wanted)
                tabs->setCurrentIndex(index);
    }

    setMinimumSize(1400, 860);
    setMaximumSize(1400, 860);

    settings_tab.create_tooltips();

    // Usage statistics, once per run of Nuke. The flag is set first, so a failed attempt is not
    // repeated; a failure is logged and the window still opens, since the statistics are optional.
    if (!state().STATISTICS_SENT && values.online) {
        state().STATISTICS_SENT = true;
        try {
            send_statistics(MANAGER_NAME);
        } catch (const std::exception&) {
            write_log_quietly(
                QStringLiteral("usage statistics could not be sent: %1").arg(failure_text(std::current_exception())));
        }
    }
}

// A worker still running (the window was deleted by another path than retire) stops before any
// part of the window goes.
Toklor::~Toklor() { stop_workers(this); }

void Toklor::keyPressEvent(QKeyEvent* event) {
    guarded("Toklor.keyPressEvent", [&] {
        if (event->key() == Qt::Key_Escape)
            close();
        // Every other key is dropped.
    });
}

void Toklor::closeEvent(QCloseEvent* event) {
    guarded("Toklor.closeEvent", [&] {
        QWidget::closeEvent(event);
        // Every close stops the detail page's video, also on a window built offline.
        ToolInformationDetail* page = catalogue_tab.tool_information;
        if (!page || !page->video)
            fail(ErrorKind::Runtime, QStringLiteral("the detail page has no video player"));
        page->video->stop();
    });
}

void Toklor::close_toklor() {
    // A bad proxy field has been reported by now; the window stays open and nothing is saved.
    if (!settings_tab.validate_proxy_settings())
        return;
    settings_tab.update_change_settings();
    close();
    // The exclusion list was written when the box was toggled; only the restart is still due.
    if (installed_tab.tools_load_changed)
        helper().show_message_box(this, QStringLiteral("You need to restart Nuke before the tool loading changes apply."));
}

void Toklor::open_change_log() { open_changelog_window(); }

WindowFrame* Toklor::open_main_window(const QString& show_tab, std::optional<QPoint> move) {
    return toklo::show(show_tab, move);
}

void Toklor::sort_catalogue() {
    if (values.catalogue)
        sort_by_code_points(*values.catalogue);
}

void Toklor::reverse_catalogue() {
    if (values.catalogue)
        std::reverse(values.catalogue->begin(), values.catalogue->end());
}

QTabWidget* Toklor::frame_tabs() { return tabs; }

ToolInformationDetail* Toklor::detail_page() const { return catalogue_tab.tool_information; }

}  // namespace toklo
