#pragma once
// The "All tools" tab: the search field and the catalogue table beside the detail page; offline,
// the no-web picture in their place. Its widgets belong to the main window's widget tree.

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

    QLabel* label_no_web = nullptr;  // the tab's page when the window is offline
    QGroupBox* group_alltools = nullptr;
    QLineEdit* input_tool_search = nullptr;
    ToolTable* tool_table = nullptr;
    ToolInformationDetail* tool_information = nullptr;
    QVBoxLayout* layout_tools_table = nullptr;       // the search field above the table
    QHBoxLayout* layout_table_and_detail = nullptr;  // that column beside the detail page
    QVBoxLayout* layout_alltools = nullptr;          // the group's layout

private:
    CataloguePanel& window_;
};

}  // namespace toklo
