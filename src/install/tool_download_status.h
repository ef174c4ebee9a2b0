#pragma once
// The small display that follows a running download: a progress bar above a one-line status
// label. The detail page holds one for an install, the main window one for an update.

#include <QElapsedTimer>
#include <QPointer>
#include <QVariantList>
#include <QWidget>

#include "core/lifetime.h"

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace toklo {

class ToolDownloadStatus : public QWidget {
    Q_OBJECT

public:
    ToolDownloadStatus();

    QPointer<QProgressBar> download_progress;
    QPointer<QLabel> info_download;
    QPointer<QVBoxLayout> layout_main;

    // When show_status_pair_now last drew the display.
    QElapsedTimer drawn;

private:
    Published published_{this};
};

// The two elements of an action message [action, value]; throws when there are fewer.
struct ActionMessage {
    QString action;
    QString value;
};
ActionMessage read_action_message(const QVariantList& data);

// Shows a status pair [percent, status text] on display; throws when the pair is malformed (fewer
// than two elements, a percent that is not a whole number) or display is missing. The bar is set
// before the text is read, so a pair that fails at its text leaves the new bar value.
void show_status_pair(ToolDownloadStatus* display, const QVariantList& data);

// As show_status_pair, for a display that must move while the thread is busy (an install downloads
// on the user-interface thread, where no event loop draws it): a pair that changes what the bar or
// the label shows draws the display at once, at most once a screen frame (16 ms) apart, while the
// opening pair and the last one (100 percent or more) are always drawn; a pair that changes nothing
// costs no more than its comparison.
void show_status_pair_now(ToolDownloadStatus* display, const QVariantList& data);

}  // namespace toklo
