#pragma once
// Lifetimes that cross threads and languages.
//
// Windows: a window that is replaced may still be running the handler that replaced it, or own a
// worker thread that still runs: it is closed at once and deleted only once control is back in the
// event loop and every worker attached to it has finished.
//
// Workers: a worker thread emits the signals of its owner. The owner never dies while one of its
// workers runs: retire() waits for them, and an owner that is deleted by any other path stops its
// workers (interrupts them and waits) before any of its own parts go.
//
// Published objects: every object of the module's own classes tells an observer (the scripting
// layer, when there is one) that it exists and that it dies, so the observer can keep one handle
// per object that is valid exactly as long as the object lives.

#include <QtGlobal>

class QObject;
class QThread;
class QWidget;

namespace toklo {

// Keeps owner from being deleted by retire() while worker runs, and makes the owner's destruction
// stop the worker first (see stop_workers).
void attach_worker(QObject* owner, QThread* worker);

// Interrupts every running worker attached to owner and waits until each has finished. The owner's
// destructor calls it first thing; afterwards no worker touches the owner.
void stop_workers(QObject* owner);

// Held while a worker's body runs on a thread that is neither its own nor its owner's (a thread of
// the host calls it directly): the worker counts as running then, for its owner's destruction and
// for the host's exit, which ask it to stop (worker_stop_requested) and wait for it.
class WorkerRun {
public:
    explicit WorkerRun(const QThread* worker);
    ~WorkerRun();
    Q_DISABLE_COPY(WorkerRun)

private:
    const QThread* worker_;
};

// Whether the worker was asked to stop: interrupted on its own thread, or a run of it elsewhere.
bool worker_stop_requested(const QThread* worker);

// Interrupts every running worker and waits until each has finished, or until timeout_ms has
// passed; true when none runs any more. For the host's shutdown.
bool stop_all_workers(int timeout_ms);

// Closes window now and deletes it later, when nothing runs in it any more: once control is back
// in the event loop, every worker attached to it has finished and no KeepAlive holds it.
void retire(QWidget* window);

// Held while a handler of a window (or of a widget in it) runs that may replace the window: a
// window retired meanwhile stays whole until the last KeepAlive of it is gone, even when a message
// box or a dialog runs an event loop of its own in between.
class KeepAlive {
public:
    explicit KeepAlive(QWidget* window);
    ~KeepAlive();
    Q_DISABLE_COPY(KeepAlive)

private:
    QObject* window_;
};

// What the scripting layer learns of the module's objects. Both calls come on the thread that
// builds or destroys the object; the object is fully usable in both (in object_built its most
// derived class may still be under construction: a derived class of the module reports again).
class ObjectObserver {
public:
    virtual ~ObjectObserver() = default;
    virtual void object_built(QObject* object) = 0;
    virtual void object_dying(QObject* object) = 0;
};

// Installs the observer (nullptr: none, the default).
void set_object_observer(ObjectObserver* observer);

// A member of every class of the module that the scripting layer can reach. Declared after the
// base classes, it reports the object once the base classes exist, and its death after the
// destructor's body ran and before the children and the base classes go.
class Published {
public:
    explicit Published(QObject* object);
    ~Published();
    Q_DISABLE_COPY(Published)

private:
    QObject* object_;
};

}  // namespace toklo
