#include "window/toklor.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QTabWidget>

#include "core/errors.h"
#include "core/guard.h"
#include "core/state.h"
#include "core/statistics.h"
#include "core/tool_records.h"
#include "core/web_client.h"
#include "detail/tool_information_detail.h"
#include "window/window_util.h"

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

Toklor::Toklor(const QString& show_tab) : QWidget(nullptr) {
    setWindowTitle(QStringLiteral("morvek toklo"));
    setWindowIcon(QIcon(value_at(helper().load_icons(), QStringLiteral("icon_logo"))));
    setFixedSize(1400, 860);

    web_con = helper().check_web_connection();
    icons = helper().load_icons();
    blog_entries = QVariantList();

    // A failed catalogue or version request ends the build, the error reaching the caller; its
    // cause goes to the log as well.
    const auto log_failure = [](const QString& what, const std::exception& e) {
        write_log_quietly(QStringLiteral("%1 could not be loaded: %2").arg(what, QString::fromUtf8(e.what())));
    };
    if (web_con) {
        try {
            set_db_tool_data(get_tools_data());
        } catch (const std::exception& e) {
            log_failure(QStringLiteral("the tool catalogue"), e);
            throw;
        }
    } else {
        set_db_tool_data(std::nullopt);
    }

    search = QString();
    set_search(QString());

    if (web_con) {
        try {
            load_versions = request_to_db({{QStringLiteral("a"), QStringLiteral("load_all_tool_versions")}});
            versions_list = value_at(*load_versions, QStringLiteral("versions_all_tools")).split(QLatin1Char('/'));
        } catch (const std::exception& e) {
            log_failure(QStringLiteral("the version list"), e);
            throw;
        }
    } else {
        versions_list = QStringList();
    }

    tools_dir = helper().get_tools_dir();
    tools_dir_in_folder = helper().get_tools_to_load(false);
    exclude_list = helper().load_excludes();
    settings = helper().load_settings();
    use_cache = settings.value(QStringLiteral("cache")) == QLatin1String("True");

    const QString cache_dir = helper().get_cache_dir();
    if (use_cache)
        make_cache_dir(cache_dir);

    tools_load_changed = false;

    build_ui();
    create_signals();

    const QString wanted = show_tab.toLower();
    if (wanted != QLatin1String("alltools")) {
        // Every tab whose text matches becomes current in turn; the walk does not stop early.
        for (int index = 0; index < master_table->count(); ++index)
            if (master_table->tabText(index).toLower() == wanted)
                master_table->setCurrentIndex(index);
    }

    setMinimumSize(1400, 860);
    setMaximumSize(1400, 860);

    create_tooltips();

    // Usage statistics, once per run of Nuke. The flag is set first, so a failed attempt is not
    // repeated; a failure is logged and the window still opens, since the statistics are optional.
    if (!state().STATISTICS_SENT && web_con) {
        state().STATISTICS_SENT = true;
        try {
            send_statistics(QStringLiteral("toklo"));
        } catch (const std::exception& e) {
            write_log_quietly(
                QStringLiteral("usage statistics could not be sent: %1").arg(QString::fromUtf8(e.what())));
        }
    }
}

Toklor::~Toklor() = default;  // the update worker is a child; it has finished by now (lifetime.h)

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
        if (!tool_information || !tool_information->video)
            fail(ErrorKind::Runtime, QStringLiteral("the detail page has no video player"));
        tool_information->video->stop();
    });
}

}  // namespace toklo
