/*
 * Shows the web service's public tools as table rows with tick boxes and turns the ticks into a
 * list of names. The constructor works in a fixed order: widgets first, then the layouts and
 * signals that use them, then the request whose answer is parsed into rows. The radio buttons do
 * not reach the result directly: they set the ticks and enable or disable the table, and
 * on_accept() reads the ticks.
 */
#include "catalogue/download_tool_chooser.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/errors.h"
#include "core/guard.h"
#include "core/platform.h"
#include "core/web_address.h"
#include "core/web_client.h"

namespace toklo {

namespace {

const QString TOOLNAME_MARK = QStringLiteral("toolname=");
const QString TOOLHEADER_MARK = QStringLiteral("toolheader=");

// Puts each rule on its own line behind twelve spaces; the text starts with a line break and ends
// with the indent alone. Style sheets ignore this white space.
QString style_sheet() {
    const char* const rules[] = {
        "QWidget#DownloadToolChooser { background-color: rgb(30, 30, 30); color: #999999; }",
        "QTableWidget { background-color: rgb(30, 30, 30); }",
        "QTableWidget:disabled { background-color: rgb(30, 30, 30); }",
        "QTableWidget::item:focus { background-color: rgb(40, 40, 40); }",
        "QRadioButton { border: none; outline: none; }",
        "QRadioButton::indicator, QCheckBox::indicator { width: 15px; height: 15px; }",
        "QRadioButton::indicator::checked, QCheckBox::indicator::checked { background-color: rgba(51, 204, 255, "
        "150); }",
        "QRadioButton::indicator::unchecked, QCheckBox::indicator::unchecked { background-color: #333333; }",
        "QPushButton { border: None; background-color: #333333; height: 25px; }",
        "QPushButton:hover { border: None; background-color: #2a2a2a; }",
        "QPushButton#actionButton { background-color: rgba(51, 204, 255, 150); }",
        "QPushButton:hover#actionButton { background-color: rgba(51, 204, 255, 120); }",
    };
    const QString indent(12, QLatin1Char(' '));
    QString sheet = QStringLiteral("\n");
    for (const char* rule : rules)
        sheet += indent + QLatin1String(rule) + QLatin1Char('\n');
    return sheet + indent;
}

}  // namespace

// Built during static initialisation, whose order across translation units is not fixed: read it
// once main() runs, not from another unit's static initialiser.
const QString TOOL_CHOOSER_STYLE_SHEET = style_sheet();

// For example, "toolname=rulertoolheader=Measures||toolname=pentoolheader=Draws" gives {ruler,
// Measures} and {pen, Draws}. An empty string gives an empty list, while one item without the
// header mark fails the whole list.
QList<PublicTool> parse_public_tools(const QString& public_tools) {
    QList<PublicTool> tools;
    for (const QString& item : public_tools.split(QStringLiteral("||"), Qt::SkipEmptyParts)) {
        const QStringList header_parts = item.split(TOOLHEADER_MARK);
        if (header_parts.size() < 2)
            fail(ErrorKind::Index, QStringLiteral("a public tool without \"toolheader=\": %1").arg(item));
        // The name mark is removed from a copy, so the header, taken from the untouched item,
        // keeps any such text. A missing "toolname=" is no error: all the text before the first
        // "toolheader=" is the name. A second "toolheader=" ends the header.
        QString unmarked = item;
        unmarked.remove(TOOLNAME_MARK);
        tools.append({unmarked.section(TOOLHEADER_MARK, 0, 0), header_parts.at(1)});
    }
    return tools;
}

QUrl tool_info_page(const QString& name) { return web_host_page(QStringLiteral("https"), name); }

InstallCell::InstallCell(const QString& name, QWidget* parent) : QWidget(parent), toolname(name) {
    check = new QCheckBox(this);
    // Starts ticked to agree with the "All tools" choice the dialog opens with.
    check->setChecked(true);
    auto* layout = new QHBoxLayout();
    layout->addStretch();
    layout->addWidget(check);
    layout->addStretch();
    setLayout(layout);
}

DownloadToolChooser::DownloadToolChooser() : QDialog(nullptr) {
    // The first style rule selects the dialog by this object name; changing one without the other
    // loses the dialog's colours.
    setObjectName(QStringLiteral("DownloadToolChooser"));
    setup_ui();
    create_widgets();
    create_layouts();
    create_signals();
    populate_public_tools();
}

void DownloadToolChooser::setup_ui() {
    setModal(true);
    setWindowTitle(QStringLiteral("Choose tools to install"));
    setMinimumSize(1200, 750);
}

void DownloadToolChooser::create_widgets() {
    label_info = new QLabel(QStringLiteral("Choose the tools you want to install. If you choose 'custom' You can "
                                           "always add additional tools afterwards if you like."),
                            this);
    label_info->setWordWrap(true);
    radio_install_all = new QRadioButton(QStringLiteral("All tools"), this);
    radio_install_all->setChecked(true);
    radio_install_custom = new QRadioButton(QStringLiteral("Custom"), this);

    table = new QTableWidget(this);
    table->setColumnCount(4);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    // Matches the "All tools" choice made above. Disabling the table also disables its cell
    // widgets, the info buttons included, until set_custom_tools_choice() enables it.
    table->setDisabled(true);
    const QStringList headers{QStringLiteral("install"), QStringLiteral("tool"), QStringLiteral("more info"),
                              QStringLiteral("description")};
    for (int column = 0; column < headers.size(); ++column)
        table->setHorizontalHeaderItem(column, new QTableWidgetItem(headers.at(column)));

    button_install = new QPushButton(QStringLiteral("Install"), this);
    // Selects the highlight colours of the #actionButton rules, which the Cancel button does not
    // get.
    button_install->setObjectName(QStringLiteral("actionButton"));
    button_cancel = new QPushButton(QStringLiteral("Cancel"), this);
}

void DownloadToolChooser::create_layouts() {
    layout_main = new QVBoxLayout();
    layout_buttons = new QHBoxLayout();
    layout_buttons->addWidget(button_install);
    layout_buttons->addWidget(button_cancel);
    layout_radio = new QHBoxLayout();
    layout_radio->addWidget(radio_install_all);
    layout_radio->addWidget(radio_install_custom);
    group_radio = new QGroupBox(this);
    group_radio->setLayout(layout_radio);  // the radio buttons become its children: exclusive
    layout_main->addWidget(label_info);
    layout_main->addWidget(group_radio);
    layout_main->addWidget(table);
    layout_main->addLayout(layout_buttons);
    setLayout(layout_main);
    setStyleSheet(TOOL_CHOOSER_STYLE_SHEET);
}

void DownloadToolChooser::create_signals() {
    connect(button_install, &QPushButton::clicked, this,
            guarded_slot("DownloadToolChooser.on_accept", [this](auto&&...) { on_accept(); }));
    connect(button_cancel, &QPushButton::clicked, this,
            guarded_slot("DownloadToolChooser.reject", [this](auto&&...) { reject(); }));
    // The clicked signal comes from a click, not from setChecked(), so selecting a radio button
    // from code leaves the ticks and the table as they are.
    connect(radio_install_all, &QRadioButton::clicked, this,
            guarded_slot("DownloadToolChooser.set_all_tools", [this](auto&&...) { set_all_tools(); }));
    connect(radio_install_custom, &QRadioButton::clicked, this,
            guarded_slot("DownloadToolChooser.set_custom_tools_choice", [this](auto&&...) { set_custom_tools_choice(); }));
}

InstallCell* DownloadToolChooser::install_cell(int row) const {
    return qobject_cast<InstallCell*>(table->cellWidget(row, 0));
}

void DownloadToolChooser::set_all_tools() {
    // The ticks are set as well as the table locked, because on_accept() goes by the ticks and
    // does not look at the radio buttons.
    for (int row = 0; row < table->rowCount(); ++row)
        if (InstallCell* cell = install_cell(row))
            cell->check->setChecked(true);
    table->setEnabled(false);
}

void DownloadToolChooser::set_custom_tools_choice() {
    // The custom choice starts from nothing: ticks from an earlier custom round are gone, and
    // Install asks for a tool until one is set.
    for (int row = 0; row < table->rowCount(); ++row)
        if (InstallCell* cell = install_cell(row))
            cell->check->setChecked(false);
    table->setEnabled(true);
}

void DownloadToolChooser::populate_public_tools() {
    const AnswerMap answer = request_to_db({{QStringLiteral("a"), QStringLiteral("load_all_public_tools_and_headers")}});
    const auto list = answer.constFind(QStringLiteral("public_tools"));
    // A missing key fails, while a present but empty list gives a table without rows.
    if (list == answer.constEnd())
        fail(ErrorKind::Key, QStringLiteral("public_tools"));
    const QList<PublicTool> tools = parse_public_tools(list.value());
    QIcon info_icon;
    if (!tools.isEmpty())  // the icon is looked up only for a row that shows it
        info_icon = QIcon(helper().icon(QStringLiteral("icon_info")));

    table->setRowCount(tools.size());
    for (int row = 0; row < tools.size(); ++row) {
        const PublicTool& tool = tools.at(row);
        table->setCellWidget(row, 0, new InstallCell(tool.name));

        auto* label_name = new QLabel(tool.name);
        label_name->setTextFormat(Qt::PlainText);  // shown exactly as received
        label_name->setAlignment(Qt::AlignCenter);
        table->setCellWidget(row, 1, label_name);

        auto* button_info = new QPushButton(info_icon, QStringLiteral(" more info"));
        table->setCellWidget(row, 2, button_info);
        // Copied for the lambda: `tool` refers into the local list, which is gone by the time the
        // button is clicked.
        const QString name = tool.name;
        connect(button_info, &QPushButton::clicked, this,
                guarded_slot("DownloadToolChooser._browse_tool", [this, name](auto&&...) { _browse_tool(name); }));

        table->setCellWidget(row, 3, new QLabel(QStringLiteral("  ") + tool.header));
    }
    table->resizeRowsToContents();
    table->resizeColumnsToContents();
    // Set after the resize to contents, which would otherwise overwrite both widths; the last
    // column stretches over what is left.
    table->setColumnWidth(1, 150);
    table->setColumnWidth(2, 150);
}

void DownloadToolChooser::_browse_tool(const QString& name) {
    QDesktopServices::openUrl(tool_info_page(name));
}

void DownloadToolChooser::on_accept() {
    // Cleared first so that a dialog shown again does not add to the names of its previous run.
    // With rows a, b, c and b unticked, the result is a, c.
    tools_to_install.clear();
    for (int row = 0; row < table->rowCount(); ++row)
        if (InstallCell* cell = install_cell(row); cell && cell->check->isChecked())
            tools_to_install.append(cell->toolname);
    // Returning without accept() keeps the dialog open. A table without rows ends up here too,
    // even with "All tools" selected.
    if (tools_to_install.isEmpty()) {
        helper().show_message_box(this, QStringLiteral("Please select at least one tool to install."));
        return;
    }
    accept();
}

}  // namespace toklo
