#pragma once
// Releasing windows safely. A window that is replaced may still be running the handler that
// replaced it, or own a worker thread that still runs: it is closed at once and deleted only once
// control is back in the event loop and every worker attached to it has finished.

class QObject;
class QThread;
class QWidget;

namespace toklo {

// Keeps owner from being deleted by retire() while worker runs.
void attach_worker(QObject* owner, QThread* worker);

// Closes window now and deletes it later, when nothing runs in it any more.
void retire(QWidget* window);

}  // namespace toklo
