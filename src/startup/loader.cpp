#include "startup/loader.h"

#include <QDate>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "core/constants.h"
#include "core/errors.h"
#include "core/guard.h"
#include "core/helpers.h"
#include "core/lifetime.h"
#include "core/platform.h"
#include "core/state.h"
#include "core/window_frame.h"

namespace toklo {

namespace {

// The maker's address as the splash shows it: the home page without its scheme.
QString maker_address() {
    QString address = home_page();
    const int scheme = address.indexOf(QLatin1String("://"));
    if (scheme >= 0)
        address.remove(0, scheme + 3);
    return address;
}

// The smallest text the splash shrinks a label's font to.
constexpr int SMALLEST_TEXT_PIXELS = 6;

// Shrinks the font of a text drawn over the picture until the text, at the place its style-sheet
// margins give it, ends inside the window: a host's style sheet with large text must not cut it
// at the window's edge. A text that fits keeps its font and its style sheet as they are.
void fit_over_picture(QLabel* label, const QSize& window) {
    label->ensurePolished();
    const QString own_sheet = label->styleSheet();
    const auto fits = [&] {
        const QSize needed = label->sizeHint();
        return needed.width() <= window.width() && needed.height() <= window.height();
    };
    // The label's own style sheet, unlike setFont(), holds whatever the host's style sheet says.
    for (int pixels = QFontInfo(label->font()).pixelSize() - 1; !fits() && pixels >= SMALLEST_TEXT_PIXELS; --pixels)
        label->setStyleSheet(own_sheet + QStringLiteral(" QLabel { font-size: %1px; }").arg(pixels));
    label->adjustSize();
}

}  // namespace

Loader::Loader() : QWidget(nullptr) {
    setup();
    build_ui();
}

Loader::~Loader() = default;

void Loader::setup() {
    setWindowFlags(Qt::FramelessWindowHint);
    setWindowOpacity(0);
    setFixedSize(900, 346);
    setStyleSheet(QStringLiteral("background-color: transparent"));

    timer = std::make_unique<QTimer>();
    timer->setInterval(1);
    // Ticks reach the slot only through the event loop, so starting first loses none.
    timer->start();
    connect(timer.get(), &QTimer::timeout, this, guarded_slot("Loader.fade_in", [this](auto&&...) { fade_in(); }));
}

void Loader::build_ui() {
    create_widgets();
    create_layouts();
}

void Loader::create_widgets() {
    // The labels belong to the splash from the start, so a failure below leaves nothing behind.
    const QString version = helper().get_version();

    label_title = new QLabel(QStringLiteral("v%1").arg(version), this);
    label_title->setStyleSheet(QStringLiteral("QLabel { margin-top: 55px; margin-left: 90px; color: #666666; }"));

    label_legal = new QLabel(QStringLiteral("toklo v%1\n\u00a9 %2 morvek. All rights reserved.")
                                 .arg(version, QString::number(QDate::currentDate().year())),
                             this);
    label_legal->setStyleSheet(QStringLiteral("QLabel { margin-top: 290px; margin-left: 10px; color: #555555; }"));

    label_loading = new QLabel(QStringLiteral("loading data..."), this);
    label_loading->setStyleSheet(QStringLiteral("QLabel { margin-top: 315px; margin-left: 795px; color: #555555; }"));

    label_url = new QLabel(maker_address(), this);
    label_url->setTextFormat(Qt::PlainText);
    label_url->setStyleSheet(
        QStringLiteral("QLabel {    margin-top: 250px;    margin-left: 405px;    color: rgba(51, 204, 255, 130); }"));

    label_bg = new QLabel(this);
    const IconMap icons = helper().load_icons();
    const auto picture = icons.constFind(QStringLiteral("icon_splashscreen"));
    if (picture == icons.constEnd())
        fail(ErrorKind::Key, QStringLiteral("icon_splashscreen"));
    label_bg->setPixmap(QPixmap(picture.value()));

    setProperty("style", QStringLiteral("transparent"));
}

void Loader::create_layouts() {
    layout_master = new QVBoxLayout();
    layout_master->setContentsMargins(0, 0, 0, 0);
    layout_master->addWidget(label_bg);
    // Over the picture, outside the layout: their style-sheet margins place the texts.
    for (QLabel* label : {label_title, label_legal, label_loading, label_url})
        label->setParent(label_bg);
    setLayout(layout_master);
    for (QLabel* label : {label_title, label_legal, label_loading, label_url})
        fit_over_picture(label, size());
}

void Loader::fade_in() {
    // The window's own opacity is read back every tick, rounding included.
    setWindowOpacity(windowOpacity() + FADE_INTERVAL);
    if (windowOpacity() >= 1) {
        timer->stop();
        // Building the main window may run an event loop (the support module's
        // force_update_view): a release of this splash waits until the fade has returned, and a
        // splash that Python deleted meanwhile is not touched again.
        const KeepAlive keep(this);
        const QPointer<Loader> self(this);
        try {
            on_finished();
        } catch (...) {
            if (!self)
                return;
            // Never an opaque splash that stays: it closes, and the artist learns why.
            const QString cause = message_text(std::current_exception());
            close_splash();
            report_current_exception("Loader.fade_in");
            helper().show_message_box(
                nullptr, QStringLiteral("The tool manager could not open:\n%1\nThe log file has the details.").arg(cause));
        }
    }
}

void Loader::on_finished() {
    const QPointer<Loader> self(this);
    show_main_window();
    if (self)
        close_splash();
}

void Loader::keyPressEvent(QKeyEvent* event) {
    guarded("Loader.keyPressEvent", [&] {
        if (event->key() == Qt::Key_Escape) {
            timer->stop();
            close_splash();
        }
        // Every other key is dropped.
    });
}

void Loader::release_when_closed() {
    released_ = true;
    if (!isVisible() && !timer->isActive())
        retire(this);
}

void Loader::close_splash() {
    close();
    if (released_)
        retire(this);
}

void load() {
    Loader* previous = qobject_cast<Loader*>(state().loader.window.data());
    auto* splash = new Loader();
    state().loader.bind(splash);
    splash->built_by_load_ = true;
    // Only splashes built here are the module's to release; one built by Python is Python's.
    if (previous && previous != splash && previous->built_by_load_)
        previous->release_when_closed();

    splash->raise();
    splash->show();
    QTimer::singleShot(1000, [] {
        // A splash that is gone by now is not placed.
        if (QWidget* newest = state().loader.window.data())
            guarded("load.position_window", [newest] { helper().position_window(newest); });
    });
}

}  // namespace toklo
