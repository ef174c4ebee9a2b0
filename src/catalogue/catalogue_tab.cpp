/*
 * Lays out the catalogue search beside the detail page and keeps the table in step with the typed
 * text. build() has to run first: create_signals() takes the search field as its signal source,
 * and search_tool_table() fails with ErrorKind::Runtime while the field or the table is missing.
 * Once wired, a text change stores the field's text and then refills the table.
 */
#include "catalogue/catalogue_tab.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QVBoxLayout>

#include "catalogue/catalogue_panel.h"
#include "catalogue/tool_information_detail.h"
#include "catalogue/tool_table.h"
#include "core/errors.h"
#include "core/guard.h"
#include "core/helpers.h"
#include "core/platform.h"

namespace toklo {

CatalogueTab::CatalogueTab(CataloguePanel& window) : window_(window) {}

void CatalogueTab::build() {
    QWidget* const w = &window_.frame_widget();
    label_no_web = new QLabel(w);
    label_no_web->setPixmap(QPixmap(value_at(helper().load_icons(), QStringLiteral("icon_no_web"))));
    label_no_web->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);

    group_alltools = new QGroupBox(w);
    input_tool_search = new QLineEdit(w);
    input_tool_search->setObjectName(QStringLiteral("search"));
    tool_table = new ToolTable(&window_);
    tool_table->setParent(w);
    tool_information = new ToolInformationDetail(&window_);
    tool_information->setParent(w);
    tool_information->setMaximumWidth(700);
    layout_tools_table = new QVBoxLayout();
    layout_tools_table->addWidget(input_tool_search);
    layout_tools_table->addWidget(tool_table);
    layout_table_and_detail = new QHBoxLayout();
    layout_table_and_detail->addLayout(layout_tools_table);
    layout_table_and_detail->addWidget(tool_information);
    layout_alltools = new QVBoxLayout();
    layout_alltools->addLayout(layout_table_and_detail, 5);
    // Installing the layout makes the group the parent of the field, the table and the detail
    // page, so showing or hiding the group carries them along; the no-web label stays outside it.
    group_alltools->setLayout(layout_alltools);
}

void CatalogueTab::create_signals() {
    // The state is read once, here: offline the field stays unconnected and typing refills
    // nothing, even if the window goes online later without another call.
    if (window_.window_state().online)
        QObject::connect(input_tool_search, &QLineEdit::textChanged, &window_.frame_widget(),
                         guarded_slot("Toklor.search_tool_table", [this](auto&&...) { search_tool_table(); }));
}

void CatalogueTab::search_tool_table() {
    if (!input_tool_search || !tool_table)
        fail(ErrorKind::Runtime, QStringLiteral("the catalogue search is not built"));
    // The field's text now, not the text the change signal carried; stored before the refill.
    set_search(input_tool_search->text());
    tool_table->populate_tool_table();
}

}  // namespace toklo
