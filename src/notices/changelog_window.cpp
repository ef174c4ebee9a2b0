/*
 * Shows the change log in a fixed-size modal dialog with a button that opens the online updates
 * page. The text comes from a file located relative to the module's own file, is cut to a byte
 * limit and then a line limit, and gets its line breaks as markup before it reaches the text box.
 * The constructor's steps run in order, since layouts and signals need the widgets to exist.
 * Opening goes through one shared slot, so a new window replaces the previous one.
 */
#include "notices/changelog_window.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "core/errors.h"
#include "core/guard.h"
#include "core/lifetime.h"
#include "core/platform.h"
#include "core/state.h"
#include "core/text_file.h"
#include "core/web_address.h"
#include "core/web_limits.h"

namespace toklo {

// Without a `.dev` file beside the module the log sits two folders up, with one only one folder
// up: /a/b/c/mod.py gives /a/CHANGELOG.md, or /a/b/CHANGELOG.md in development.
QString changelog_path(const QString& module_file) {
    if (module_file.isEmpty())
        fail(ErrorKind::Runtime, QStringLiteral("the module's own file is not known, so neither is its change log"));
    const QString folder = QFileInfo(module_file).path();
    const bool development = QFileInfo(QDir(folder).filePath(QStringLiteral(".dev"))).isFile();
    const QString up = development ? QStringLiteral("..") : QStringLiteral("../..");
    return QDir::cleanPath(folder + QLatin1Char('/') + up + QStringLiteral("/CHANGELOG.md"));
}

namespace {

// Where the text after its first `lines` lines begins, or -1 when it holds no more than those.
int end_of_lines(const QString& text, int lines) {
    // Starting at -1 makes the first search begin at index 0. For two lines, "a\nb\nc" gives 4,
    // while "a\nb\n" gives -1 because nothing follows the second line feed.
    int at = -1;
    for (int line = 0; line < lines; ++line) {
        at = text.indexOf(QLatin1Char('\n'), at + 1);
        if (at < 0)
            return -1;
    }
    return at + 1 < text.size() ? at + 1 : -1;
}

}  // namespace

QUrl online_updates_page() { return web_host_page(QStringLiteral("http"), QStringLiteral("tokloUpdates")); }

ChangelogWindow::ChangelogWindow() {
    build_ui();
    create_widgets();
    create_layouts();
    create_signals();
    set_style();
}

void ChangelogWindow::build_ui() {
    setFixedSize(QSize(800, 1000));
    setModal(true);
}

void ChangelogWindow::create_widgets() {
    text_changelog = new QTextEdit(this);
    text_changelog->setText(get_changelog());
    text_changelog->setReadOnly(true);
    text_changelog->setDisabled(false);
    push_show_online_updates = new QPushButton(QStringLiteral("Show in depth updates (online)"), this);
    push_close = new QPushButton(QStringLiteral("Close"), this);
}

void ChangelogWindow::create_layouts() {
    layout_push = new QHBoxLayout();
    layout_push->addWidget(push_show_online_updates);
    layout_push->addWidget(push_close);
    layout_main = new QVBoxLayout();
    layout_main->addWidget(text_changelog);
    layout_main->addLayout(layout_push);
    setLayout(layout_main);
}

void ChangelogWindow::create_signals() {
    connect(push_close, &QPushButton::clicked, this,
            guarded_slot("ChangelogWindow.close", [this](auto&&...) { close(); }));
    connect(push_show_online_updates, &QPushButton::clicked, this,
            guarded_slot("ChangelogWindow.browse_online_whats_new", [this](auto&&...) { browse_online_whats_new(); }));
}

void ChangelogWindow::set_style() { helper().set_style_sheet(this); }

QString ChangelogWindow::get_changelog() {
    const TextPart log = read_text_part(changelog_path(platform().module_file), CHANGELOG_BYTES, FileEnd::Start);
    QString text = log.text;
    bool cut = log.cut;
    if (const int end = end_of_lines(text, CHANGELOG_LINES); end >= 0) {
        text.truncate(end);
        cut = true;
    }
    if (cut) {
        // A cut at the byte limit can fall inside a line, so the note is moved to a line of its
        // own.
        if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
            text += QLatin1Char('\n');
        text += QStringLiteral("[The rest of the change log is left out: it holds %1 bytes, of which at most the first "
                               "%2 lines and %3 are shown.]")
                    .arg(log.file_bytes)
                    .arg(CHANGELOG_LINES)
                    .arg(size_text(CHANGELOG_BYTES));
    }
    // Must come last: the line count and the line-feed test above look for '\n', which rich text
    // would show as a mere space.
    text.replace(QLatin1Char('\n'), QLatin1String("<br />"));
    return text;
}

void ChangelogWindow::browse_online_whats_new() {
    close();
    QDesktopServices::openUrl(online_updates_page());
}

void ChangelogWindow::keyPressEvent(QKeyEvent* event) {
    guarded("ChangelogWindow.keyPressEvent", [&] {
        if (event->key() == Qt::Key_Escape)
            close();
        // Every other key is dropped: Return and Enter press no default button.
    });
}

ChangelogWindow* open_changelog_window() {
    // Built before the slot is touched: if the constructor throws, the previous window stays as it
    // is.
    auto* window = new ChangelogWindow();
    WindowSlot& slot = state().changelog_window;
    if (QWidget* previous = slot.window; previous && previous != window)
        retire(previous);
    slot.bind(window);
    window->raise();
    window->show();
    return window;
}

}  // namespace toklo
