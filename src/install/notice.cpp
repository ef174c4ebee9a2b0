/*
 * Builds the license dialog and runs dialogs modally. The constructor fetches the terms, creates
 * the widgets, then lays them out and connects them; layouts and connections need the widgets to
 * exist. Choosing a radio button leads to check_radio(), which records the choice and swaps the
 * two install buttons. A click on the working one ends the dialog as accepted, which run_modal()
 * returns as true.
 */
#include "install/notice.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "core/guard.h"
#include "core/helpers.h"
#include "core/platform.h"
#include "core/sealed_text.h"
#include "core/web_client.h"

namespace toklo {

Notice::Notice(const QString& version) : QDialog(nullptr) {
    setWindowTitle(QStringLiteral("License Agreement"));
    setWindowIcon(QIcon(value_at(helper().load_icons(), QStringLiteral("icon_morvek_logo"))));
    setFixedSize(700, 500);
    // Fetched before build_ui(), because create_widgets() puts this text into the view.
    content_text_license = request_text({{QStringLiteral("a"), QStringLiteral("load_license_agreement")},
                                         {QStringLiteral("version"), version}});
    build_ui();
}

void Notice::build_ui() {
    create_widgets();
    create_layouts();
    create_signals();
}

void Notice::create_widgets() {
    header = new QLabel(QStringLiteral("<font color=#33ccff><b>License Agreement</b></font>\n<br />\n\n"
                                       "Please read the following important information before continuing."),
                        this);
    label_logo = new QLabel(this);
    label_logo->setPixmap(QPixmap(value_at(helper().load_icons(), QStringLiteral("icon_morvek_logo"))));
    label_line = new QLabel(this);
    label_line->setObjectName(QStringLiteral("line"));
    label_text_top = new QLabel(QStringLiteral("Please read the following license Agreement.\nYou must accept the terms "
                                               "of this agreement before continuing with the installation."),
                                this);
    label_text_top->setWordWrap(true);
    text_license = new QTextEdit(this);
    // The terms are rich text from the web: they load nothing from outside themselves.
    text_license->setDocument(new SealedDocument(text_license));
    // Set after setDocument(), since the text goes into whichever document the view holds at that
    // moment.
    text_license->setText(content_text_license);
    text_license->setReadOnly(true);
    radio_accept = new QRadioButton(QStringLiteral("I accept the agreement"), this);
    radio_accept->setChecked(false);
    radio_decline = new QRadioButton(QStringLiteral("I do not accept the agreement"), this);
    // Checked before create_signals() connects anything, so check_radio() does not run for it. The
    // opening state is set by hand to match: accept_notice starts false, push_install is hidden
    // and push_install_disabled is left to show.
    radio_decline->setChecked(true);
    label_line2 = new QLabel(this);
    label_line2->setObjectName(QStringLiteral("line"));
    push_install = new QPushButton(QStringLiteral("install"), this);
    push_install->setObjectName(QStringLiteral("actionButton"));
    push_install->hide();
    push_install->setEnabled(true);
    // A second button that create_signals() leaves unconnected, so a click on it does nothing. Its
    // own object name lets a style sheet give it a different look.
    push_install_disabled = new QPushButton(QStringLiteral("install"), this);
    push_install_disabled->setObjectName(QStringLiteral("actionButton_disabled"));
    push_cancel = new QPushButton(QStringLiteral("cancel"), this);
}

void Notice::create_layouts() {
    layout_top = new QHBoxLayout();
    layout_top->addWidget(header);
    layout_top->addStretch();
    layout_top->addWidget(label_logo);

    layout_push = new QHBoxLayout();
    layout_push->addStretch();
    // Both install buttons sit side by side in the layout; a hidden widget takes no room there, so
    // the shown one appears in the same place.
    layout_push->addWidget(push_install);
    layout_push->addWidget(push_install_disabled);
    layout_push->addWidget(push_cancel);

    layout_main = new QVBoxLayout();
    layout_main->addLayout(layout_top);
    layout_main->addWidget(label_line);
    layout_main->addWidget(label_text_top);
    layout_main->addWidget(text_license);
    layout_main->addWidget(radio_accept);
    layout_main->addWidget(radio_decline);
    layout_main->addWidget(label_line2);
    layout_main->addLayout(layout_push);
    setLayout(layout_main);
    helper().set_style_sheet(this);
}

void Notice::create_signals() {
    // Watching one radio button is enough: the two share a parent and are exclusive by Qt's
    // default, so choosing the other unchecks this one and toggles it too.
    connect(radio_accept, &QRadioButton::toggled, this, guarded_slot("Notice.check_radio", [this](bool) { check_radio(); }));
    connect(push_install, &QPushButton::clicked, this, guarded_slot("Notice.accept", [this](bool) { accept(); }));
    connect(push_cancel, &QPushButton::clicked, this, guarded_slot("Notice.reject", [this](bool) { reject(); }));
}

void Notice::check_radio() {
    if (radio_accept->isChecked()) {
        set_accept_notice(true);
        push_install->setEnabled(true);
        push_install_disabled->hide();
        push_install->show();
    } else {
        set_accept_notice(false);
        push_install->setEnabled(false);
        push_install->hide();
        push_install_disabled->show();
    }
}

bool run_modal(QDialog& dialog) {
    // Modal from the moment it shows: a window shown before its modal run would otherwise stay
    // open to input elsewhere (another click on "install") while it runs.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.raise();
    dialog.show();
    // exec() returns 1 after accept() and 0 after reject(), which Escape and closing the window
    // also lead to.
    return dialog.exec() != 0;
}

}  // namespace toklo
