/*
 * Builds the download display and feeds it from loosely typed message lists. show_status_pair()
 * validates a pair and sets the bar and the label; show_status_pair_now() wraps it, skips a pair
 * that changes nothing and repaints at a limited rate, using the display's `drawn` timer as its
 * memory between calls.
 */
#include "install/tool_download_status.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "core/errors.h"

namespace toklo {

ToolDownloadStatus::ToolDownloadStatus() : QWidget(nullptr) {
    // Created without a parent; setLayout() below makes this widget the parent of the bar and the
    // label, and so their owner.
    download_progress = new QProgressBar();
    download_progress->setFixedHeight(30);
    download_progress->setTextVisible(false);

    info_download = new QLabel(QStringLiteral("Downloading"));
    info_download->setFixedHeight(30);
    info_download->setStyleSheet(QStringLiteral("QLabel { border: 1px solid #444444; }"));

    layout_main = new QVBoxLayout();
    layout_main->setContentsMargins(0, 0, 0, 0);
    layout_main->addWidget(download_progress);
    layout_main->addWidget(info_download);
    layout_main->addStretch();
    setLayout(layout_main);
}

ActionMessage read_action_message(const QVariantList& data) {
    // Elements after the second are ignored.
    if (data.size() < 2)
        fail(ErrorKind::Index, QStringLiteral("an action message holds an action and a value, not %1 element(s)")
                                   .arg(data.size()));
    return {data.at(0).toString(), data.at(1).toString()};
}

void show_status_pair(ToolDownloadStatus* display, const QVariantList& data) {
    if (!display)
        fail(ErrorKind::Runtime, QStringLiteral("the download display is not built"));
    if (data.size() < 2)
        fail(ErrorKind::Index, QStringLiteral("a status pair holds a percent and a status text, not %1 element(s)")
                                   .arg(data.size()));
    const QVariant& percent = data.at(0);
    const QVariant& text = data.at(1);
    bool ok = false;
    const int value = percent.toInt(&ok);
    // toInt() would also convert the text "50", so text is refused by its type.
    if (!ok || percent.userType() == QMetaType::QString)
        fail(ErrorKind::Type, QStringLiteral("the percent of a status pair must be a whole number, not %1")
                                  .arg(percent.toString()));
    // QProgressBar ignores a value outside its range, 0 to 100 by default, and keeps the old one.
    display->download_progress->setValue(value);
    if (text.userType() != QMetaType::QString && !text.canConvert<QString>())
        fail(ErrorKind::Type, QStringLiteral("the status text of a status pair must be text"));
    display->info_download->setText(text.toString());
}

void show_status_pair_now(ToolDownloadStatus* display, const QVariantList& data) {
    // Returns early only for a well-formed pair equal to what is shown. A missing display or a
    // malformed pair goes on to show_status_pair(), which throws the fitting error.
    if (display && data.size() >= 2) {
        bool whole = false;
        const int percent = data.at(0).toInt(&whole);
        if (whole && data.at(0).userType() != QMetaType::QString && percent == display->download_progress->value() &&
            data.at(1).toString() == display->info_download->text())
            return;
    }
    // Taken before the pair is applied, so that draw_changes() can tell whether it changed
    // anything.
    const int bar_before = display ? display->download_progress->value() : 0;
    const QString text_before = display ? display->info_download->text() : QString();
    // One repaint of the display draws the bar and the label together, each once.
    const auto draw_changes = [&] {
        if (!display || (display->download_progress->value() == bar_before && display->info_download->text() == text_before))
            return;
        const int percent = display->download_progress->value();
        // After a draw at 0 ms, changes at 5 and 10 ms only set the values, and one at 20 ms
        // repaints with the latest. An invalid timer means nothing was drawn yet; 100 percent is
        // exempt because no later pair may come to show it.
        const bool due = !display->drawn.isValid() || display->drawn.elapsed() >= 16 || percent >= 100 ||
                         display->info_download->text().isEmpty();
        if (due) {
            display->repaint();
            display->drawn.start();
        }
    };
    try {
        show_status_pair(display, data);
    } catch (...) {
        // A pair that fails at its text has already moved the bar, so that change is drawn before
        // the failure goes on.
        draw_changes();
        throw;
    }
    draw_changes();
}

}  // namespace toklo
