// The main window's "All tools" tab.

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "catalogue/catalogue_tab.h"
#include "catalogue/tool_information_detail.h"
#include "catalogue/tool_table.h"
#include "python/binders.h"
#include "python/pyclass.h"
#include "window/toklor.h"

namespace toklo::py {

// Adds the tab's members to the flat Toklor class, so Python writes window.get_search() and never
// sees the tab object. It must run before bind_toklor calls done().
void bind_toklor_catalogue(PyClass& toklor) {
    constexpr auto tab = &Toklor::catalogue_tab;
    using Tab = CatalogueTab;
    // The search text is bound as a plain field, so set_search is the way to change it. Take care
    // with two similar names: layout_alltools_main is the layout of table and detail, while
    // alltools_layout_main is the tab's layout_alltools.
    toklor.method("get_search", tab, &Tab::get_search, extra_args_ignored)
        .method("set_search", tab, &Tab::set_search, pyb::arg("search"))
        .method("search_tool_table", tab, &Tab::search_tool_table, extra_args_ignored)
        .field("search", tab, &Tab::search)
        .field("label_no_web", tab, &Tab::label_no_web)
        .field("group_alltools", tab, &Tab::group_alltools)
        .field("input_tool_search", tab, &Tab::input_tool_search)
        .field("tool_table", tab, &Tab::tool_table)
        .field("tool_information", tab, &Tab::tool_information)
        .field("layout_tools_table", tab, &Tab::layout_tools_table)
        .field("layout_alltools_main", tab, &Tab::layout_table_and_detail)
        .field("alltools_layout_main", tab, &Tab::layout_alltools);
}

}  // namespace toklo::py
