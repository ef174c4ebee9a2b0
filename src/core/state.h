#pragma once
// Module state: lives until Nuke exits; nothing resets it.

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace toklo {

// A module-level window name. It is not bound until its binder first runs.
struct WindowSlot {
    bool bound = false;
    QPointer<QWidget> window;

    void bind(QWidget* w) {
        bound = true;
        window = w;
    }
    // Closes the held window and unbinds the name, ignoring every error (not bound yet, holding
    // nothing, a window that is already gone). The window is released once it is safe (retire).
    void close_and_forget() noexcept;
};

struct ModuleState {
    bool STATISTICS_SENT = false;
    QHash<QString, QByteArray> PREVIEW_IMAGE_DATA;  // tool name -> picture bytes as fetched
    QPointer<QWidget> tklr;                         // the one main window (a Toklor), or none

    // The held windows. Python reads them under these names, or under the one given in brackets
    // (python/bind_state.cpp).
    WindowSlot notification;          // UpdateNotification
    WindowSlot feedback_window;       // FeedbackWindow (lc)
    WindowSlot tool_version_changes;  // ToolVersionChanges of an update (tvc)
    WindowSlot notice_window;         // Notice of an update
    WindowSlot loader;                // Loader, the splash
    WindowSlot changelog_window;      // ChangelogWindow (CHANGELOGWINDOW)
};

ModuleState& state();

}  // namespace toklo
