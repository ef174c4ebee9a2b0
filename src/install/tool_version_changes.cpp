/*
 * Shows a tool's change text and turns the user's choice into the dialog's result. The constructor
 * stores its texts first, because the title and build_ui() read them. build_ui() then creates the
 * widgets, lays them out and connects them, in that order, as each stage uses the pointers set
 * before it. The dialog is centred last, once its size is fixed.
 */
#include "install/tool_version_changes.h"

#include <QGridLayout>
#include <QPushButton>
#include <QTextEdit>

#include "core/browser.h"
#include "core/guard.h"
#include "core/platform.h"
#include "core/sealed_text.h"
#include "core/web_address.h"

namespace toklo {

QString tool_updates_page(const QString& tool) {
    return web_host_page(QStringLiteral("https"), tool + QStringLiteral("Updates")).toString(QUrl::FullyEncoded);
}

ToolVersionChanges::ToolVersionChanges(const QString& tool_, const QString& version_, const QString& info_)
    : QDialog(nullptr), tool(tool_), version(version_), info_text(info_) {
    setWindowTitle(QStringLiteral("Tool changes for: %1_%2").arg(tool, version));
    resize(800, 350);
    build_ui();
    helper().center_window(this);
}

void ToolVersionChanges::build_ui() {
    create_widgets();
    create_layouts();
    create_signals();
}

void ToolVersionChanges::create_widgets() {
    info = new QTextEdit(this);
    // The change text comes from the web: it loads nothing from outside itself.
    info->setDocument(new SealedDocument(info));
    // Must follow setDocument(), which swaps the whole document: text set earlier would be lost,
    // and would have been read without the sealed document's limits.
    info->setHtml(info_text);
    info->setReadOnly(true);
    push_update = new QPushButton(QStringLiteral("update"), this);
    push_changeslog = new QPushButton(QStringLiteral("show in-depth changes"), this);
    push_update->setObjectName(QStringLiteral("actionButton"));
    push_cancel = new QPushButton(QStringLiteral("cancel"), this);
}

void ToolVersionChanges::create_layouts() {
    layout_main = new QGridLayout();
    // The text spans all three columns, so the buttons share the row beneath it.
    layout_main->addWidget(info, 0, 0, 1, 3);
    layout_main->addWidget(push_update, 1, 0, 1, 1);
    layout_main->addWidget(push_changeslog, 1, 1, 1, 1);
    layout_main->addWidget(push_cancel, 1, 2, 1, 1);
    setLayout(layout_main);
    helper().set_style_sheet(this);
}

void ToolVersionChanges::create_signals() {
    connect(push_update, &QPushButton::clicked, this,
            guarded_slot("ToolVersionChanges.proceed", [this](bool) { proceed(); }));
    // Closing a visible QDialog rejects it, so cancelling never counts as accepted.
    connect(push_cancel, &QPushButton::clicked, this,
            guarded_slot("ToolVersionChanges.close", [this](bool) { close(); }));
    connect(push_changeslog, &QPushButton::clicked, this,
            guarded_slot("ToolVersionChanges.browse_updates", [this](bool) { browse_updates(); }));
}

void ToolVersionChanges::proceed() {
    // Hides the dialog with the result Accepted; the close() after it then finds a hidden dialog
    // and does not reject it.
    accept();
    close();
}

void ToolVersionChanges::browse_updates() { open_web_page(tool_updates_page(tool)); }

}  // namespace toklo
