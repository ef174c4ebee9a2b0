#pragma once
// The modal dialog "Choose tools to install": one row per public tool of the web service, all of
// them or a custom choice. The module offers it to outside code and never opens it itself; after
// the dialog has ended accepted, tools_to_install holds the chosen names in row order.

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "core/lifetime.h"

class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QVBoxLayout;

namespace toklo {

// One public tool of the list "load_all_public_tools_and_headers" answers.
struct PublicTool {
    QString name;
    QString header;  // the one-line description
};

// The items of a public tool list: split at "||", empty items dropped, each read as
// "toolname=" + name + "toolheader=" + header (neither trimmed nor unescaped). An item without
// "toolheader=" fails (ErrorKind::Index, naming the item).
QList<PublicTool> parse_public_tools(const QString& public_tools);

// The page a row's " more info" button opens: https on the maker's web host, the tool name as the
// one percent-encoded path segment.
QUrl tool_info_page(const QString& name);

// The cell in column 0 of a row: a centred check box, and the row's tool name.
class InstallCell : public QWidget {
    Q_OBJECT

public:
    InstallCell(const QString& name, QWidget* parent = nullptr);

    QPointer<QCheckBox> check;
    QString toolname;

private:
    Published published_{this};
};

class DownloadToolChooser : public QDialog {
    Q_OBJECT

public:
    // Builds the whole dialog and asks the web service for its rows; a failed request or a
    // malformed list fails the construction.
    DownloadToolChooser();

    void setup_ui();        // modal, title, minimum size 1200 x 750
    void create_widgets();  // info text, radio buttons, table, push buttons
    void create_layouts();  // the column of the dialog, then its own style sheet
    void create_signals();  // Install, Cancel and the two radio buttons

    void set_all_tools();            // ticks every row and disables the table
    void set_custom_tools_choice();  // unticks every row and enables the table

    // Fills the table from the web service's public tool list.
    void populate_public_tools();
    // Opens the tool's page in the web browser.
    void _browse_tool(const QString& name);
    // Collects the ticked rows' names and accepts, or asks for at least one tool and stays open.
    void on_accept();

    // The install cell of a row (nullptr when the row has none).
    InstallCell* install_cell(int row) const;

    QPointer<QLabel> label_info;
    QPointer<QRadioButton> radio_install_all;
    QPointer<QRadioButton> radio_install_custom;
    QPointer<QTableWidget> table;
    QPointer<QPushButton> button_install;
    QPointer<QPushButton> button_cancel;
    QPointer<QVBoxLayout> layout_main;
    QPointer<QHBoxLayout> layout_radio;
    QPointer<QGroupBox> group_radio;
    QPointer<QHBoxLayout> layout_buttons;
    QStringList tools_to_install;

private:
    Published published_{this};
};

// The dialog's own style sheet.
extern const QString TOOL_CHOOSER_STYLE_SHEET;

}  // namespace toklo
