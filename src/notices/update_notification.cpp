#include "notices/update_notification.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
#include <QApplication>
#include <QDesktopWidget>
#endif

#include "core/errors.h"
#include "core/guard.h"
#include "core/platform.h"
#include "core/settings_keys.h"
#include "core/window_frame.h"

namespace toklo {

namespace {

// The whole desktop's height, task bars included, read afresh for every slide step.
int screen_height() {
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    if (QDesktopWidget* desktop = QApplication::desktop())
        return desktop->height();
#else
    if (QScreen* screen = QGuiApplication::primaryScreen())
        return screen->size().height();
#endif
    fail(ErrorKind::Runtime, QStringLiteral("there is no screen to slide the update pop-up on"));
}

// The maker's logo from the support module's icons; an icon map without it fails.
QPixmap maker_logo() {
    const IconMap icons = helper().load_icons();
    const auto logo = icons.constFind(QStringLiteral("icon_morvek_logo"));
    if (logo == icons.constEnd())
        fail(ErrorKind::Key, QStringLiteral("icon_morvek_logo"));
    return QPixmap(logo.value());
}

// A screen coordinate of Nuke's main window as a whole pixel.
int pixel(double coordinate) {
    if (!std::isfinite(coordinate) || std::fabs(coordinate) > std::numeric_limits<int>::max() / 2)
        fail(ErrorKind::Value, QStringLiteral("Nuke's main window has no usable position (%1)").arg(coordinate));
    return static_cast<int>(coordinate);
}

// The largest n from low to high for which fits(n) holds, or low - 1; fits must hold for every n
// below one for which it holds.
template <typename Fits>
int most_that_fit(int low, int high, Fits fits) {
    int found = low - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        if (fits(middle)) {
            found = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return found;
}

}  // namespace

const QString UPDATE_MESSAGE_HEAD = QStringLiteral("There is a tool update available for:\n ");
const QString CUT_MARK = QStringLiteral("\u2026");

QString update_message(const QStringList& tools_list) {
    if (tools_list.isEmpty())
        return QString();
    return UPDATE_MESSAGE_HEAD + tools_list.join(QStringLiteral(", "));
}

UpdateNotification::UpdateNotification(const QStringList& tools) : QWidget(nullptr), tools_list(tools) {
    setObjectName(QStringLiteral("Notification_Window"));
    setFixedSize(WIDTH, HEIGHT);
    setWindowFlags(Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
    setWindowOpacity(OPACITY);
    build_ui();
    position_window();
}

UpdateNotification::~UpdateNotification() = default;

void UpdateNotification::build_ui() {
    // Ticks reach the slot only through the event loop, so starting before the wiring loses none.
    timer_position = std::make_unique<QTimer>();
    timer_position->start(SLIDE_INTERVAL_MS);
    timer_fade_out = std::make_unique<QTimer>();
    create_widgets();
    create_layouts();
    helper().set_style_sheet(this);
    fit_message();
    create_signals();
}

void UpdateNotification::create_widgets() {
    // Every widget belongs to the pop-up from the start, so a failure below leaves nothing behind.
    push_close = new QPushButton(QStringLiteral("x"), this);
    push_close->setObjectName(QStringLiteral("not_x"));

    checkbox_no_notification = new QCheckBox(QStringLiteral("don't show this message again."), this);

    label_pic = new QLabel(this);
    label_pic->setObjectName(QStringLiteral("UpdateNotificationLogo"));
    label_pic->setPixmap(maker_logo());
    label_pic->setAlignment(Qt::AlignTop);

    font_name = QFont();
    font_name.setBold(true);
    font_name.setPointSize(14);
    label_name = new QLabel(QStringLiteral("morvek - vfx tools"), this);
    label_name->setObjectName(QStringLiteral("blue"));
    label_name->setFont(font_name);

    font_message = QFont();
    font_message.setItalic(true);
    // Tool names come from the web service: shown as they are, never read as markup.
    label_message = new QLabel(this);
    label_message->setTextFormat(Qt::PlainText);
    label_message->setText(update_message(tools_list));
    label_message->setFont(font_message);
    label_message->setWordWrap(true);
}

void UpdateNotification::create_layouts() {
    layout_top = new QHBoxLayout();
    layout_content = new QVBoxLayout();
    layout_master = new QHBoxLayout(this);
    layout_top->addWidget(label_name, 3);
    layout_top->addWidget(push_close);
    layout_content->addLayout(layout_top);
    layout_content->addWidget(label_message);
    if (!tools_list.isEmpty())
        layout_content->addWidget(checkbox_no_notification);
    else
        checkbox_no_notification->setVisible(false);  // never placed, never shown
    layout_master->addWidget(label_pic);
    layout_master->addLayout(layout_content, 3);
}

void UpdateNotification::create_signals() {
    connect(push_close, &QPushButton::clicked, this,
            guarded_slot("UpdateNotification.init_fade_out", [this](auto&&...) { init_fade_out(false); }));
    connect(timer_position.get(), &QTimer::timeout, this,
            guarded_slot("UpdateNotification.move_notification", [this](auto&&...) { move_notification(); }));
    connect(checkbox_no_notification, &QCheckBox::stateChanged, this,
            guarded_slot("UpdateNotification.change_show_notification",
                         [this](auto&&...) { change_show_notification(); }));
}

void UpdateNotification::fit_message() {
    if (tools_list.isEmpty())
        return;
    // The room the message has: the column beside the logo, less the title row and the check box,
    // laid out with the fonts in force and a message that cannot widen the column.
    ensurePolished();
    label_message->setText(UPDATE_MESSAGE_HEAD);
    layout_master->activate();
    const int width = label_message->width();
    const int spacing = std::max(0, layout_content->spacing());
    const int room = layout_content->geometry().height() - layout_top->sizeHint().height() -
                     checkbox_no_notification->sizeHint().height() - 2 * spacing;
    // A word that stands alone on its line keeps room for its slant: italic letters reach beyond
    // their advance.
    const int slant = label_message->fontMetrics().averageCharWidth() / 2;
    const auto fits = [&](const QString& text) {
        label_message->setText(text);
        return label_message->heightForWidth(width) <= room &&
               label_message->minimumSizeHint().width() + slant <= width;
    };

    if (fits(update_message(tools_list)))
        return;
    // The most names that fit before the mark; failing that, as much of the first name as fits (a
    // longer piece never needs less room than a shorter one).
    const QString more = QStringLiteral(", ") + CUT_MARK;
    const int names = most_that_fit(1, tools_list.size() - 1, [&](int count) {
        return fits(UPDATE_MESSAGE_HEAD + QStringList(tools_list.mid(0, count)).join(QStringLiteral(", ")) + more);
    });
    QString shown = UPDATE_MESSAGE_HEAD + QStringList(tools_list.mid(0, names)).join(QStringLiteral(", ")) + more;
    if (names == 0) {
        const QString& first = tools_list.first();
        int letters = most_that_fit(1, first.size() - 1, [&](int count) {
            return fits(UPDATE_MESSAGE_HEAD + first.left(count) + CUT_MARK);
        });
        if (letters > 0 && first.at(letters - 1).isHighSurrogate())
            --letters;  // never half a character
        shown = UPDATE_MESSAGE_HEAD + first.left(letters) + CUT_MARK;
    }
    label_message->setText(shown);
    // Names from the web service are shown as they are, never read as markup.
    label_message->setToolTip(QStringLiteral("<p>") + tools_list.join(QStringLiteral(", ")).toHtmlEscaped() +
                              QStringLiteral("</p>"));
}

void UpdateNotification::position_window() {
    const std::vector<double> nuke_window = helper().nuke_window_coordinates();
    if (nuke_window.size() < 4)
        fail(ErrorKind::Index, QStringLiteral("Nuke's main window has %1 coordinates instead of four")
                                   .arg(nuke_window.size()));
    move(pixel(nuke_window[2]) - width() - offset, pixel(nuke_window[3]) - height());
}

void UpdateNotification::move_notification() {
    const int y = pos().y();
    const int end_line = screen_height() - height() - offset;
    move(pos().x(), y - SLIDE_STEP);
    if (pos().y() < end_line)
        timer_position->stop();
}

void UpdateNotification::init_fade_out(bool show_toklor) {
    if (fade_started_)
        return;
    fade_started_ = true;
    timer_fade_out->start(FADE_INTERVAL_MS);
    connect(timer_fade_out.get(), &QTimer::timeout, this,
            guarded_slot("UpdateNotification.notification_fade_out",
                         [this, show_toklor](auto&&...) { notification_fade_out(show_toklor); }));
}

void UpdateNotification::notification_fade_out(bool show_toklor) {
    // Qt keeps the opacity in 255ths and never below 0, so the fade reaches exactly 0.
    const double cur = windowOpacity();
    setWindowOpacity(cur - FADE_STEP);
    if (cur != 0 || faded_out)
        return;
    close();
    faded_out = true;
    timer_fade_out->stop();
    if (show_toklor)
        show_main_window(QStringLiteral("installed tools"));
}

void UpdateNotification::change_show_notification() {
    helper().update_settings(setting::SHOW_UPDATE_NOTIFICATION, FALSE_TEXT);
    init_fade_out();
}

void UpdateNotification::mousePressEvent(QMouseEvent*) {
    guarded("UpdateNotification.mousePressEvent", [&] { init_fade_out(true); });
}

}  // namespace toklo
