#pragma once
// The terms-of-use dialog that an install and an update show before they download: the terms
// fetched from the web service, "I accept the agreement" / "I do not accept the agreement", and a
// working "install" button only while the first is chosen.

#include <QDialog>
#include <QPointer>
#include <QString>

#include "core/lifetime.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QTextEdit;
class QVBoxLayout;

namespace toklo {

class Notice : public QDialog {
    Q_OBJECT

public:
    // Fetches the terms ("load_license_agreement" with `version`) and builds the dialog, 700 x 500
    // and not resizable, without showing it. A failed request leaves the constructor before any
    // child widget exists.
    explicit Notice(const QString& version);

    void build_ui();
    void create_widgets();
    void create_layouts();
    void create_signals();

    // The toggle of "I accept the agreement": the working "install" while it is checked, the
    // greyed one otherwise.
    void check_radio();
    void set_accept_notice(bool accept) { accept_notice = accept; }
    bool get_accept_notice() const { return accept_notice; }

    bool accept_notice = false;
    QString content_text_license;  // the terms as the web service sent them

    QPointer<QLabel> header;
    QPointer<QLabel> label_logo;
    QPointer<QLabel> label_line;
    QPointer<QLabel> label_text_top;
    QPointer<QTextEdit> text_license;
    QPointer<QRadioButton> radio_accept;
    QPointer<QRadioButton> radio_decline;
    QPointer<QLabel> label_line2;
    QPointer<QPushButton> push_install;
    QPointer<QPushButton> push_install_disabled;
    QPointer<QPushButton> push_cancel;

    QPointer<QHBoxLayout> layout_top;
    QPointer<QVBoxLayout> layout_main;
    QPointer<QHBoxLayout> layout_push;

private:
    Published published_{this};
};

// Shows `dialog` modally the way the install and the update do (raised, shown, run); true when it
// ended accepted.
bool run_modal(QDialog& dialog);

}  // namespace toklo
