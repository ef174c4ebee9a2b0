#pragma once
// The manager's main window: a header row, four tabs and the Close button. Each tab is its own
// class in its feature folder and owns its widgets and handlers; the window composes them and
// owns what they share: the values read when it is built (among them the catalogue list, whose
// order only the window changes), the tab widget and the update worker.

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QWidget>

#include "blog/blog_tab.h"
#include "catalogue/catalogue_panel.h"
#include "catalogue/catalogue_tab.h"
#include "core/lifetime.h"
#include "core/window_frame.h"
#include "installed/installed_tab.h"
#include "settings/settings_tab.h"

class QHBoxLayout;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

namespace toklo {

class FileLoader;
class PictureLabel;

class Toklor : public QWidget, public CataloguePanel {
    Q_OBJECT

public:
    explicit Toklor(const QString& show_tab = QStringLiteral("alltools"));
    ~Toklor() override;

    // The catalogue list: the tool records online, nothing offline.
    Catalogue& get_db_tool_data() { return values.catalogue; }
    void set_db_tool_data(const Catalogue& data) { values.catalogue = data; }

    // Builds the whole widget tree; the constructor calls it once.
    void build_ui();
    // Wires the controls and the window's own signals; the constructor calls it once, after
    // build_ui.
    void create_signals();
    // The Close button: checks and saves the Settings tab, closes the window and asks for a
    // restart when a load check box changed.
    void close_toklor();

    // Qt handlers, public so that Python callers reach these overrides under their Qt names.
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    // What the tabs know of the window (WindowFrame, CataloguePanel).
    QWidget& frame_widget() override { return *this; }
    QTabWidget* frame_tabs() override;
    const WindowState& window_state() const override { return values; }
    WindowFrame* open_main_window(const QString& show_tab, std::optional<QPoint> move) override;
    void open_change_log() override;
    void sort_catalogue() override;
    void reverse_catalogue() override;
    QString search_text() const override { return catalogue_tab.get_search(); }
    ToolInformationDetail* detail_page() const override;

    // The values read from their sources once, when the window is built; the tabs read them
    // through window_state().
    WindowState values;

    // The tabs, in their order.
    CatalogueTab catalogue_tab;  // "All tools"
    InstalledTab installed_tab;  // "Installed tools"
    SettingsTab settings_tab;    // "Settings"
    BlogTab blog_tab;            // "Blog"

    QPointer<QTabWidget> tabs;
    // The worker of a tool update; a child of the window, idle until the update flow starts it.
    QPointer<FileLoader> file_update_loader;

    // Header row and window layout.
    QPointer<PictureLabel> label_logo;
    QList<QPointer<PictureLabel>> badges;  // one per installed tool folder
    QPointer<QPushButton> push_close;
    QPointer<QHBoxLayout> tools_layout_top;
    QPointer<QVBoxLayout> master_layout;

Q_SIGNALS:
    void sig_action_listener(const QVariantList& message);        // [action, value]
    void sig_update_download_status(const QVariantList& status);  // [percent, status text]
    void sig_exec_post_update(const QVariantList& data);          // [zip path, tool name, update data]

private:
    // Reads the values (WindowState) from their sources, all but the icons, which the window reads
    // first for its own icon (toklor_values.cpp).
    void read_values();
    // The parts of build_ui: the header row's tool badges, the tab widget and its pages (the
    // tabs' groups built before), the window's layout.
    void build_badges();
    void build_tabs();
    void build_layout();

    Published published_{this};
};

}  // namespace toklo
