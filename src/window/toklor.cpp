#include "window/toklor.h"

#include <QCloseEvent>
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
#include "core/state.h"
#include "core/statistics.h"
#include "core/tool_records.h"
#include "notices/changelog_window.h"
#include "window/show.h"

namespace toklo {

namespace {

// Usage statistics, once per run of Nuke. The flag is set first, so a failed attempt is not
// repeated; a failure is logged and the window still opens, since the statistics are optional.
void send_statistics_once() {
    if (state().STATISTICS_SENT)
        return;
    state().STATISTICS_SENT = true;
    try {
        send_statistics(MANAGER_NAME);
    } catch (const std::exception&) {
        write_log_quietly(
            QStringLiteral("usage statistics could not be sent: %1").arg(failure_text(std::current_exception())));
    }
}

// Makes the tab named `show_tab` (in any case) current; "alltools", the default, leaves the first
// tab current.
void select_tab(QTabWidget& tabs, const QString& show_tab) {
    const QString wanted = show_tab.toLower();
    if (wanted == QLatin1String("alltools"))
        return;
    // Every tab whose text matches becomes current in turn; the walk does not stop early.
    for (int index = 0; index < tabs.count(); ++index)
        if (tabs.tabText(index).toLower() == wanted)
            tabs.setCurrentIndex(index);
}

}  // namespace

Toklor::Toklor(const QString& show_tab)
    : QWidget(nullptr), catalogue_tab(*this), installed_tab(*this), settings_tab(*this), blog_tab(*this) {
    setWindowTitle(QStringLiteral("morvek toklo"));
    values.icons = helper().load_icons();
    setWindowIcon(QIcon(value_at(values.icons, QStringLiteral("icon_logo"))));
    setFixedSize(1400, 860);
    read_values();

    build_ui();
    create_signals();
    select_tab(*tabs, show_tab);
    settings_tab.create_tooltips();
    if (values.online)
        send_statistics_once();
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
