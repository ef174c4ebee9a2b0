#pragma once
// The "All tools" tab: the search field and the catalogue table beside the detail page; offline,
// the no-web picture in their place. Its widgets belong to the main window's widget tree.

#include <QPointer>
#include <QString>

class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace toklo {

class CataloguePanel;
class ToolInformationDetail;
class ToolTable;

class CatalogueTab {
public:
    explicit CatalogueTab(CataloguePanel& window);

    // Builds the no-web picture and the "All tools" group (part of the window's build_ui). The
    // table fills itself from the window's catalogue when online; the detail page is built after
    // it and sorts that same list.
    void build();
    // Wires the search field when the window is online (part of the window's create_signals).
    void create_signals();

    QString get_search() const { return search; }
    void set_search(const QString& text) { search = text; }
    // Stores the search field's text and refills the catalogue table.
    void search_tool_table();

    QString search;

    QPointer<QLabel> label_no_web;  // the tab's page when the window is offline
    QPointer<QGroupBox> group_alltools;
    QPointer<QLineEdit> input_tool_search;
    QPointer<ToolTable> tool_table;
    QPointer<ToolInformationDetail> tool_information;
    QPointer<QVBoxLayout> layout_tools_table;       // the search field above the table
    QPointer<QHBoxLayout> layout_table_and_detail;  // that column beside the detail page
    QPointer<QVBoxLayout> layout_alltools;          // the group's layout

private:
    CataloguePanel& window_;
};

}  // namespace toklo
