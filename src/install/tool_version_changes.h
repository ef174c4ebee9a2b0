#pragma once
// The dialog that shows what changed in a tool's newest version before the tool is updated:
// "update" goes on, "show in-depth changes" opens the tool's page of updates, "cancel" gives up.

#include <QDialog>
#include <QPointer>
#include <QString>

#include "core/lifetime.h"

class QGridLayout;
class QPushButton;
class QTextEdit;

namespace toklo {

class ToolVersionChanges : public QDialog {
    Q_OBJECT

public:
    // `info` is the change text as HTML, one change a line ("<br />" between them). Builds the
    // dialog at 800 x 350 (resizable) and centres it, without showing it.
    ToolVersionChanges(const QString& tool, const QString& version, const QString& info);

    void build_ui();
    void create_widgets();
    void create_layouts();
    void create_signals();

    // "update": ends the dialog accepted.
    void proceed();
    // "show in-depth changes": opens the tool's page of updates; the dialog stays open.
    void browse_updates();

    QString tool;
    QString version;
    QString info_text;  // the change text given to the constructor

    QPointer<QTextEdit> info;
    QPointer<QPushButton> push_update;
    QPointer<QPushButton> push_changeslog;
    QPointer<QPushButton> push_cancel;
    QPointer<QGridLayout> layout_main;

private:
    Published published_{this};
};

// The maker's page of a tool's updates: https://<web host>/<tool>Updates.
QString tool_updates_page(const QString& tool);

}  // namespace toklo
