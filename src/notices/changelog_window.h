#pragma once
// The manager's change log ("CHANGELOG.md" of the product) in a modal, frameless window of fixed
// size that stays on top and is dragged by its surface.

#include <QPointer>
#include <QString>
#include <QUrl>

#include "core/lifetime.h"

#include "notices/frameless_window.h"

class QHBoxLayout;
class QKeyEvent;
class QPushButton;
class QTextEdit;
class QVBoxLayout;

namespace toklo {

// The file the change-log window shows: "CHANGELOG.md" two folders above the folder of the
// module file, or one folder above it when that folder holds a regular file ".dev". The path is
// normalised lexically (symbolic links are not resolved). Fails (ErrorKind::Runtime) while the
// module file is not known.
QString changelog_path(const QString& module_file);

// The product's online updates page on the maker's web host.
QUrl online_updates_page();

class ChangelogWindow : public FramelessWindow {
    Q_OBJECT

public:
    // Builds the whole window, reading the change log; leaves it hidden. A change log that cannot
    // be read fails the construction (ErrorKind::OS).
    ChangelogWindow();

    void build_ui();        // fixed size 800 x 1000, modal
    void create_widgets();  // the text view with the change log, then the two buttons
    void create_layouts();  // the view over the row of buttons
    void create_signals();  // "Close" closes; the other button opens the updates page
    void set_style();       // the support module's shared style sheet

    // The change log as rich text: every line feed becomes "<br />". Only its beginning is read,
    // at most CHANGELOG_LINES lines and CHANGELOG_BYTES, so that the window opens at once whatever
    // the file's size; a last line then says that the rest is left out.
    QString get_changelog();
    // Closes the window, then opens the online updates page.
    void browse_online_whats_new();

    // Qt handler, public so that Python callers reach the override under its Qt name. Escape
    // closes the window; every other key that reaches it is dropped.
    void keyPressEvent(QKeyEvent* event) override;

    QPointer<QTextEdit> text_changelog;
    QPointer<QPushButton> push_show_online_updates;
    QPointer<QPushButton> push_close;
    QPointer<QVBoxLayout> layout_main;
    QPointer<QHBoxLayout> layout_push;

private:
    Published published_{this};
};

// What the main window's "Show changelog" does: builds a new change-log window, holds it in
// state().changelog_window in place of the one held before (released), raises and shows it. When
// the build fails the error reaches the caller and the state keeps what it held.
ChangelogWindow* open_changelog_window();

}  // namespace toklo
