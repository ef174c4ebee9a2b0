#include "core/lifetime.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QThread>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "core/guard.h"
#include "core/platform.h"

namespace toklo {

namespace {

QHash<QObject*, QList<QPointer<QThread>>>& workers() {
    static QHash<QObject*, QList<QPointer<QThread>>> map;
    return map;
}

// The windows that a KeepAlive holds: how many hold each, and whether retire() asked for it meanwhile.
struct Kept {
    QPointer<QWidget> window;
    int holders = 0;
    bool retired = false;
};

QHash<QObject*, Kept>& kept() {
    static QHash<QObject*, Kept> map;
    return map;
}

ObjectObserver*& observer() {
    static ObjectObserver* current = nullptr;
    return current;
}

// Runs of workers on threads other than their own (WorkerRun), which any thread may start and end.
struct RunsElsewhere {
    std::mutex mutex;
    std::condition_variable ended;
    QHash<const QThread*, int> count;
    QSet<const QThread*> stop;  // asked to stop while they run
};

RunsElsewhere& runs_registry() {
    static auto* runs = new RunsElsewhere();
    return *runs;
}

bool runs_elsewhere(const QThread* worker) {
    RunsElsewhere& r = runs_registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.count.contains(worker);
}

bool is_running(const QThread* worker) { return worker->isRunning() || runs_elsewhere(worker); }

void ask_to_stop(QThread* worker) {
    worker->requestInterruption();
    RunsElsewhere& r = runs_registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.count.contains(worker))
        r.stop.insert(worker);
}

QList<QThread*> running_workers(QObject* owner) {
    QList<QThread*> running;
    for (const QPointer<QThread>& t : workers().value(owner))
        if (t && is_running(t))
            running.append(t);
    return running;
}

// Waits until the runs of worker elsewhere have ended, or until the deadline.
bool wait_for_runs_elsewhere(const QThread* worker, QDeadlineTimer deadline) {
    RunsElsewhere& r = runs_registry();
    std::unique_lock<std::mutex> lock(r.mutex);
    while (r.count.contains(worker)) {
        if (deadline.isForever()) {
            r.ended.wait(lock);
        } else if (r.ended.wait_for(lock, std::chrono::milliseconds(deadline.remainingTime())) ==
                       std::cv_status::timeout &&
                   r.count.contains(worker)) {
            return false;
        }
    }
    return true;
}

// Waits for thread until the deadline; the host's interpreter goes on meanwhile, since the worker
// may need it to end its current step.
bool wait_for(QThread* thread, QDeadlineTimer deadline) {
    bool finished = false;
    run_blocking([&] { finished = thread->wait(deadline) && wait_for_runs_elsewhere(thread, deadline); });
    return finished;
}

void delete_when_idle(QPointer<QWidget> window) {
    if (!window)
        return;
    const auto held = kept().find(window.data());
    if (held != kept().end() && held->window == window) {
        held->retired = true;  // the last KeepAlive asks again
        return;
    }
    const QList<QThread*> running = running_workers(window);
    if (running.isEmpty()) {
        window->deleteLater();
        return;
    }
    // Look again when the first of them ends; the check repeats until none runs. A run elsewhere
    // has no signal of its end: it is looked at again a little later.
    if (!running.first()->isRunning()) {
        QTimer::singleShot(20, window, [window] { delete_when_idle(window); });
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(running.first(), &QThread::finished, window, [window, connection] {
        QObject::disconnect(*connection);
        delete_when_idle(window);
    }, Qt::QueuedConnection);
}

}  // namespace

void attach_worker(QObject* owner, QThread* worker) {
    if (!owner || !worker)
        return;
    auto& map = workers();
    if (!map.contains(owner)) {
        // An owner of a class that does not stop its workers itself still does so before it goes.
        QObject::connect(owner, &QObject::destroyed, [owner] {
            stop_workers(owner);
            workers().remove(owner);
        });
    }
    map[owner].append(worker);
}

void stop_workers(QObject* owner) {
    const QList<QThread*> running = running_workers(owner);
    for (QThread* t : running)
        ask_to_stop(t);
    for (QThread* t : running)
        wait_for(t, QDeadlineTimer(QDeadlineTimer::Forever));
}

bool stop_all_workers(int timeout_ms) {
    QList<QPointer<QThread>> running;
    for (const auto& list : qAsConst(workers()))
        for (const QPointer<QThread>& t : list)
            if (t && is_running(t)) {
                ask_to_stop(t);
                running.append(t);
            }
    const QDeadlineTimer deadline(timeout_ms);
    bool all = true;
    for (const QPointer<QThread>& t : running)
        if (t && !wait_for(t, deadline))
            all = false;
    return all;
}

void retire(QWidget* window) {
    if (!window)
        return;
    QPointer<QWidget> guard(window);
    guarded("closing a replaced window", [&] { window->close(); });
    delete_when_idle(guard);
}

KeepAlive::KeepAlive(QWidget* window) : window_(window) {
    if (!window)
        return;
    Kept& entry = kept()[window];
    if (entry.window != window) {  // a new entry, or one left by a window deleted at that address
        entry = Kept();
        entry.window = window;
    }
    ++entry.holders;
}

KeepAlive::~KeepAlive() {
    const auto held = kept().find(window_);
    if (!window_ || held == kept().end())
        return;
    if (--held->holders > 0)
        return;
    const QPointer<QWidget> window = held->window;
    const bool retired = held->retired;
    kept().erase(held);
    if (retired && window)
        delete_when_idle(window);
}

WorkerRun::WorkerRun(const QThread* worker) : worker_(worker) {
    RunsElsewhere& r = runs_registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    ++r.count[worker_];
}

WorkerRun::~WorkerRun() {
    RunsElsewhere& r = runs_registry();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        if (--r.count[worker_] > 0)
            return;
        r.count.remove(worker_);
        r.stop.remove(worker_);
    }
    r.ended.notify_all();
}

bool worker_stop_requested(const QThread* worker) {
    if (worker->isInterruptionRequested())
        return true;
    RunsElsewhere& r = runs_registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.stop.contains(worker);
}

void set_object_observer(ObjectObserver* o) { observer() = o; }

Published::Published(QObject* object) : object_(object) {
    if (ObjectObserver* o = observer())
        o->object_built(object_);
}

Published::~Published() {
    stop_workers(object_);
    if (ObjectObserver* o = observer())
        o->object_dying(object_);
}

}  // namespace toklo
