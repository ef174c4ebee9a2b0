#include "window/toklor.h"

#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/guard.h"
#include "core/lifetime.h"
#include "install/file_loader.h"

namespace toklo {

Toklor::Toklor(const QString& /*show_tab*/) : QWidget(nullptr) {
    setWindowTitle(QStringLiteral("morvek toklo"));
    setWindowIcon(QIcon(helper().load_icons().value(QStringLiteral("icon_logo"))));
    setFixedSize(1400, 860);

    master_table = new QTabWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(master_table);

    file_update_loader = new FileLoader(this);
    attach_worker(this, file_update_loader);
}

Toklor::~Toklor() {
    // The window is released only once its worker has finished (lifetime.h).
    delete file_update_loader;
}

void Toklor::keyPressEvent(QKeyEvent* event) {
    guarded("Toklor.keyPressEvent", [&] {
        if (event->key() == Qt::Key_Escape)
            close();
        // Every other key is dropped.
    });
}

void Toklor::closeEvent(QCloseEvent* event) {
    guarded("Toklor.closeEvent", [&] { QWidget::closeEvent(event); });
}

}  // namespace toklo
