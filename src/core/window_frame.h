#pragma once
// What the tabs of the main window know of the window that holds them: the values it reads once
// when it is built, and the few things a tab asks of the window itself. The window
// (window/toklor.h) implements WindowFrame; the tabs reach it only through this header.

#include <QMap>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/platform.h"
#include "core/tool_records.h"

class QTabWidget;
class QWidget;

namespace toklo {

// Read from their sources once, when the window is built, in this order.
struct WindowState {
    bool online = false;  // the web service can be reached (web_con)
    IconMap icons;
    // The catalogue list. Only the window reorders it (CataloguePanel).
    Catalogue catalogue;
    // The answer of the version request (load_versions); online only.
    std::optional<QMap<QString, QString>> version_answer;
    QStringList versions_list;
    QString tools_dir;
    QStringList installed_folders;  // every installed tool folder (tools_dir_in_folder)
    QStringList excluded_folders;   // the folders on the exclusion list (exclude_list)
    SettingsMap settings;
    bool use_cache = false;
    QString cache_dir;  // the preview cache directory when the cache is on (made sure of)
};

class WindowFrame {
public:
    virtual ~WindowFrame() = default;

    // The window itself: the parent of a tab's widgets, messages and dialogs, and the context of
    // its connections.
    virtual QWidget& frame_widget() = 0;
    // The window's tab widget; none until the window is built.
    virtual QTabWidget* frame_tabs() = 0;
    // The values read when the window was built.
    virtual const WindowState& window_state() const = 0;
    // Opens the one main window anew (show(): the window held is closed and released later) on
    // the tab named show_tab, moved to `move` when given; returns the new window.
    virtual WindowFrame* open_main_window(const QString& show_tab, std::optional<QPoint> move) = 0;
    // Opens the manager's change-log window.
    virtual void open_change_log() = 0;
};

// Opens the one main window anew, as the module's show() does (it is defined with the window): the
// window held is closed and released later; the new one shows the tab named show_tab and is moved
// to `move` when given. For the parts of the manager outside the window (the splash, the update
// pop-up) that open it.
WindowFrame* show_main_window(const QString& show_tab = QStringLiteral("alltools"),
                              std::optional<QPoint> move = std::nullopt);

}  // namespace toklo
