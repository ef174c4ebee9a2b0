#pragma once
// The feedback window, which sends a comment with the log file to the web service.

class QWidget;

namespace toklo {

// Opens the feedback window for the main window `toklo_panel`.
void show_log_comment(QWidget* toklo_panel);

}  // namespace toklo
