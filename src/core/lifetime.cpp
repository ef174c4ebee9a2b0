#include "core/lifetime.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <memory>

#include "core/guard.h"

namespace toklo {

namespace {

QHash<QObject*, QList<QPointer<QThread>>>& workers() {
    static QHash<QObject*, QList<QPointer<QThread>>> map;
    return map;
}

QList<QThread*> running_workers(QObject* owner) {
    QList<QThread*> running;
    for (const QPointer<QThread>& t : workers().value(owner))
        if (t && t->isRunning())
            running.append(t);
    return running;
}

void delete_when_idle(QPointer<QWidget> window) {
    if (!window)
        return;
    const QList<QThread*> running = running_workers(window);
    if (running.isEmpty()) {
        window->deleteLater();
        return;
    }
    // Look again when the first of them ends; the check repeats until none runs.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(running.first(), &QThread::finished, window, [window, connection] {
        QObject::disconnect(*connection);
        delete_when_idle(window);
    }, Qt::QueuedConnection);
}

}  // namespace

void attach_worker(QObject* owner, QThread* worker) {
    auto& map = workers();
    if (!map.contains(owner))
        QObject::connect(owner, &QObject::destroyed, [owner] { workers().remove(owner); });
    map[owner].append(worker);
}

void retire(QWidget* window) {
    if (!window)
        return;
    QPointer<QWidget> guard(window);
    guarded("closing a replaced window", [&] { window->close(); });
    delete_when_idle(guard);
}

}  // namespace toklo
